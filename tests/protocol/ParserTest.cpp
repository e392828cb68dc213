// The receive parser: assembling frames from pieces, validation, and what each reply changes.
#include "model/Messages.h"
#include "model/Sections.h"
#include "protocol/FrameBytes.h"
#include "model/ProgressLog.h"
#include "protocol/Protocol.h"
#include "protocol/RecordingHooks.h"

#include "support/TestSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace kel {
namespace {

using test::Bytes;
using test::MakeFrame;
using test::RecordingHooks;

class ParserTest : public ::testing::Test {
  protected:
    // Closes the progress log, so a log opened by TransferMarkerProgressAndLog does not stay open
    // into the next test.
    void TearDown() override { TheModel().log.Close(); }

    // Puts a request into the network TX record, as a transport does before it sends.
    void Request(int type, int index) {
        FrameRecord& tx = TheProtocol().Frames().netTx;
        // Resets the network records before filling them, so a half-assembled reply or error flag
        // from an earlier step does not carry into this request.
        TheProtocol().ResetRecords(TRANSPORT_NET, true);
        // A count of 3 fits a one-byte body. The queued frames show count = body bytes + 2: a
        // 12-byte password body gives 14, an 8-byte one gives 10.
        tx.SetCount(3);
        tx.frame[4] = static_cast<u8>(type);
        tx.frame[5] = static_cast<u8>(index);
        // The parser checks replies against this request's type and index, as
        // RepliesForAnotherSlotThanRequestedAreRefused shows. The record therefore has to look
        // like a finished sent frame.
        BuildChecksum(tx);
    }
    // The tests read 1 as a completed, accepted reply. They read 0 as either not finished yet or
    // refused, and netRx.error tells those two apart.
    int Feed(const Bytes& b, int transport = TRANSPORT_NET) {
        return p.FeedBytes(transport, b.data(), static_cast<int>(b.size()));
    }
    // The body is a slot byte followed by the raw image bytes. The image therefore sits at frame +
    // 6, the same offset the queued write frames use.
    static Bytes Program(int slotByte, const ProgramImage& img) {
        Bytes body = {static_cast<u8>(slotByte)};
        const auto* b = reinterpret_cast<const u8*>(&img);
        body.insert(body.end(), b, b + sizeof img);
        return MakeFrame(130, body);
    }
    // Carries only the raw block, with no slot byte. Which slot it lands in follows the request's
    // index (3 or 0 in SystemBlockOfASlotNeverTouchesTheLiveBlock).
    static Bytes System(const SystemBlock& s) {
        const auto* b = reinterpret_cast<const u8*>(&s);
        return MakeFrame(129, Bytes(b, b + sizeof s));
    }
    // Only mic1.level differs from the default program. That one byte is enough to tell which
    // image ended up in the working copy, the shadow or a slot.
    static ProgramImage Marked(u8 mark) {
        ProgramImage img{};
        FillDefaultProgram(img);
        img.mic1.level = mark;
        return img;
    }
    // True when the network RX record holds no partial frame: no bytes collected and not inside a
    // frame.
    bool RxIdle() const { return TheProtocol().Frames().netRx.receivePos == 0 && TheProtocol().Frames().netRx.inFrame == 0; }

    test::TestSession state{{.hooks = &hooks, .transport = TRANSPORT_NET, .shadowInStep = true}};
    Model& m = TheModel();
    CProtocol& p = TheProtocol();
    RecordingHooks hooks;
};

// The first two pieces end after the header and after the count. The parser must therefore keep
// its position between calls, and only the piece that brings the last byte returns 1.
TEST_F(ParserTest, FrameInThreePiecesCompletesOnTheThird) {
    Request(3, 0);
    const Bytes ack = MakeFrame(3, {0});
    EXPECT_EQ(Feed({ack[0], ack[1]}), 0);
    EXPECT_EQ(Feed({ack[2], ack[3]}), 0);
    EXPECT_EQ(Feed(Bytes(ack.begin() + 4, ack.end())), 1);
    EXPECT_TRUE(RxIdle());
    EXPECT_EQ(TheProtocol().Frames().netTx.frame[4], 0); // both records reset
}

TEST_F(ParserTest, BytesAfterACompletedFrameAreDiscarded) {
    // One piece holds a whole reply plus the next frame's first four bytes (header and count).
    Request(3, 0);
    Bytes piece = MakeFrame(3, {0});
    const Bytes next = MakeFrame(3, {0});
    piece.insert(piece.end(), next.begin(), next.begin() + 4);
    EXPECT_EQ(Feed(piece), 1);
    EXPECT_TRUE(RxIdle());
    // A fresh request, so that a 0 below can only mean the next frame's header was not kept after
    // the first frame completed.
    Request(3, 0);
    EXPECT_EQ(Feed(Bytes(next.begin() + 4, next.end())), 0); // the rest alone starts no frame
    EXPECT_EQ(TheProtocol().Frames().netRx.inFrame, 0);
}

// Stray bytes on the line: before a reply, as a piece of their own between two replies, and inside a
// reply's header or body. A reply after noise is understood; a damaged reply applies nothing wrong
// and never swallows the reply that follows it.
TEST_F(ParserTest, NoiseBeforeBetweenAndInsideReplies) {
    // The noises are header bytes (FF, 55), the acknowledgement type 03 and partial headers. For
    // example {FF, 55, 10, FF} reads as a header with count 0xFF10 = 65296, which must not hide
    // what follows.
    const Bytes noises[] = {{0xFF},
                            {0x03},
                            {0x55},
                            {0xCC},
                            {0xFF, 0xFF, 0xFF},
                            {0x55, 0x55},
                            {0xFF, 0x55},
                            {0xFF, 0x55, 0xFF},
                            {0xFF, 0x55, 0x03},
                            {0xFF, 0x55, 0xFF, 0xFF},
                            {0xFF, 0x55, 0x10, 0xFF},
                            {0x00, 0xFF, 0x03, 0xCC, 0x55, 0xAA}};
    const ProgramImage sent = Marked(77);
    struct Reply {
        int type, index;
        Bytes frame;
    };
    // Two replies: an identify reply (type 127) with body {1, 0}, and a live program reply for
    // slot 0. Each has its own check in applied.
    const Reply replies[] = {{127, 0, MakeFrame(127, {1, 0})}, {130, 0, Program(0, sent)}};
    auto feedAndCheck = [&](const Reply& r, const Bytes& piece) {
        // Each case starts from a reset model and shadow, so a reply applied in one case cannot
        // make a later case pass. The network transport is selected again because only the active
        // transport is heard.
        ResetModel(test::CurrentSession());
        CommitShadow(TheModel(), true);
        m.settings.transportType = TRANSPORT_NET;
        Request(r.type, r.index);
        return Feed(piece);
    };
    auto applied = [&](const Reply& r) {
        // Body {1, 0} of the identify reply maps to capability 1 and permission 0, as
        // IdentifyAndNames shows with {1, 1}.
        return r.type == 127 ? m.settings.slotSystemCapability == 1 && m.settings.storePermission == 0
                             : std::memcmp(&m.image, &sent, sizeof sent) == 0;
    };
    for (const Bytes& noise : noises) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(test::Hex(noise) + "/ type " + std::to_string(r.type));
            // before, in the same piece
            Bytes piece = noise;
            piece.insert(piece.end(), r.frame.begin(), r.frame.end());
            // Leading noise, even noise that looks like a header with a count, must not stop the
            // reply in the same piece from being accepted.
            EXPECT_EQ(feedAndCheck(r, piece), 1) << "before";
            EXPECT_TRUE(applied(r)) << "before";
            // between two replies, as a piece of its own
            EXPECT_EQ(feedAndCheck(r, noise), 0) << "between";
            EXPECT_LE(TheProtocol().Frames().netRx.receivePos, 4) << "between";
            Request(r.type, r.index);
            EXPECT_EQ(Feed(r.frame), 1) << "between";
            EXPECT_TRUE(applied(r)) << "between";
            // inside: after the header's first byte, each count byte, the type and in the body
            for (std::size_t at : {1u, 2u, 3u, 4u, 5u, 7u}) {
                piece = r.frame;
                piece.insert(piece.begin() + static_cast<std::ptrdiff_t>(at), noise.begin(), noise.end());
                const int accepted = feedAndCheck(r, piece);
                // A damaged frame may still be accepted. When it is, the model must hold exactly
                // the reply's own values, not values shifted by the inserted bytes.
                if (accepted) {
                    EXPECT_TRUE(applied(r)) << "inside at " << at << ": only the reply itself";
                } else {
                    EXPECT_FALSE(applied(r)) << "inside at " << at;
                }
                // the transport's retry: records reset, the request again, the reply again
                TheProtocol().ResetRecords(TRANSPORT_NET, false);
                Request(r.type, r.index);
                EXPECT_EQ(Feed(r.frame), 1) << "inside at " << at << ": the next reply";
                EXPECT_TRUE(applied(r)) << "inside at " << at;
            }
        }
    }
}

// Runs of 20000 bytes of FF, 55 or 03 each leave at most one byte held. The hunt for the header
// never buffers the run itself.
TEST_F(ParserTest, HeaderHuntHoldsAtMostTheHeader) {
    Request(3, 0);
    for (const Bytes& run : {Bytes(20000, 0xFF), Bytes(20000, 0x55), Bytes(20000, 0x03)}) {
        EXPECT_EQ(Feed(run), 0);
        EXPECT_LE(TheProtocol().Frames().netRx.receivePos, 1);
    }
    Bytes pairs;
    for (int i = 0; i < 5000; ++i) {
        // Repeated FF 55 pairs read as a header followed by count bytes 0xFF, 0x55 (count 0x55FF).
        // The position must still stay within the four header bytes.
        pairs.insert(pairs.end(), {0xFF, 0x55});
    }
    EXPECT_EQ(Feed(pairs), 0);
    EXPECT_LE(TheProtocol().Frames().netRx.receivePos, 4);
    EXPECT_EQ(Feed(MakeFrame(3, {0})), 1); // the pairs never became the count of the reply
}

TEST_F(ParserTest, AcknowledgementStatus) {
    // Pairs of (status, expected result). Statuses 0, 4 and 255 are accepted; 1, 2 and 3 are
    // refused.
    const std::pair<int, int> cases[] = {{0, 1}, {4, 1}, {255, 1}, {1, 0}, {2, 0}, {3, 0}};
    for (auto [status, accepted] : cases) {
        Request(7, 2);
        // An acknowledgement carries no data, so the working image must stay byte-for-byte the
        // same whether the status is accepted or refused.
        const ProgramImage before = m.image;
        EXPECT_EQ(Feed(MakeFrame(7, {static_cast<u8>(status)})), accepted) << status;
        EXPECT_EQ(TheProtocol().Frames().netRx.error, accepted ? 0 : 1) << status;
        EXPECT_EQ(std::memcmp(&before, &m.image, sizeof before), 0);
        // A refused frame stays until the transport resets the records.
        if (!accepted) {
            // Without a reset, even a status-0 acknowledgement is not heard, and the error stays
            // set.
            EXPECT_EQ(Feed(MakeFrame(7, {0})), 0);
            EXPECT_EQ(TheProtocol().Frames().netRx.error, 1);
        }
    }
}

TEST_F(ParserTest, WrongChecksumIsRefusedAndNothingApplied) {
    Request(127, 0);
    Bytes reply = MakeFrame(127, {1, 1});
    // Flips the low bit of the checksum byte. The identify body {1, 1} must then leave capability
    // at 0 and post nothing.
    reply.back() ^= 1;
    EXPECT_EQ(Feed(reply), 0);
    EXPECT_EQ(TheProtocol().Frames().netRx.error, 1);
    EXPECT_EQ(m.settings.slotSystemCapability, 0);
    EXPECT_TRUE(hooks.posts.empty());
}

TEST_F(ParserTest, OnlyTheActiveTransportIsHeard) {
    Request(3, 0);
    // A valid reply fed on the serial transport while the network is active returns 0. The serial
    // record collects none of its bytes.
    EXPECT_EQ(Feed(MakeFrame(3, {0}), TRANSPORT_SERIAL), 0);
    EXPECT_EQ(TheProtocol().Frames().serialRx.receivePos, 0);
    m.settings.transportType = TRANSPORT_NONE;
    // With no transport selected, feeding on "none" is refused as well.
    EXPECT_EQ(Feed(MakeFrame(3, {0}), TRANSPORT_NONE), 0);
}

TEST_F(ParserTest, MeterReportsPostOnlyWhenWantedAndReady) {
    Bytes levels;
    // Twelve levels, 150 to 161.
    for (int i = 0; i < 12; ++i) {
        levels.push_back(static_cast<u8>(150 + i));
    }
    struct Case {
        bool wanted;
        int ready;
        bool window, posts;
    };
    // Each row is wanted, ready, window, and whether a post is expected. A post needs all three of
    // wanted, ready and a window.
    const Case cases[] = {
        {true, 1, true, true}, {false, 1, true, false}, {true, 0, true, false}, {true, 1, false, false}};
    for (const Case& c : cases) {
        for (int type : {12, 24}) {
            hooks.Clear();
            m.settings.meters.wanted = c.wanted;
            m.settings.meters.ready = c.ready;
            hooks.window = c.window;
            // Zeroed each round, so the check below proves this reply stored its data. The data is
            // stored in every case; only the post depends on the flags.
            m.settings.meters.levels.fill(0);
            m.settings.meters.signals.fill(0);
            Request(type, 1);
            EXPECT_EQ(Feed(MakeFrame(type, levels)), 1);
            // Type 12 fills levels and type 24 fills signals.
            const auto& got = type == 12 ? m.settings.meters.levels : m.settings.meters.signals;
            EXPECT_EQ(Bytes(got.begin(), got.end()), levels);
            EXPECT_EQ(hooks.posts.size(), c.posts ? 1u : 0u) << c.wanted << c.ready << c.window;
            if (c.posts) {
                EXPECT_EQ(hooks.posts[0], (RecordingHooks::Post{MSG_LEVELS_RECEIVED, type}));
                // A post clears ready. Another report can then post only after ready is set again.
                EXPECT_EQ(m.settings.meters.ready, 0);
            }
        }
    }
}

TEST_F(ParserTest, IdentifyAndNames) {
    hooks.window = false; // 1147 goes out whatever
    Request(127, 0);
    // Body {1, 1} sets both capability and permission to 1. The reply posts even though the window
    // flag is false.
    EXPECT_EQ(Feed(MakeFrame(127, {1, 1})), 1);
    EXPECT_EQ(m.settings.slotSystemCapability, 1);
    EXPECT_EQ(m.settings.storePermission, 1);
    EXPECT_EQ(hooks.posts, (std::vector<RecordingHooks::Post>{{MSG_IDENTIFY_REPLY, 0}}));

    // A name reply body is the slot byte followed by 20 name characters. Only the first 8 bytes
    // are compared below.
    Bytes body = {6};
    for (char c : std::string("Ballad              ")) {
        body.push_back(static_cast<u8>(c));
    }
    Request(128, 6);
    EXPECT_EQ(Feed(MakeFrame(128, body)), 1);
    EXPECT_EQ(std::memcmp(m.presets.Slot(6).name, "Ballad  ", 8), 0);
    // Slot 0 sends the name into the working image instead of into a preset slot.
    body[0] = 0;
    Request(128, 0);
    EXPECT_EQ(Feed(MakeFrame(128, body)), 1);
    EXPECT_EQ(std::memcmp(m.image.name, "Ballad  ", 8), 0);
}

TEST_F(ParserTest, SystemBlockOfASlotNeverTouchesTheLiveBlock) {
    SystemBlock s{};
    ResetSystemBlock(s);
    s.musicVolume = 55;
    const SystemBlock working = m.system;
    Request(129, 3);
    // A block for slot 3 goes only into that slot's stored block. The working block and the shadow
    // stay as they were, and nothing is posted.
    EXPECT_EQ(Feed(System(s)), 1);
    EXPECT_EQ(m.presets.SlotSystem(3).musicVolume, 55);
    EXPECT_EQ(std::memcmp(&working, &m.system, sizeof working), 0);
    EXPECT_EQ(std::memcmp(&working, &m.shadowSystem, sizeof working), 0);
    EXPECT_TRUE(hooks.posts.empty());

    Request(129, 0);
    // Slot 0 replaces both the working block and the shadow, posts MSG_SYSTEM_RECEIVED and asks
    // the window to reload the password entry.
    EXPECT_EQ(Feed(System(s)), 1);
    EXPECT_EQ(m.system.musicVolume, 55);
    EXPECT_EQ(m.shadowSystem.musicVolume, 55);
    EXPECT_EQ(hooks.posts, (std::vector<RecordingHooks::Post>{{MSG_SYSTEM_RECEIVED, 0}}));
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"ReloadPasswordEntry"});
}

TEST_F(ParserTest, ProgramsOfSlotsNeverTouchTheLiveProgram) {
    const ProgramImage live = m.image;
    Request(130, 7);
    // Slot 7 updates only the stored preset, and nothing is posted.
    EXPECT_EQ(Feed(Program(7, Marked(7))), 1);
    EXPECT_EQ(m.presets.Slot(7).mic1.level, 7);
    EXPECT_EQ(std::memcmp(&live, &m.image, sizeof live), 0);
    EXPECT_TRUE(hooks.posts.empty());

    Request(130, 21);
    // Slot 21, the highest index the bulk program queue uses, also updates only its preset. It
    // adds the MSG_ALL_PRESETS_RECEIVED post.
    EXPECT_EQ(Feed(Program(21, Marked(21))), 1);
    EXPECT_EQ(m.presets.Slot(21).mic1.level, 21);
    EXPECT_EQ(std::memcmp(&live, &m.image, sizeof live), 0);
    EXPECT_EQ(hooks.posts, (std::vector<RecordingHooks::Post>{{MSG_ALL_PRESETS_RECEIVED, 0}}));
}

// A name or program reply answers only the request of its type for the slot it carries.
TEST_F(ParserTest, RepliesForAnotherSlotThanRequestedAreRefused) {
    struct Case {
        int requestType, requestSlot, replyType, replySlot;
        bool accepted;
    };
    // Each row is request type and slot, reply type and slot, and the expected result. Only rows
    // where both type and slot match are accepted, e.g. {130, 5, 130, 5}.
    const Case cases[] = {
        {130, 5, 130, 0, false}, {130, 0, 130, 5, false}, {130, 5, 130, 6, false}, {129, 0, 130, 0, false},
        {130, 5, 130, 5, true},  {130, 0, 130, 0, true},  {128, 5, 128, 0, false}, {128, 0, 128, 5, false},
        {127, 0, 128, 0, false}, {128, 5, 128, 5, true},
    };
    Bytes name = {0};
    for (char c : std::string("Wrong slot          ")) {
        name.push_back(static_cast<u8>(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.requestType) + "/" + std::to_string(c.requestSlot) + " answered by " +
                     std::to_string(c.replyType) + "/" + std::to_string(c.replySlot));
        ResetModel(test::CurrentSession());
        CommitShadow(TheModel(), true);
        m.settings.transportType = TRANSPORT_NET;
        hooks.Clear();
        const ProgramImage live = m.image;
        const PresetStore presets = m.presets;
        Request(c.requestType, c.requestSlot);
        // The name body is reused; only its slot byte changes for each row.
        name[0] = static_cast<u8>(c.replySlot);
        const Bytes reply = c.replyType == 130 ? Program(c.replySlot, Marked(99)) : MakeFrame(128, name);
        EXPECT_EQ(Feed(reply), c.accepted ? 1 : 0);
        EXPECT_EQ(TheProtocol().Frames().netRx.error, c.accepted ? 0 : 1);
        if (!c.accepted) {
            // A refused reply must leave the working image, the shadow and every preset
            // byte-for-byte unchanged, with no post.
            EXPECT_EQ(std::memcmp(&live, &m.image, sizeof live), 0);
            EXPECT_EQ(std::memcmp(&live, &m.shadow, sizeof live), 0);
            EXPECT_EQ(std::memcmp(&presets, &m.presets, sizeof presets), 0);
            EXPECT_TRUE(hooks.posts.empty());
        }
    }
}

// Filter objects are the UI thread's: the parser (a transport thread) never reloads them; the window
// does on MSG_PROGRAM_RECEIVED.
TEST_F(ParserTest, ReceivedProgramLeavesTheFilterObjectsToTheWindow) {
    // Counts every reload through any of the three reload calls. BuildAll does nothing.
    struct CountingSeam : FilterSeam {
        int reloads = 0;
        void BuildAll() override {}
        void ReloadAll() override { ++reloads; }
        void ReloadChannel(int, int, bool) override { ++reloads; }
        void ReloadBand(int, int, int) override { ++reloads; }
    };
    auto counting = std::make_unique<CountingSeam>();
    CountingSeam& seam = *counting;
    // The session's own seam is kept here and restored at the end, so later tests see it again.
    std::unique_ptr<FilterSeam> installed = std::move(TheModel().filters);
    TheModel().filters = std::move(counting);
    Request(130, 0);
    EXPECT_EQ(Feed(Program(0, Marked(40))), 1);
    // The type 133 body below is this program frame without its first five bytes (header, count,
    // type) and without the checksum.
    const Bytes program = Program(3, Marked(41));
    Request(133, 3);
    EXPECT_EQ(Feed(MakeFrame(133, Bytes(program.begin() + 5, program.end() - 1))), 1); // slot, program
    // Both the live program reply and the recall reply change the program, yet no filter reload
    // happens on this thread.
    EXPECT_EQ(seam.reloads, 0);
    EXPECT_EQ(m.shadow.mic1.level, 41);
    // One post for each reply. The fixture's window flag is true here.
    EXPECT_EQ(hooks.posts.size(), 2u);
    // This is the reload the window's handler would make; it reaches the seam exactly once.
    ReloadFilters(TheModel());
    EXPECT_EQ(seam.reloads, 1);
    TheModel().filters = std::move(installed);
}

TEST_F(ParserTest, LiveProgramAndRecallReplaceWorkingAndShadow) {
    Request(130, 0);
    // A live program reply replaces both the working image and the shadow.
    EXPECT_EQ(Feed(Program(0, Marked(30))), 1);
    EXPECT_EQ(m.image.mic1.level, 30);
    EXPECT_EQ(m.shadow.mic1.level, 30);
    EXPECT_EQ(hooks.posts, (std::vector<RecordingHooks::Post>{{MSG_PROGRAM_RECEIVED, 0}}));

    hooks.Clear();
    hooks.window = false; // 1141 only with a window
    Bytes body = {4};
    const ProgramImage recalled = Marked(31);
    // The recall body is slot 4 followed by a fixed 2712 bytes of the image.
    body.insert(body.end(), reinterpret_cast<const u8*>(&recalled),
                reinterpret_cast<const u8*>(&recalled) + 2712);
    Request(133, 4);
    EXPECT_EQ(Feed(MakeFrame(133, body)), 1);
    EXPECT_EQ(m.image.mic1.level, 31);
    EXPECT_EQ(m.shadow.mic1.level, 31);
    EXPECT_TRUE(hooks.posts.empty());
}

TEST_F(ParserTest, RepliesTooShortForTheirBodyAreRefused) {
    const ProgramImage live = m.image;
    const std::pair<int, Bytes> cases[] = {
        {130, {0, 1, 2}}, {133, {1}}, {129, {1, 2}}, {12, {1, 2, 3}}, {127, {1}}};
    for (const auto& [type, body] : cases) {
        Request(type == 130 ? 129 : 3, 0); // not an acknowledgement of the request
        EXPECT_EQ(Feed(MakeFrame(type, body)), 0) << type;
        EXPECT_EQ(TheProtocol().Frames().netRx.error, 1) << type;
    }
    // After all the refusals, neither the image nor the identify result has changed.
    EXPECT_EQ(std::memcmp(&live, &m.image, sizeof live), 0);
    EXPECT_EQ(m.settings.slotSystemCapability, 0);
}

TEST_F(ParserTest, OversizedCountIsDroppedAndTheNextFrameUnderstood) {
    Request(3, 0);
    Bytes piece = {0xFF, 0x55, 0x6B, 0x10, 0x03}; // count 4203
    // The 5000 filler bytes go far past the record's size. The position must stay below
    // kFrameBytes, which shows the oversized frame is dropped rather than stored.
    piece.insert(piece.end(), 5000, 0x55);        // would overflow the record
    EXPECT_EQ(Feed(piece), 0);
    EXPECT_LT(TheProtocol().Frames().netRx.receivePos, kFrameBytes);
    TheProtocol().ResetRecords(TRANSPORT_NET, false); // what a transport does after a failed exchange
    Request(3, 0);
    // Count bytes FF FF give 0xFFFF. The parser must drop that header and still find the
    // acknowledgement that follows it in the same piece.
    piece = {0xFF, 0x55, 0xFF, 0xFF, 0x01, 0x02};
    const Bytes ack = MakeFrame(3, {0});
    piece.insert(piece.end(), ack.begin(), ack.end());
    EXPECT_EQ(Feed(piece), 1);
}

TEST_F(ParserTest, EndlessHeaderBytesStayInsideTheRecord) {
    Request(3, 0);
    // 20000 header-start bytes must never push the position past the record's end.
    const Bytes run(20000, 0xFF);
    EXPECT_EQ(Feed(run), 0);
    EXPECT_LE(TheProtocol().Frames().netRx.receivePos, kFrameBytes);
    const Bytes late(3, 0x55); // frame started past the count field
    EXPECT_EQ(Feed(late), 0);
    EXPECT_LE(TheProtocol().Frames().netRx.receivePos, kFrameBytes);
}

TEST_F(ParserTest, TransferMarkerProgressAndLog) {
    ASSERT_TRUE(TheModel().log.Open("ss.txt"));
    // Queues a system read and a program write, both for slot 0. Numbering the queue marks a
    // transfer as in progress.
    TheModel().log.WriteHeader();
    p.QueueCommand(129, 0);
    p.QueueCommand(132, 0);
    p.NumberQueue();
    EXPECT_EQ(m.connection.transferInProgress, 1);

    // Popping into netTx turns the head frame into the request the next reply answers.
    ASSERT_EQ(p.Queue().PopInto(TheProtocol().Frames().netTx), 1);
    SystemBlock s{};
    ResetSystemBlock(s);
    EXPECT_EQ(Feed(System(s)), 1);
    // After the first of two numbered replies, the transfer is still running.
    EXPECT_EQ(m.connection.transferInProgress, 1);
    ASSERT_EQ(p.Queue().PopInto(TheProtocol().Frames().netTx), 1);
    EXPECT_EQ(Feed(MakeFrame(132, {0})), 1);
    // The second reply ends the transfer. The progress steps 1 and 2 follow the sequence numbers.
    EXPECT_EQ(m.connection.transferInProgress, 0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"BeginProgress 2", "ReloadPasswordEntry",
                                                     "StepProgress 1", "StepProgress 2"}));

    // A poll has no sequence number and logs nothing.
    DetectChange(TheModel(), TheProtocol().Frames().Build());
    // The poll frame lands in serialTx. It is copied into netTx so the network reply answers it.
    TheProtocol().Frames().netTx = TheProtocol().Frames().serialTx;
    EXPECT_EQ(Feed(MakeFrame(TheProtocol().Frames().netTx.Type(), Bytes(12, 200))), 1);

    std::ifstream in("ss.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The expected text has one line per numbered reply; the poll adds none.
    EXPECT_EQ(text.str(), "11最小0,最大2,当前Pos为1\n最小0,最大2,当前Pos为2\n");
}

} // namespace
} // namespace kel
