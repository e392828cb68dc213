// The frame format: byte-exact examples, checksums and record resets.
#include "model/Sections.h"
#include "protocol/FrameBytes.h"
#include "protocol/Protocol.h"

#include "support/TestSession.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kel {
namespace {

using test::Bytes;
using test::FrameOf;
using test::Hex;

class FrameTest : public ::testing::Test {
  protected:
    test::TestSession state{{.shadowInStep = true}};
    Model& m = TheModel();
};

TEST_F(FrameTest, ShortFramesMatchTheExamples) {
    // The checksum is the low byte of the sum of bytes 2 through the last body byte: 0x04 + 0x02 +
    // 0x32 = 0x38.
    m.image.echoA.repeat = 0x32; // type 2, index 0
    DetectChange(TheModel(), TheProtocol().Frames().Build());
    EXPECT_EQ(Hex(FrameOf(TheProtocol().Frames().Build())), Hex({0xFF, 0x55, 0x04, 0x00, 0x02, 0x00, 0x32, 0x38}));

    // The sum 0x11E wraps to 0x1E.
    const std::uint8_t band[5] = {0x90, 0x00, 0x78, 0x0A, 0x01};
    // Copying five raw bytes into band 0 sets freq, gain, q and type at once.
    std::memcpy(&m.image.musicL.eq[0], band, sizeof band);
    DetectChange(TheModel(), TheProtocol().Frames().Build());
    EXPECT_EQ(Hex(FrameOf(TheProtocol().Frames().Build())),
              Hex({0xFF, 0x55, 0x08, 0x00, 0x03, 0x00, 0x90, 0x00, 0x78, 0x0A, 0x01, 0x1E}));
    EXPECT_EQ(TheProtocol().Frames().Build().checksumCopy, 0x1E);
}

TEST_F(FrameTest, BulkFramesMatchTheExamples) {
    CProtocol& p = TheProtocol();
    // Bulk command 127 has no body: count 3 covers type, index and checksum, and 0x03 + 0x7F =
    // 0x82.
    ASSERT_TRUE(p.QueueCommand(127, 0));
    EXPECT_EQ(Hex(FrameOf(p.Queue().At(0).Record())), Hex({0xFF, 0x55, 0x03, 0x00, 0x7F, 0x00, 0x82}));

    // Command 132 carries the whole image from byte 6: the count 0x0A9B (2715), stored low byte
    // first, plus the four bytes before the type gives 2719, and the checksum sits in the last
    // byte, 2718.
    ASSERT_TRUE(p.QueueCommand(132, 0));
    const FrameRecord& program = p.Queue().At(1).Record();
    EXPECT_EQ(program.Length(), 2719);
    EXPECT_EQ(program.frame[2], 0x9B);
    EXPECT_EQ(program.frame[3], 0x0A);
    EXPECT_EQ(std::memcmp(program.frame + 6, &m.image, sizeof m.image), 0);
    EXPECT_TRUE(VerifyChecksum(program));
    EXPECT_EQ(program.frame[2718], program.checksumCopy);
}

TEST_F(FrameTest, VerifyChecksumRejectsAnyChangedByte) {
    FrameRecord r;
    InitFrameRecord(r);
    const Bytes f = test::MakeFrame(3, {7, 1, 2, 3, 4, 5});
    std::memcpy(r.frame, f.data(), f.size());
    r.checksumCopy = f.back();
    EXPECT_TRUE(VerifyChecksum(r));
    // Flipping one bit of the count, the type, the index or a body byte must each fail the check.
    for (int i : {2, 4, 5, 10}) {
        FrameRecord bad = r;
        bad.frame[i] ^= 0x10;
        EXPECT_FALSE(VerifyChecksum(bad)) << "byte " << i;
    }
    // A count past what the record holds must fail the check too.
    r.SetCount(5000); // larger than a record holds
    EXPECT_FALSE(VerifyChecksum(r));
}

TEST_F(FrameTest, ResetRecordsClearsWhatEachFormSays) {
    for (int t : {TRANSPORT_SERIAL, TRANSPORT_USB, TRANSPORT_NET}) {
        for (bool both : {false, true}) {
            FrameRecord& rx = TheProtocol().Frames().Rx(t);
            FrameRecord& tx = TheProtocol().Frames().Tx(t);
            // Both records are filled with 0xAB so that any byte cleared shows up as 0.
            std::memset(&rx, 0xAB, sizeof rx);
            std::memset(&tx, 0xAB, sizeof tx);
            TheProtocol().ResetRecords(t, both);
            const auto* rxb = reinterpret_cast<const std::uint8_t*>(&rx);
            EXPECT_TRUE(std::all_of(rxb, rxb + sizeof rx, [](std::uint8_t b) { return b == 0; }));
            const auto* txb = reinterpret_cast<const std::uint8_t*>(&tx);
            EXPECT_EQ(txb[0], 0xAB); // header and count stay
            EXPECT_EQ(txb[3], 0xAB);
            if (both) {
                EXPECT_TRUE(std::all_of(txb + 4, txb + sizeof tx, [](std::uint8_t b) { return b == 0; }));
            } else {
                // Without both, only the network transport clears sendPos and netLastChunk, while
                // the tx frame bytes and sequence are kept.
                const bool net = t == TRANSPORT_NET;
                const auto sendPos = tx.sendPos; // a packed field: read by value, never bound to a reference
                EXPECT_EQ(sendPos, net ? 0 : 0xABAB) << t;
                EXPECT_EQ(tx.netLastChunk, net ? 0 : 0xAB) << t;
                EXPECT_EQ(tx.frame[4], 0xAB);
                EXPECT_EQ(tx.sequence, 0xAB);
            }
        }
    }
}

} // namespace
} // namespace kel
