// The transmit queue and the bulk command builder: frames, flags, numbering, off-line commands.
#include "model/Sections.h"
#include "support/TestSession.h"
#include "protocol/FrameBytes.h"
#include "protocol/Protocol.h"
#include "protocol/RecordingHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kel {
namespace {

// Inclusive list, e.g. Range(1, 3) = {1, 2, 3}. Empty when from > to.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) {
        v.push_back(i);
    }
    return v;
}

class QueueTest : public ::testing::Test {
  protected:
    // Each test starts from a reset model, an empty queue and empty hook records.
    void SetUp() override {
        ResetModel(test::CurrentSession());
        q.Clear();
        hooks.Clear();
    }
    // Clears the queue so frames left by one test never reach the next.
    void TearDown() override { q.Clear(); }

    // The index byte of each queued frame, in queue order.
    std::vector<int> Indices() const {
        std::vector<int> out;
        for (int i = 0; i < q.Count(); ++i) {
            out.push_back(q.At(i).Record().Index());
        }
        return out;
    }
    const FrameRecord& At(int i) const { return q.At(i).Record(); }

    Model& m = TheModel();
    CProtocol& p = TheProtocol();
    CSendDataQueue& q = TheProtocol().Queue();
    test::RecordingHooks hooks;
};

TEST_F(QueueTest, ReadNamesIsAlways22Frames) {
    // Whichever slot is asked for, a name read queues all 22 indices 0 to 21, each frame with
    // count 3 and a valid checksum.
    for (int slot : {0, 5, 21}) {
        q.Clear();
        ASSERT_TRUE(p.QueueCommand(128, slot));
        EXPECT_EQ(Indices(), Range(0, 21));
        EXPECT_EQ(At(3).Count(), 3);
        EXPECT_TRUE(VerifyChecksum(At(3)));
    }
}

TEST_F(QueueTest, ExportAllQueues42NumberedFrames) {
    m.connection.connected = 1;
    // Export-all while connected queues 21 system frames then 21 program frames. Each group covers
    // slots 1 to 21, and the sequence numbers run 1 to 42.
    p.DeviceCommand(130, 1);
    ASSERT_EQ(q.Count(), 42);
    for (int i = 0; i < 42; ++i) {
        const FrameRecord& r = At(i);
        EXPECT_EQ(r.Type(), i < 21 ? 129 : 130) << i;
        EXPECT_EQ(r.Index(), i % 21 + 1) << i;
        EXPECT_EQ(r.sequence, i + 1) << i;
        // Only the program frames carry the short pause.
        EXPECT_EQ(r.shortPause, i < 21 ? 0 : 1) << i;
        EXPECT_EQ(r.longPause, 0) << i;
    }
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"BeginProgress 42"});
    EXPECT_EQ(q.ProgressTotal(), 42);
}

TEST_F(QueueTest, PopIntoCopiesTheWholeRecordAndDeletesTheHead) {
    ASSERT_TRUE(p.QueueCommand(129, 0));
    ASSERT_TRUE(p.QueueCommand(127, 0));
    FrameRecord tx;
    // The 0xEE fill exposes any byte PopInto does not overwrite. frame[100] = 0 shows the whole
    // record is copied.
    std::memset(&tx, 0xEE, sizeof tx);
    EXPECT_EQ(q.PopInto(tx), 1);
    EXPECT_EQ(tx.Type(), 129);
    EXPECT_EQ(tx.frame[100], 0); // the whole record, not just the frame
    // Unnumbered, because NumberQueue was not called.
    EXPECT_EQ(tx.sequence, 0);
    EXPECT_EQ(q.Count(), 1);
    EXPECT_EQ(q.PopInto(tx), 1);
    // The identify frame carries rescanOnFailure. An empty queue pops 0.
    EXPECT_EQ(tx.rescanOnFailure, 1);
    EXPECT_EQ(q.PopInto(tx), 0);
}

TEST_F(QueueTest, ClearResetsTheActiveTransportsRecords) {
    m.settings.transportType = TRANSPORT_USB;
    p.QueueCommand(130, 3);
    TheProtocol().Frames().usbRx.receivePos = 9;
    TheProtocol().Frames().usbTx.frame[4] = 3;
    TheProtocol().Frames().netRx.receivePos = 9;
    // Clears only the active (USB) records; the network record keeps its position. The USB TX
    // header is rebuilt, so frame[1] is 0x55 again.
    p.ClearQueue();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(TheProtocol().Frames().usbRx.receivePos, 0);
    EXPECT_EQ(TheProtocol().Frames().usbTx.frame[4], 0);
    EXPECT_EQ(TheProtocol().Frames().usbTx.frame[1], 0x55);
    EXPECT_EQ(TheProtocol().Frames().netRx.receivePos, 9);
}

// Rows of the write-system forms.
struct WriteSystemCase {
    // perSlot and capability select the form, and slot is the requested slot. The last three
    // vectors describe each expected frame.
    int perSlot, slot, capability;
    std::vector<int> indices;
    // Body source of each frame: 0 working block, n slot n's block.
    std::vector<int> sources;
    std::vector<int> longPause;
};

class WriteSystemTest : public QueueTest, public ::testing::WithParamInterface<WriteSystemCase> {};

TEST_P(WriteSystemTest, PicksTheFormByFlagSlotAndCapability) {
    const WriteSystemCase& c = GetParam();
    m.settings.perSlotSystem = c.perSlot;
    m.settings.slotSystemCapability = c.capability;
    // The working block holds 77 and each slot's block holds its own number, so the body of each
    // frame shows where it came from.
    m.system.musicVolume = 77;
    for (int n = 1; n <= kSlotCount; ++n) {
        m.presets.SlotSystem(n).musicVolume = static_cast<u8>(n);
    }
    ASSERT_TRUE(p.QueueCommand(131, c.slot));
    ASSERT_EQ(Indices(), c.indices);
    for (int i = 0; i < q.Count(); ++i) {
        const FrameRecord& r = At(i);
        // 69 = index byte + block + 2. The block starts at frame + 6.
        EXPECT_EQ(r.Count(), 69);
        const SystemBlock& want = c.sources[i] == 0 ? m.system : m.presets.SlotSystem(c.sources[i]);
        EXPECT_EQ(std::memcmp(r.frame + 6, &want, sizeof want), 0) << "frame " << i;
        EXPECT_EQ(r.longPause, c.longPause[i]) << "frame " << i;
        EXPECT_TRUE(VerifyChecksum(r));
    }
}

// n zeros with the last one set to last, e.g. Ones(3, 1) = {0, 0, 1}. n must be at least 1.
std::vector<int> Ones(int n, int last) {
    std::vector<int> v(static_cast<std::size_t>(n), 0);
    v.back() = last;
    return v;
}

INSTANTIATE_TEST_SUITE_P(Forms, WriteSystemTest,
                         ::testing::Values(WriteSystemCase{1, 4, 1, Range(1, 21), Range(1, 21), Ones(21, 1)},
                                           WriteSystemCase{1, 4, 0, {4}, {1}, {1}},
                                           WriteSystemCase{1, 0, 1, {0}, {0}, {1}},
                                           WriteSystemCase{1, 0, 0, {0}, {1}, {1}},
                                           WriteSystemCase{0, 4, 1, {4, 21}, {0, 0}, {1, 1}},
                                           WriteSystemCase{0, 4, 0, {4}, {0}, {1}},
                                           WriteSystemCase{0, 0, 1, {0}, {0}, {1}},
                                           WriteSystemCase{0, 0, 0, {0}, {0}, {1}}));

TEST_F(QueueTest, ProgramReadsAndWritesCarryTheirFlags) {
    ASSERT_TRUE(p.QueueCommand(130, 0));
    // A live program read has the long pause only.
    EXPECT_EQ(At(0).longPause, 1);
    EXPECT_EQ(At(0).shortPause, 0);
    q.Clear();

    m.presets.Slot(9).name[0] = 'N';
    ASSERT_TRUE(p.QueueCommand(132, 2));
    // Writing programs queues slots 1 to 21 whatever slot is given. Frame 8 carries slot 9's image
    // with the short pause, and it starts no transfer.
    ASSERT_EQ(Indices(), Range(1, 21));
    EXPECT_EQ(std::memcmp(At(8).frame + 6, &m.presets.Slot(9), sizeof(ProgramImage)), 0);
    EXPECT_EQ(At(8).shortPause, 1);
    EXPECT_EQ(At(8).transferMarker, 0);
    EXPECT_EQ(m.connection.transferInProgress, 0);
    q.Clear();

    ASSERT_TRUE(p.QueueCommand(132, 0));
    // Slot 0 queues a single frame with the long pause and the transfer marker, and the transfer
    // starts.
    EXPECT_EQ(At(0).longPause, 1);
    EXPECT_EQ(At(0).transferMarker, 1);
    EXPECT_EQ(m.connection.transferInProgress, 1);
}

TEST_F(QueueTest, RecallAndStoreWhileConnected) {
    m.connection.connected = 1;
    // A connected recall queues one busy, marked frame. It moves currentSlot at once, before any
    // reply.
    p.DeviceCommand(133, 4);
    ASSERT_EQ(q.Count(), 1);
    EXPECT_EQ(At(0).Index(), 4);
    EXPECT_EQ(At(0).transferMarker, 1);
    EXPECT_EQ(At(0).busy, 1);
    EXPECT_EQ(m.system.currentSlot, 4);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"ShowBusy"});
    q.Clear();
    hooks.Clear();

    const char name[] = "Party               ";
    std::memcpy(m.presets.Slot(18).name, name, 20);
    p.DeviceCommand(134, 18);
    ASSERT_EQ(q.Count(), 1);
    // The store frame is compared as hex over its first 64 bytes: slot 18 followed by the 20-byte
    // name.
    EXPECT_EQ(test::Hex(test::FrameOf(At(0)), 64), test::Hex(test::MakeFrame(134,
                                                                             [&] {
                                                                                 test::Bytes b = {18};
                                                                                 b.insert(b.end(), name,
                                                                                          name + 20);
                                                                                 return b;
                                                                             }()),
                                                             64));
    EXPECT_EQ(At(0).transferMarker, 1);
    EXPECT_EQ(m.system.currentSlot, 18);
    // The status with the name is updated before the busy display.
    EXPECT_EQ((std::vector<std::string>{"UpdateStatus name", "ShowBusy"}), hooks.calls);
}

TEST_F(QueueTest, RefusedCommandsQueueNothing) {
    m.connection.connected = 1;
    m.system.currentSlot = 3;
    // A store to slot 0 is refused.
    EXPECT_FALSE(p.QueueCommand(134, 0));
    p.DeviceCommand(134, 0);
    // None of these types is a command QueueCommand accepts.
    for (int type : {1, 3, 12, 135, 137, 138, 139, 142, 200}) {
        EXPECT_FALSE(p.QueueCommand(type, 0)) << type;
    }
    // Out of range: -1 and anything from 22 up.
    for (int slot : {-1, 22, 255}) {
        EXPECT_FALSE(p.QueueCommand(133, slot)) << slot;
        EXPECT_FALSE(p.QueueCommand(131, slot)) << slot;
        EXPECT_FALSE(p.QueueCommand(134, slot)) << slot;
    }
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(m.system.currentSlot, 3);
    EXPECT_EQ(m.connection.transferInProgress, 0);
}

TEST_F(QueueTest, PasswordsSendOldAndNewAndTakeTheNewAtOnce) {
    const std::uint8_t oldSystem[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t newSystem[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    const std::uint8_t oldPanel[4] = {1, 2, 3, 4};
    const std::uint8_t newPanel[4] = {'w', 'x', 'y', 'z'};
    // The new system password sits at offset 14 (6 bytes) and the new panel password at offset 4
    // (4 bytes) of the entry.
    std::memcpy(m.passwordEntry.data() + 14, newSystem, 6);
    std::memcpy(m.passwordEntry.data() + 4, newPanel, 4);

    ASSERT_TRUE(p.QueueCommand(140, 0));
    test::Bytes body(oldSystem, oldSystem + 6);
    body.insert(body.end(), newSystem, newSystem + 6);
    EXPECT_EQ(test::Hex(test::FrameOf(At(0))), test::Hex(test::MakeFrame(140, body)));
    // 14 = 6 old + 6 new + 2. The system password takes the new value as soon as the frame is
    // queued.
    EXPECT_EQ(At(0).Count(), 14);
    EXPECT_EQ(std::memcmp(m.system.systemPassword, newSystem, 6), 0);

    ASSERT_TRUE(p.QueueCommand(141, 0));
    body.assign(oldPanel, oldPanel + 4);
    body.insert(body.end(), newPanel, newPanel + 4);
    EXPECT_EQ(test::Hex(test::FrameOf(At(1))), test::Hex(test::MakeFrame(141, body)));
    // 10 = 4 old + 4 new + 2.
    EXPECT_EQ(At(1).Count(), 10);
    EXPECT_EQ(std::memcmp(m.system.panelPassword, newPanel, 4), 0);
}

TEST_F(QueueTest, OfflineRecallNeedsLoadedPresets) {
    const ProgramImage before = m.image;
    // Offline, and presets not loaded: a recall changes nothing.
    p.DeviceCommand(133, 4);
    EXPECT_EQ(std::memcmp(&before, &m.image, sizeof before), 0);
    EXPECT_EQ(m.system.currentSlot, 0);

    m.settings.presetsLoaded = 1;
    m.presets.Slot(4) = m.image;
    m.presets.Slot(4).name[0] = 'Q';
    m.presets.Slot(4).mic1.level = 33;
    // With presets loaded, slot 4 is copied into both image and shadow and becomes the current
    // slot, with nothing queued.
    p.DeviceCommand(133, 4);
    EXPECT_EQ(m.image.mic1.level, 33);
    EXPECT_EQ(std::memcmp(&m.image, &m.shadow, sizeof m.image), 0);
    EXPECT_EQ(m.system.currentSlot, 4);
    p.DeviceCommand(133, 0); // no slot 0 among the presets
    EXPECT_EQ(m.system.currentSlot, 4);
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(QueueTest, OfflineExportAllSavesTheLoadedPresets) {
    // Offline export-all with no loaded presets makes no call.
    p.DeviceCommand(130, 1);
    EXPECT_TRUE(hooks.calls.empty());
    m.settings.presetsLoaded = 1;
    m.system.micVolume = 12;
    p.DeviceCommand(130, 1);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"SaveAllPresets"});
    // Saving copies the working system's micVolume into the presets' head.
    EXPECT_EQ(m.presets.head.micVolume, 12);
    EXPECT_TRUE(q.IsEmpty());
}

} // namespace
} // namespace kel
