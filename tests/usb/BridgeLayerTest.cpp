// The bridge call layer over the simulated back-end: listing, handles, reports, the background reader.
#include "model/Timing.h"
#include "transport/usb/Ch9326.h"
#include "transport/usb/SimBridge.h"
#include "usb/UsbTestSupport.h"

#include "support/TestSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

namespace kel {
namespace {

using namespace bridge;

// Answers each write with `size` bytes counting up from 0.
class Replier : public BridgePeer {
  public:
    // Every write gets a reply of the same fixed length, whatever the written bytes were.
    explicit Replier(std::size_t size) : m_size(size) {}
    std::vector<std::uint8_t> Receive(std::span<const std::uint8_t>) override {
        std::vector<std::uint8_t> out(m_size);
        // The counter is a byte, so it wraps after 255: a 2000-byte reply repeats 0..255, and byte
        // 499 is 499 mod 256 = 243.
        std::iota(out.begin(), out.end(), std::uint8_t{0});
        return out;
    }

  private:
    std::size_t m_size;
};

// Each test runs on the simulated back-end, which is chosen before the layer is initialised.
// Teardown unplugs everything and then checks that the test closed every handle it opened.
class BridgeLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        UseSimulatedBridge(true);
        // The init call reports success as 1, the same convention the other bridge calls use.
        ASSERT_EQ(CH9326DllInt(), 1);
        ASSERT_TRUE(SimulatedBridgeActive());
    }
    void TearDown() override {
        UnplugAllSimulatedBridges();
        // Unplugging does not release handles; a test that opens a handle must close it itself, or
        // this count stays above zero.
        EXPECT_EQ(OpenHandleCount(), 0);
    }
    // Simulated delays are scaled down to a hundredth, and the model is kept as it is.
    test::TestSession m_state{{.timingScale = 0.01, .resetModel = false}};
    // An empty string stands for any failure, so a caller that needs to tell the end of the list
    // from other failures must read the last error.
    static std::string PathAt(std::uint32_t index) {
        std::array<char, 1024> buf{};
        return CH9326GetDevicePath(index, buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
    }
};

TEST_F(BridgeLayer, WalkEndsWithNoMoreItemsAndPathsOpenInAnyCase) {
    const std::string a = PlugSimulatedBridge(nullptr);
    const std::string b = PlugSimulatedBridge(nullptr, 0x1234, 0x5678);
    // The last error is cleared first, so a value left by an earlier call cannot pass the check
    // two lines down.
    SetLastError(kErrorNone);
    EXPECT_EQ(PathAt(0), a);
    EXPECT_EQ(PathAt(1), b);
    EXPECT_EQ(GetLastError(), kErrorNone);
    // Only two bridges are plugged, so index 2 is one past the end.
    EXPECT_EQ(PathAt(2), "");
    EXPECT_EQ(GetLastError(), kErrorNoMoreItems);

    // A buffer too small for the path is another failure, not the end of the list.
    std::array<char, 4> tiny{};
    SetLastError(kErrorNone);
    // Four bytes cannot hold the path, so the call returns 0.
    EXPECT_EQ(CH9326GetDevicePath(0, tiny.data(), tiny.size()), 0);
    EXPECT_NE(GetLastError(), kErrorNoMoreItems);

    std::string upper = b;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The path was upper-cased above, so opening it shows that paths are matched without regard to
    // case.
    const int h = CH9326OpenDevicePath(upper.c_str(), 1);
    ASSERT_NE(h, -1);
    std::uint16_t vid = 0, pid = 0, ver = 0;
    ASSERT_EQ(CH9326GetAttributes(h, &vid, &pid, &ver), 1);
    EXPECT_EQ(vid, 0x1234);
    EXPECT_EQ(pid, 0x5678);
    EXPECT_EQ(CH9326CloseDevice(h), 1);

    // A path that no plugged bridge has gives -1, the same value as any other failed open.
    EXPECT_EQ(CH9326OpenDevicePath("sim://nothing-here", 1), -1);
}

TEST_F(BridgeLayer, CallsOnUnknownHandlesFail) {
    std::uint16_t v = 0;
    std::uint8_t byte = 0;
    std::uint32_t len = 1;
    SetLastError(kErrorNone);
    // Handle 77 was never opened, so every call below must fail. Only the first call's error code
    // is checked.
    EXPECT_EQ(CH9326GetAttributes(77, &v, &v, &v), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_EQ(CH9326WriteData(77, &byte, 1, nullptr), 0);
    EXPECT_EQ(CH9326ReadThreadData(77, &byte, &len), 0);
    // On failure the length is written back as 0, not left at the 1 passed in.
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(CH9326GetThreadDataLen(77), 0u);
    EXPECT_EQ(CH9326InitThreadData(-1), 0);
    EXPECT_EQ(CH9326CloseDevice(77), 0);
}

// A 70-byte write splits into 31 + 31 + 8, giving three reports; the last carries only 8 bytes.
TEST_F(BridgeLayer, WritesGoOutAsReportsOfThirtyOneBytes) {
    const std::string path = PlugSimulatedBridge(nullptr);
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    std::vector<std::uint8_t> data(70);
    std::iota(data.begin(), data.end(), std::uint8_t{1});
    Ch9326Event done;
    ASSERT_EQ(CH9326WriteData(h, data.data(), 70, &done), 1);
    // The event is already set when the call returns, so the write has completed by then.
    EXPECT_TRUE(done.IsSet(0));
    const auto writes = TakeSimulatedBridgeWrites(path);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], std::vector<std::uint8_t>(data.begin(), data.begin() + 31));
    EXPECT_EQ(writes[1], std::vector<std::uint8_t>(data.begin() + 31, data.begin() + 62));
    EXPECT_EQ(writes[2], std::vector<std::uint8_t>(data.begin() + 62, data.end()));

    // The second report fails: the call fails, the event still ends signalled.
    SimBridgeFaults faults;
    // With the fault after one report, the first report is recorded, the second fails, and the
    // third is never sent.
    faults.writeFailAfter = 1;
    ASSERT_TRUE(SetSimulatedBridgeFaults(path, faults));
    EXPECT_EQ(CH9326WriteData(h, data.data(), 70, &done), 0);
    EXPECT_TRUE(done.IsSet(0));
    EXPECT_EQ(TakeSimulatedBridgeWrites(path).size(), 1u);
    // The fault was used up by the failed write, so a one-report write now succeeds.
    EXPECT_EQ(CH9326WriteData(h, data.data(), 31, &done), 1); // only one failure was asked for

    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

TEST_F(BridgeLayer, ReaderBuffersRepliesUntilTaken) {
    // The reply is far longer than one report, so the reader must gather it across many reads.
    const std::string path = PlugSimulatedBridge(std::make_shared<Replier>(2000));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    EXPECT_EQ(CH9326InitThreadData(h), 1); // a second start keeps the running reader
    const std::uint8_t ask = 0;
    ASSERT_EQ(CH9326WriteData(h, &ask, 1, nullptr), 1);
    // The reader fills its buffer in the background, so the test polls until all 2000 bytes are
    // held.
    ASSERT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) == 2000; }));

    std::array<std::uint8_t, 500> part{};
    std::uint32_t len = part.size();
    // The length goes in as the buffer's size and comes back as the number of bytes copied.
    ASSERT_EQ(CH9326ReadThreadData(h, part.data(), &len), 1);
    EXPECT_EQ(len, 500u);
    EXPECT_EQ(part[0], 0);
    EXPECT_EQ(part[499], static_cast<std::uint8_t>(499));
    // A read takes bytes from the front and removes them: 2000 - 500 leaves 1500.
    EXPECT_EQ(CH9326GetThreadDataLen(h), 1500u);

    std::vector<std::uint8_t> rest(4000);
    len = static_cast<std::uint32_t>(rest.size());
    // The buffer is larger than what is held, so only 1500 bytes come back, and they start at
    // reply byte 500, whose value is 244 after the wrap.
    ASSERT_EQ(CH9326ReadThreadData(h, rest.data(), &len), 1);
    EXPECT_EQ(len, 1500u);
    EXPECT_EQ(rest[0], static_cast<std::uint8_t>(500));

    ASSERT_EQ(CH9326WriteData(h, &ask, 1, nullptr), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) == 2000; }));
    // Clearing drops a full 2000-byte reply at once, without reading it.
    EXPECT_EQ(CH9326ClearThreadData(h), 1);
    EXPECT_EQ(CH9326GetThreadDataLen(h), 0u);

    // The reader is stopped before close here; other tests close with the reader still running.
    EXPECT_EQ(CH9326StopThread(h), 1);
    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

// The receive step's wait: back as soon as the reader holds bytes (a reply never waits out the time-out;
// were it to, this test would sit for a minute), nothing after the time-out, nothing for a closed handle.
TEST_F(BridgeLayer, WaitThreadDataWakesWhenBytesArrive) {
    const std::string path = PlugSimulatedBridge(std::make_shared<Replier>(40));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    // Nothing has been written yet, so the 1 ms wait runs out and returns 0.
    EXPECT_EQ(WaitThreadData(h, std::chrono::milliseconds(1)), 0u);
    const std::uint8_t ask = 0;
    ASSERT_EQ(CH9326WriteData(h, &ask, 1, nullptr), 1);
    // The return is above zero once any reply byte is held, which can be before all 40 have
    // arrived.
    EXPECT_GT(WaitThreadData(h, std::chrono::minutes(1)), 0u);
    ASSERT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) == 40; }));
    EXPECT_EQ(WaitThreadData(h, std::chrono::minutes(1)), 40u); // bytes already there: no wait at all
    EXPECT_EQ(CH9326CloseDevice(h), 1);
    // A handle that is already closed returns 0 at once instead of waiting out the minute.
    EXPECT_EQ(WaitThreadData(h, std::chrono::minutes(1)), 0u);
}

TEST_F(BridgeLayer, RepliesArriveAtUartPace) {
    // The timing scale is raised so that pacing becomes slow enough to catch part-way.
    TheModel().timing.Set(0.2);
    // At 10 bits per byte, 115200 baud moves 11520 bytes per second.
    const std::size_t size = 11520; // one second at 115200 baud, 0.2 s scaled
    const std::string path = PlugSimulatedBridge(std::make_shared<Replier>(size));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    const std::uint8_t ask = 0;
    ASSERT_EQ(CH9326WriteData(h, &ask, 1, nullptr), 1);
    // Right after the write, the reader must not already hold the whole reply.
    EXPECT_LT(CH9326GetThreadDataLen(h), size);
    // Seeing a count between 0 and the full size shows that the bytes arrive over time, not in one
    // piece.
    ASSERT_TRUE(test::WaitUntil([&] {
        const auto n = CH9326GetThreadDataLen(h);
        return n > 0 && n < size;
    }));
    ASSERT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) == size; }));
    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

TEST_F(BridgeLayer, ReaderHoldsAtLeast64KiBAndDropsBeyond) {
    // A tiny scale lets the babbling bridge fill the buffer quickly.
    TheModel().timing.Set(0.0005);
    const std::string path = PlugSimulatedBridge(nullptr);
    SimBridgeFaults faults;
    // A babbling bridge sends bytes without being asked, so the reader keeps receiving.
    faults.babble = true;
    ASSERT_TRUE(SetSimulatedBridgeFaults(path, faults));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) >= 64u * 1024; }));
    EXPECT_EQ(CH9326StopThread(h), 1);
    // Once the reader is stopped, the count no longer moves and equals the buffer limit exactly;
    // any bytes beyond it were dropped.
    EXPECT_EQ(CH9326GetThreadDataLen(h), static_cast<std::uint32_t>(kReaderBufferBytes));
    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

TEST_F(BridgeLayer, UnpluggedBridgeFailsItsHandle) {
    const std::string path = PlugSimulatedBridge(std::make_shared<Replier>(10));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    // The bridge is pulled out while the handle is open and its reader is running.
    ASSERT_TRUE(UnplugSimulatedBridge(path));
    const std::uint8_t ask = 0;
    EXPECT_EQ(CH9326WriteData(h, &ask, 1, nullptr), 0);
    std::uint16_t v = 0;
    EXPECT_EQ(CH9326GetAttributes(h, &v, &v, &v), 0);
    // The unplugged bridge is gone from the list, and no other bridge is plugged.
    EXPECT_EQ(PathAt(0), "");
    // Closing still succeeds on a handle whose bridge is gone, which releases it.
    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

TEST_F(BridgeLayer, ProgramMayEndWithAHandleStillReading) {
    // The threadsafe style runs the child as a fresh process, so the reader thread started in the
    // child belongs to that process alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string path = PlugSimulatedBridge(std::make_shared<Replier>(10));
            const int h = CH9326OpenDevicePath(path.c_str(), 1);
            CH9326InitThreadData(h);
            std::exit(h == -1 ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BridgeLayer, ReaderRefusesToStartWhenTheBridgeSaysSo) {
    const std::string path = PlugSimulatedBridge(nullptr);
    SimBridgeFaults faults;
    faults.failInitThread = true;
    ASSERT_TRUE(SetSimulatedBridgeFaults(path, faults));
    const int h = CH9326OpenDevicePath(path.c_str(), 1);
    ASSERT_NE(h, -1);
    // The bridge refuses to start its reader, so the call returns 0 even though the handle is
    // valid.
    EXPECT_EQ(CH9326InitThreadData(h), 0);
    EXPECT_EQ(CH9326CloseDevice(h), 1);
}

TEST_F(BridgeLayer, EnvironmentChoosesTheBackEndUnlessTheProgramDid) {
    // Chosen from outside, the simulated bridge comes with an emulated processor plugged in.
    FollowBridgeEnvironment();
    ::setenv("KELVANE_USB_BRIDGE", "sim", 1);
    // With the environment set to the simulator, init picks the simulated back-end.
    EXPECT_EQ(CH9326DllInt(), 1);
    EXPECT_TRUE(SimulatedBridgeActive());
    const std::string plugged = PathAt(0);
    ASSERT_NE(plugged, "");
    // Exactly one bridge is plugged in: the one carrying the emulated processor.
    EXPECT_EQ(PathAt(1), "");
    const int h = CH9326OpenDevicePath(plugged.c_str(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(CH9326InitThreadData(h), 1);
    const std::uint8_t identify[] = {0xFF, 0x55, 0x03, 0x00, 0x7F, 0x00, 0x82};
    ASSERT_EQ(CH9326WriteData(h, identify, sizeof identify, nullptr), 1);
    // Any reply bytes show that an emulated device is answering on this bridge.
    EXPECT_TRUE(test::WaitUntil([&] { return CH9326GetThreadDataLen(h) > 0; }));
    EXPECT_EQ(CH9326CloseDevice(h), 1);

    // Anything else means the hardware: no bridge is plugged into these machines.
    ::setenv("KELVANE_USB_BRIDGE", "hid", 1);
    // The result is not checked, because initialising the hardware back-end may fail on a machine
    // without it.
    CH9326DllInt();
    EXPECT_FALSE(SimulatedBridgeActive());
    SetLastError(kErrorNone);
    // The hardware back-end finds nothing, which shows up as the normal end of the list.
    EXPECT_EQ(PathAt(0), "");
    EXPECT_EQ(GetLastError(), kErrorNoMoreItems);

    // An explicit choice made by the program overrides the environment variable still set to the
    // hardware value.
    UseSimulatedBridge(true); // the program's choice wins over the environment
    EXPECT_EQ(CH9326DllInt(), 1);
    EXPECT_TRUE(SimulatedBridgeActive());
    ::unsetenv("KELVANE_USB_BRIDGE");
}

} // namespace
} // namespace kel
