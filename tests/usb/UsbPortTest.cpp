// CUsbPort against simulated bridges: discovery, open failures, reports, failure paths, clean close.
#include "transport/usb/UsbPort.h"
#include "model/Messages.h"
#include "model/Model.h"
#include "model/Sections.h"
#include "model/Timing.h"
#include "protocol/Protocol.h"
#include "transport/usb/Ch9326.h"
#include "transport/usb/SimBridge.h"
#include "usb/UsbTestSupport.h"

#include "support/TestSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace kel {
namespace {

using namespace bridge;
using Bytes = std::vector<std::uint8_t>;

// The string is taken by value, and the upper-cased copy is returned.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

class UsbPortTest : public ::testing::Test {
  protected:
    // First: the links below are made on it.
    test::TestSession m_state{test::SessionSetup{.timingScale = 0.01, .hooks = &m_hooks, .transport = TRANSPORT_USB, .connected = true}};

    void SetUp() override {
        UseSimulatedBridge(true);
        ASSERT_EQ(CH9326DllInt(), 1);
    }
    void TearDown() override {
        m_port.Close();
        UnplugAllSimulatedBridges();
        EXPECT_EQ(OpenHandleCount(), 0);
    }

    // What a new connection does first: no frames left, both USB records reset.
    static void ClearQueue() {
        ImageLockGuard lock(ImageLock());
        TheProtocol().ClearQueue();
    }
    // The bridge uses whatever responder m_device holds at this moment, so a test that swaps the
    // responder must do it before plugging.
    std::string PlugResponder() { return PlugSimulatedBridge(m_device); }

    // Queues a frame of `length` bytes (type 134, body counting up) that carries the rescan flag.
    static Bytes QueueFrame(int length) {
        // The count is length - 4 and byte 4 is the type. Bytes 5 to length - 2 count up, and the
        // last byte is left unfilled before BuildChecksum runs. For length 40: count 36, body
        // bytes 5..38.
        auto data = std::make_unique<CSendData>();
        FrameRecord& r = data->Record();
        r.SetCount(static_cast<std::uint16_t>(length - 4));
        r.frame[4] = 134;
        for (int i = 5; i < length - 1; ++i) {
            r.frame[i] = static_cast<std::uint8_t>(i);
        }
        BuildChecksum(r);
        r.rescanOnFailure = 1;
        // The expected bytes are copied out before the record is moved into the queue.
        Bytes frame(r.frame, r.frame + length);
        ImageLockGuard lock(ImageLock());
        TheProtocol().Queue().Add(std::move(data));
        return frame;
    }

    void OpenAndStart(const std::string& path) {
        ASSERT_TRUE(m_port.Open(Upper(path)));
        ASSERT_TRUE(m_port.Start());
    }
    bool WaitForFailure() {
        return test::WaitUntil([&] { return !m_hooks.PostedOf(MSG_TRANSPORT_FAILED).empty(); });
    }
    bool WaitForFrames(int n) {
        return test::WaitUntil([&] { return m_device->Frames() >= n; });
    }
    // After a failure report: the thread ends by itself and nothing more is reported.
    void ExpectReportedOnce() {
        ASSERT_TRUE(test::WaitUntil([&] { return !m_port.IsAlive(); }));
        const auto failed = m_hooks.PostedOf(MSG_TRANSPORT_FAILED);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].wParam, TRANSPORT_USB);
        EXPECT_EQ(failed[0].lParam, 1); // the failed frame's rescan flag
    }

    test::RecordingHooks m_hooks;
    std::shared_ptr<test::Responder> m_device = std::make_shared<test::Responder>();
    CUsbPort m_port{test::CurrentSession()};
};

TEST_F(UsbPortTest, DiscoveryListsOnlyMatchingBridgesUpperCased) {
    // Each pass starts from an empty bus and plugs 0, 1 or 2 matching bridges next to devices that
    // must not be listed.
    for (int matching = 0; matching <= 2; ++matching) {
        UnplugAllSimulatedBridges();
        std::vector<std::string> expected;
        // This device has another vendor and another product, so it must never be listed.
        PlugSimulatedBridge(nullptr, 0x046D, 0xC077); // a foreign HID device
        for (int i = 0; i < matching; ++i) {
            expected.push_back(Upper(PlugSimulatedBridge(nullptr)));
            // This device has the bridge's vendor with another product; it is also left out.
            PlugSimulatedBridge(nullptr, kBridgeVendorId, 0xE011); // right maker, other product
        }
        // The stale entry must disappear, which shows that the list is replaced, not appended to.
        // With no matches, the call returns false and leaves the list empty.
        std::vector<std::string> list{"stale entry"};
        EXPECT_EQ(CUsbPort::FindBridges(list), matching > 0);
        EXPECT_EQ(list, expected) << matching << " matching bridges";
        // Discovery has to close every handle it opened while checking devices.
        EXPECT_EQ(OpenHandleCount(), 0);
    }
}

TEST_F(UsbPortTest, OpenShowsWhyItFailed) {
    struct Case {
        const char* name;
        SimBridgeFaults faults;
        std::uint16_t productId;
        bool plugged;
        const char* box;
    };
    // Each case fails at a different step of Open, and each expects exactly one message box with
    // its own text.
    SimBridgeFaults openFails, noAttributes, noReader;
    openFails.failOpen = true;
    noAttributes.failAttributes = true;
    noReader.failInitThread = true;
    const Case cases[] = {
        {"absent", {}, kBridgeProductId, false, "USB打开失败！"},
        {"refused", openFails, kBridgeProductId, true, "USB打开失败！"},
        {"attributes", noAttributes, kBridgeProductId, true, "获取设备VID PID失败"},
        {"other product", {}, 0x1234, true, "设备VID PID不正确"},
        {"reader", noReader, kBridgeProductId, true, "InitThreadData 失败！"},
    };
    for (const Case& c : cases) {
        // Each case records into its own hooks, so the boxes of one case cannot leak into the
        // next; the fixture's hooks are restored at the end.
        test::RecordingHooks hooks;
        TheModel().SetHooks(&hooks);
        // The absent case keeps a path that no bridge was ever plugged at.
        std::string path = "sim://bridge-never-plugged";
        if (c.plugged) {
            path = PlugSimulatedBridge(nullptr, kBridgeVendorId, c.productId);
            SetSimulatedBridgeFaults(path, c.faults);
        }
        CUsbPort port{test::CurrentSession()};
        EXPECT_FALSE(port.Open(Upper(path))) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
        // After a failed Open, Start must fail too.
        EXPECT_FALSE(port.Start()) << c.name;
        EXPECT_EQ(hooks.Boxes(), std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(OpenHandleCount(), 0) << c.name;
        TheModel().SetHooks(&m_hooks);
    }
}

TEST_F(UsbPortTest, OpenSetsTheBridgeUpAndCloseReleasesIt) {
    const std::string path = PlugResponder();
    ASSERT_TRUE(m_port.Open(Upper(path)));
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_EQ(OpenHandleCount(), 1);
    // Opening configures the bridge; the simulator records the five values it was given.
    EXPECT_EQ(SimulatedBridgeRate(path), (std::array<int, 5>{13, 4, 1, 4, 48}));
    EXPECT_TRUE(m_hooks.Boxes().empty());
    m_port.Close();
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_EQ(OpenHandleCount(), 0);
}

// This is a pure check of the report cutter, with no bridge involved. For example, 2719 bytes make
// 87 full reports (2697 bytes) plus 22 bytes, so 88 reports; 63 bytes make 31 + 31 + 1.
TEST(UsbReports, FrameIsCutIntoZeroPaddedReports) {
    struct Case {
        int length;
        int reports;
        int lastBytes; // frame bytes in the last report
    };
    for (const Case c : {Case{7, 1, 7}, Case{31, 1, 31}, Case{32, 2, 1}, Case{62, 2, 31}, Case{63, 3, 1},
                         Case{2719, 88, 22}}) {
        FrameRecord tx;
        InitFrameRecord(tx);
        tx.SetCount(static_cast<std::uint16_t>(c.length - 4));
        for (int i = 4; i < c.length; ++i) {
            // No frame byte is zero, so the zero padding after the last byte can be told apart
            // from data.
            tx.frame[i] = static_cast<std::uint8_t>(i | 1); // never zero
        }
        std::array<std::uint8_t, kUsbReportBytes> report{};
        int reports = 0;
        while (NextUsbReport(tx, report)) {
            ++reports;
            const bool last = reports == c.reports;
            // The last-chunk flag is 1 only while the final report is being produced.
            EXPECT_EQ(tx.usbLastChunk, last ? 1 : 0) << c.length;
            const int bytes = last ? c.lastBytes : kUsbReportBytes;
            const int first = (reports - 1) * kUsbReportBytes;
            EXPECT_TRUE(std::equal(report.begin(), report.begin() + bytes, tx.frame + first)) << c.length;
            EXPECT_TRUE(std::all_of(report.begin() + bytes, report.end(), [](auto b) { return b == 0; }))
                << c.length;
        }
        EXPECT_EQ(reports, c.reports) << c.length;
    }
}

TEST_F(UsbPortTest, QueuedFramesGoOutAsReports) {
    // A 31-byte frame fits one report; a 32-byte frame needs a second report holding one byte and
    // 30 zeros.
    for (int length : {31, 32}) {
        UnplugAllSimulatedBridges();
        ClearQueue();
        // A fresh responder each pass makes its frame count start again from zero.
        m_device = std::make_shared<test::Responder>();
        const Bytes frame = QueueFrame(length);
        const std::string path = PlugResponder();
        OpenAndStart(path);
        ASSERT_TRUE(WaitForFrames(2)); // the queued frame and one more after its reply
        const auto writes = TakeSimulatedBridgeWrites(path);
        ASSERT_GE(writes.size(), 2u);
        if (length == 31) {
            EXPECT_EQ(writes[0], frame);
            EXPECT_NE(writes[1][4], 134); // the next exchange began with the next frame
        } else {
            EXPECT_EQ(writes[0], Bytes(frame.begin(), frame.begin() + 31));
            Bytes second(31, 0);
            second[0] = frame[31];
            EXPECT_EQ(writes[1], second);
        }
        m_port.Close();
    }
    EXPECT_TRUE(m_hooks.PostedOf(MSG_TRANSPORT_FAILED).empty());
}

TEST_F(UsbPortTest, FailedWriteResendsTheWholeFrame) {
    // 73 bytes split into 31 + 31 + 11, giving three reports.
    const Bytes frame = QueueFrame(73); // three reports
    const std::string path = PlugResponder();
    SimBridgeFaults faults;
    faults.writeFailAfter = 1; // the second report fails once
    SetSimulatedBridgeFaults(path, faults);
    OpenAndStart(path);
    ASSERT_TRUE(WaitForFrames(2));
    const auto writes = TakeSimulatedBridgeWrites(path);
    ASSERT_GE(writes.size(), 4u);
    const Bytes first(frame.begin(), frame.begin() + 31);
    EXPECT_EQ(writes[0], first);
    EXPECT_EQ(writes[1], first); // the retry starts at the frame's first byte
    EXPECT_EQ(writes[2], Bytes(frame.begin() + 31, frame.begin() + 62));
    EXPECT_TRUE(m_hooks.PostedOf(MSG_TRANSPORT_FAILED).empty());
}

TEST_F(UsbPortTest, FiveFailedWritesAreRetriedTheSixthIsReported) {
    // Five consecutive failed writes are retried until one gets through; a sixth failure ends the
    // thread with a report.
    for (int failures : {5, 6}) {
        UnplugAllSimulatedBridges();
        ClearQueue();
        m_device = std::make_shared<test::Responder>();
        test::RecordingHooks hooks;
        TheModel().SetHooks(&hooks);
        QueueFrame(40);
        const std::string path = PlugResponder();
        SimBridgeFaults faults;
        // Failures start with the very first write and continue for the given count.
        faults.writeFailAfter = 0;
        faults.writeFailCount = failures;
        SetSimulatedBridgeFaults(path, faults);
        OpenAndStart(path);
        if (failures == 5) {
            ASSERT_TRUE(WaitForFrames(2)) << "the sixth attempt gets through";
            EXPECT_TRUE(hooks.PostedOf(MSG_TRANSPORT_FAILED).empty());
        } else {
            ASSERT_TRUE(test::WaitUntil([&] { return !m_port.IsAlive(); }));
            const auto failed = hooks.PostedOf(MSG_TRANSPORT_FAILED);
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].lParam, 1);
            // The device never received a complete frame.
            EXPECT_EQ(m_device->Frames(), 0);
        }
        m_port.Close();
        TheModel().SetHooks(&m_hooks);
    }
}

TEST_F(UsbPortTest, SilentDeviceIsReportedOnceWithoutResending) {
    m_device->silent = true;
    QueueFrame(40);
    const std::string path = PlugResponder();
    OpenAndStart(path);
    ASSERT_TRUE(WaitForFailure());
    ExpectReportedOnce();
    // A 40-byte frame takes two reports (31 + 9), so two writes means it was sent exactly once.
    EXPECT_EQ(TakeSimulatedBridgeWrites(path).size(), 2u); // the frame went out once
}

TEST_F(UsbPortTest, CorruptReplyIsReportedAtOnce) {
    m_device->corrupt = true;
    QueueFrame(40);
    const std::string path = PlugResponder();
    OpenAndStart(path);
    ASSERT_TRUE(WaitForFailure());
    ExpectReportedOnce();
    // One frame arrived complete; the corrupt reply to it is what ended the link.
    EXPECT_EQ(m_device->Frames(), 1);
}

TEST_F(UsbPortTest, BabblingDeviceIsCutOff) {
    // A small scale makes the babbling fast, so the cut-off comes quickly.
    TheModel().timing.Set(0.002);
    QueueFrame(40);
    const std::string path = PlugResponder();
    SimBridgeFaults faults;
    faults.babble = true; // never quiet, so the empty-poll limit never comes
    SetSimulatedBridgeFaults(path, faults);
    OpenAndStart(path);
    ASSERT_TRUE(WaitForFailure());
    ExpectReportedOnce();
    EXPECT_EQ(m_device->Frames(), 1);
}

TEST_F(UsbPortTest, RepliesInSmallPiecesAndLongBacklogsStillComplete) {
    struct Case {
        const char* name;
        int pieceBytes;
        int pieceGapMs;
        std::size_t noise;
        bool box11;
    };
    // In the split case, replies arrive in 3-byte pieces 300 ms apart. In the backlog case, 2800
    // noise bytes come first in 4000-byte pieces, and box "11" is expected to be the first one
    // shown.
    for (const Case c : {Case{"split", 3, 300, 0, false}, Case{"backlog", 4000, 0, 2800, true}}) {
        UnplugAllSimulatedBridges();
        ClearQueue();
        test::RecordingHooks hooks;
        TheModel().SetHooks(&hooks);
        m_device = std::make_shared<test::Responder>();
        m_device->noiseBefore = c.noise;
        const std::string path = PlugResponder();
        SimBridgeFaults faults;
        faults.pieceBytes = c.pieceBytes;
        faults.pieceGapMs = c.pieceGapMs;
        SetSimulatedBridgeFaults(path, faults);
        OpenAndStart(path);
        // Three frames reaching the device show that the exchange kept going despite the slow or
        // noisy replies.
        ASSERT_TRUE(WaitForFrames(3)) << c.name;
        m_port.Close();
        EXPECT_TRUE(hooks.PostedOf(MSG_TRANSPORT_FAILED).empty()) << c.name;
        const auto boxes = hooks.Boxes();
        EXPECT_EQ(!boxes.empty() && boxes.front() == "11", c.box11) << c.name;
        TheModel().SetHooks(&m_hooks);
    }
}

// All entries of the directory are counted; the test uses /proc, which lists this process's
// threads and open descriptors.
int CountEntries(const char* dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST_F(UsbPortTest, OpenStartCloseCyclesLeaveNothingBehind) {
    const std::string path = PlugResponder();
    // One full cycle runs before the baseline is taken, so threads or descriptors created once, on
    // first use, are already in it.
    OpenAndStart(path);
    m_port.Close();
    const int threads = CountEntries("/proc/self/task");
    const int fds = CountEntries("/proc/self/fd");
    for (int i = 0; i < 20; ++i) {
        OpenAndStart(path);
        if (i % 4 == 0) {
            // The responder is kept across cycles, so its frame count grows: every fourth pass
            // waits for one more exchange, i / 4 + 1 in total.
            ASSERT_TRUE(WaitForFrames(i / 4 + 1));
        }
        m_port.Close();
        ASSERT_FALSE(m_port.IsAlive());
        ASSERT_EQ(OpenHandleCount(), 0);
    }
    // Twenty cycles must leave the same number of threads and descriptors as the baseline.
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_TRUE(m_hooks.PostedOf(MSG_TRANSPORT_FAILED).empty());
}

} // namespace
} // namespace kel
