// The serial link over a pseudo-terminal: opening rules, the error box, the exchange cycle with its
// counters against stand-in devices, a device that disappears, and clean start/close cycles.
#include "LinkTestKit.h"
#include "support/TestSession.h"

#include "model/Messages.h"
#include "model/Model.h"
#include "model/Timing.h"
#include "protocol/Protocol.h"
#include "transport/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace kel {
namespace {

using namespace std::chrono_literals;
using test::AckDevice;
using test::PtyTestServer;
using test::RecordingHooks;

TEST(SerialPortText, PortNumberAndErrorBox) {
    struct Case {
        const char* name;
        int number;
    };
    for (const Case c : {Case{"COM3", 3}, Case{"ttyUSB0", 0}, Case{"/dev/ttyS12", 12}, Case{"/dev/pts/7", 7},
                         Case{"ttyACM", 0}, Case{"", 0}, Case{"port1234567890123", 567890123}}) {
        EXPECT_EQ(PortNumberOf(c.name), c.number) << c.name;
    }

    EXPECT_EQ(SerialErrorText("SetCommState()", EINVAL, 4),
              std::string("WARNING:  SetCommState() Failed with the following error: \n") +
                  std::strerror(EINVAL) + "\nPort: 4\n");
    const std::string longText = SerialErrorText(std::string(300, 'x'), EIO, 1);
    EXPECT_EQ(longText.size(), static_cast<std::size_t>(kSerialErrorTextMax));
    EXPECT_EQ(longText.rfind("WARNING:  xxx", 0), 0u);
}

class SerialLink : public ::testing::Test {
  protected:
    static constexpr double kScale = 0.1;
    void SetUp() override { test::PrepareLink(TRANSPORT_SERIAL, m_hooks, kScale); }
    void TearDown() override { test::ReleaseLink(); }
    std::size_t Failures() const { return m_hooks.Messages(MSG_TRANSPORT_FAILED).size(); }

    RecordingHooks m_hooks;
};

// Four ways an open can fail (a missing path, a plain file, a port another descriptor has
// flock-ed, a port this test already holds), and none of them may show a box or leave a descriptor
// behind.
TEST_F(SerialLink, PortsThatCannotBeHadFailOpenSilently) {
    PtyTestServer server([](auto) { return std::vector<std::uint8_t>{}; });
    const std::string plainFile = "not-a-port";
    std::ofstream(plainFile) << "x";
    // The temporary ofstream has already closed at the end of the line above, so this baseline
    // does not count it.
    const int descriptors = test::OpenDescriptorCount();

    CSerialPort port{test::CurrentSession()};
    EXPECT_FALSE(port.Open("/dev/kelvane-no-such-port"));
    EXPECT_FALSE(port.Open(plainFile)) << "a file is not a port";
    {
        const int other = ::open(server.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(other, 0);
        // LOCK_NB keeps the test from blocking, and asserting success makes sure the refusal below
        // comes from this lock and not from some other cause.
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(port.Open(server.SlavePath())) << "locked by another program";
        ::close(other);
    }
    ASSERT_TRUE(port.Open(server.SlavePath()));
    CSerialPort second{test::CurrentSession()};
    EXPECT_FALSE(second.Open(server.SlavePath())) << "the port we hold is locked for others";
    EXPECT_EQ(port.PortNumber(), PortNumberOf(server.SlavePath()));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    // The count is back to the baseline, so Close and the failed Open calls released everything
    // they had opened.
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
    EXPECT_TRUE(m_hooks.Boxes().empty()) << "no box for a port that is simply not there";
}

// A rate of 12345 is refused with EINVAL, and the box shows SetCommState() with this port's
// number, yet Open still returns true.
TEST_F(SerialLink, RefusedLineSettingShowsTheErrorBoxAndStillOpens) {
    PtyTestServer server([](auto) { return std::vector<std::uint8_t>{}; });
    CSerialPort port{test::CurrentSession()};
    EXPECT_TRUE(port.Open(server.SlavePath(), 12345)) << "a rate the port lacks";
    port.Close();
    const auto boxes = m_hooks.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, SerialErrorText("SetCommState()", EINVAL, PortNumberOf(server.SlavePath())));
    EXPECT_EQ(boxes[0].caption, "Application Error");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
}

// Each poll type is followed by the other, and no two neighbouring frames share a type, because a
// repeated type would be a rewrite of the same frame.
TEST_F(SerialLink, IdleLinkKeepsPollingAndWritesEachFrameWhole) {
    AckDevice device;
    PtyTestServer server([&](auto bytes) { return device.Receive(bytes); });
    CSerialPort port{test::CurrentSession()};
    ASSERT_TRUE(port.Open(server.SlavePath()));
    ASSERT_TRUE(port.Start());
    EXPECT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 8; }, 5s));
    port.Close();
    const std::vector<int> types = test::FrameTypes(device);
    EXPECT_TRUE(test::PollsAlternate(types)) << ::testing::PrintToString(types);
    EXPECT_EQ(std::adjacent_find(types.begin(), types.end()), types.end()) << "no exchange needed a retry";
    for (const auto& frame : device.Frames()) {
        // Every frame written here is a 7-byte poll; a longer frame would mean a write was merged
        // or split.
        EXPECT_EQ(frame.size(), 7u);
    }
    EXPECT_EQ(Failures(), 0u);
    for (const auto& box : m_hooks.Boxes()) {
        ADD_FAILURE() << "a pseudo-terminal takes every line setting: " << box.text;
    }
}

// The shared failure counter of one exchange: silent waits and refused replies.
TEST_F(SerialLink, RetryBudget) {
    // writesOfOneFrame is the longest run of one frame type, so it counts how many times one frame
    // was written during an exchange.
    struct Case {
        const char* name;
        AckDevice::Faults faults;
        int writesOfOneFrame;
        bool failure;
    };
    // As the table expects, a frame written three times ends the exchange after three silent waits
    // but not after two, and two refused replies are enough to end it after two writes.
    const Case cases[] = {
        {"two silent waits, then an answer", {.runFrom = 3, .runLength = 2}, 3, false},
        {"three silent waits", {.runFrom = 3, .runLength = 3}, 3, true},
        {"one refused reply, then a good one", {.runFrom = 3, .runLength = 1, .runCorrupt = true}, 2, false},
        {"two refused replies", {.runFrom = 3, .runLength = 2, .runCorrupt = true}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case prepares its own link and hooks, so the counters and failure reports of one
        // case do not carry into the next.
        RecordingHooks hooks;
        test::PrepareLink(TRANSPORT_SERIAL, hooks, kScale);
        auto failures = [&] { return hooks.Messages(MSG_TRANSPORT_FAILED).size(); };
        AckDevice device(c.faults);
        PtyTestServer server([&](auto bytes) { return device.Receive(bytes); });
        CSerialPort port{test::CurrentSession()};
        ASSERT_TRUE(port.Open(server.SlavePath()));
        ASSERT_TRUE(port.Start());
        if (c.failure) {
            ASSERT_TRUE(test::WaitUntil([&] { return failures() > 0; }, 10s));
            const int seen = device.FrameCount();
            // Once the failure is reported, three scaled idle waits pass with no new frame, which
            // shows the exchange thread stopped instead of polling on.
            std::this_thread::sleep_for(TheModel().timing.Scaled(3 * timing::kSerialWaitIdle));
            EXPECT_EQ(device.FrameCount(), seen) << "the thread ended with the report";
        } else {
            EXPECT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 12; }, 10s));
        }
        port.Close();

        const std::vector<int> types = test::FrameTypes(device);
        EXPECT_TRUE(test::PollsAlternate(types)) << ::testing::PrintToString(types);
        int longest = 0;
        // run counts the identical neighbours ending at i; for example the types 1,2,2,2,1 give
        // runs 1,1,2,3,1, so longest becomes 3.
        for (std::size_t i = 0, run = 0; i < types.size(); ++i) {
            run = i > 0 && types[i] == types[i - 1] ? run + 1 : 1;
            longest = std::max(longest, static_cast<int>(run));
        }
        EXPECT_EQ(longest, c.writesOfOneFrame);
        const auto failed = hooks.Messages(MSG_TRANSPORT_FAILED);
        // This clears the hooks that PrepareLink set in this iteration before the local hooks go
        // out of scope.
        TheModel().SetHooks(nullptr);
        ASSERT_EQ(failed.size(), c.failure ? 1u : 0u);
        if (c.failure) {
            EXPECT_EQ(failed[0].wParam, TRANSPORT_SERIAL);
            // The failed polls report lParam 0, while a command left unanswered reports 1, as the
            // next test expects.
            EXPECT_EQ(failed[0].lParam, 0);
        }
    }
}

// A device that never answers, with command 127 queued: it is written three times, and the report
// carries lParam 1 instead of the 0 of polls.
TEST_F(SerialLink, SilentDeviceReportsTheIdentifyFramesRescanFlag) {
    AckDevice device({.silentAfter = 0});
    PtyTestServer server([&](auto bytes) { return device.Receive(bytes); });
    {
        // The command goes into the queue under the image lock, which is taken the same way as in
        // the other queueing and editing code.
        ImageLockGuard lock(ImageLock());
        ASSERT_TRUE(TheProtocol().QueueCommand(127, 0));
    }
    CSerialPort port{test::CurrentSession()};
    ASSERT_TRUE(port.Open(server.SlavePath()));
    ASSERT_TRUE(port.Start());
    ASSERT_TRUE(test::WaitUntil([&] { return Failures() > 0; }, 10s));
    port.Close();
    const auto failed = m_hooks.Messages(MSG_TRANSPORT_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].wParam, TRANSPORT_SERIAL);
    EXPECT_EQ(failed[0].lParam, 1);
    EXPECT_EQ(test::FrameTypes(device), std::vector<int>(3, 127))
        << "written three times, reported on the third";
}

// After three frames the device goes away, and it must cause exactly one failure report, even two
// scaled idle waits later.
TEST_F(SerialLink, UnpluggedDeviceIsReportedOnce) {
    AckDevice device;
    PtyTestServer server([&](auto bytes) { return device.Receive(bytes); });
    CSerialPort port{test::CurrentSession()};
    ASSERT_TRUE(port.Open(server.SlavePath()));
    ASSERT_TRUE(port.Start());
    ASSERT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 3; }, 5s));
    server.Unplug();
    ASSERT_TRUE(test::WaitUntil([&] { return Failures() > 0; }, 5s));
    std::this_thread::sleep_for(TheModel().timing.Scaled(2 * timing::kSerialWaitIdle));
    port.Close();
    const auto failed = m_hooks.Messages(MSG_TRANSPORT_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].wParam, TRANSPORT_SERIAL);
}

// The shared kit repeats Open, Start and Close on one port, using the lambda to reopen it each
// time, and checks that nothing is left behind; no cycle may report a failure either.
TEST_F(SerialLink, TwentyStartCloseCyclesLeakNothing) {
    AckDevice device;
    PtyTestServer server([&](auto bytes) { return device.Receive(bytes); });
    CSerialPort port{test::CurrentSession()};
    test::ExpectStartCloseCyclesLeakNothing(port, [&] { return port.Open(server.SlavePath()); }, device);
    EXPECT_EQ(Failures(), 0u);
}

} // namespace
} // namespace kel
