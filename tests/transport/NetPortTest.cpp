// The network link: packetiser, echo test (through the socket seam and on loopback) and the exchange
// cycle against stand-in devices on 127.0.0.1.
#include "LinkTestKit.h"
#include "support/TestSession.h"

#include "model/Messages.h"
#include "model/Model.h"
#include "model/Timing.h"
#include "protocol/Protocol.h"
#include "model/LinkSettings.h"
#include "transport/NetPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <thread>
#include <atomic>
#include <array>

namespace kel {
namespace {

using namespace std::chrono_literals;
using test::AckDevice;
using test::RecordingHooks;
using test::UdpTestServer;

// Returns the elapsed steady-clock time since the given point, in seconds.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// For each frame length, the packetiser must cut the frame into full-size datagrams, with zero
// padding after the frame's last byte. 2719 bytes need 11 datagrams: ten hold 2560 bytes and the
// eleventh holds the other 159.
TEST(NetPacketiser, FramesGoAsZeroPadded256ByteDatagrams) {
    struct Case {
        int length, datagrams;
    };
    for (const Case c :
         {Case{7, 1}, Case{255, 1}, Case{256, 1}, Case{257, 2}, Case{512, 2}, Case{2719, 11}}) {
        SCOPED_TRACE(c.length);
        FrameRecord tx;
        InitFrameRecord(tx);
        // The count excludes the four header bytes, so length 7 sets a count of 3.
        tx.SetCount(static_cast<std::uint16_t>(c.length - 4));
        for (int i = 4; i < c.length; ++i) {
            // Fills the body with varied bytes, so a misplaced or dropped byte shows in the
            // comparison below.
            tx.frame[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        std::vector<std::uint8_t> sent;
        std::array<std::uint8_t, kDatagramBytes> datagram{};
        int datagrams = 0;
        while (TakeDatagram(tx, datagram)) {
            ++datagrams;
            // netLastChunk must be non-zero exactly on the datagram that ends the frame.
            EXPECT_EQ(tx.netLastChunk != 0, datagrams == c.datagrams);
            sent.insert(sent.end(), datagram.begin(), datagram.end());
        }
        EXPECT_EQ(datagrams, c.datagrams);
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.datagrams * kDatagramBytes));
        EXPECT_TRUE(std::equal(tx.frame, tx.frame + c.length, sent.begin()));
        EXPECT_TRUE(std::all_of(sent.begin() + c.length, sent.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_FALSE(TakeDatagram(tx, datagram)) << "nothing more once the frame is taken";
    }
}

TEST(NetPing, EchoRequestLayoutAndInternetChecksum) {
    // The example of RFC 1071: the sum of 0001 f203 f4f5 f6f7 folds to ddf2.
    const std::array<std::uint8_t, 8> rfc = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // 0x220d is the one's complement of ddf2 from that example.
    EXPECT_EQ(InternetChecksum(rfc), 0x220d);
    const std::array<std::uint8_t, 3> odd = {0x12, 0x34, 0x56}; // a last odd byte counts as the high half
    // 0x1234 + 0x5600 is 0x6834, with no carry to fold, so the checksum is its complement.
    EXPECT_EQ(InternetChecksum(odd), static_cast<std::uint16_t>(~(0x1234 + 0x5600)));

    std::array<std::uint8_t, kEchoRequestBytes> packet{};
    BuildEchoRequest(packet, 0xBEEF, 1, 0x01020304);
    // Expected layout: type 8 and code 0, then the checksum bytes taken as they come. Next come
    // the identifier 0xBEEF and sequence 1, each low byte first, then 0x01020304 low byte first.
    const std::array<std::uint8_t, 12> head = {8, 0, packet[2], packet[3], 0xEF, 0xBE, 1, 0, 4, 3, 2, 1};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), packet.begin()));
    // Every byte after the twelve header bytes is filler of 0x45.
    EXPECT_TRUE(std::all_of(packet.begin() + 12, packet.end(), [](std::uint8_t b) { return b == 0x45; }));
    EXPECT_EQ(InternetChecksum(packet), 0) << "a packet carrying its own checksum sums to zero";
}

// Stands in for the ICMP socket; the link's UDP socket goes to the real system.
class FakeIcmp : public SocketCalls {
  public:
    // Each value picks one way for the ICMP socket to fail or answer. SendTo turns it into a queue
    // of packets for ReceiveFrom to hand out.
    enum Behaviour {
        Refused,
        NoSocket,
        NoTimeout,
        SendFails,
        ReceiveFails,
        Silent,
        Stranger,    // only another program's replies (another identifier)
        OtherSource, // only replies from another address
        OtherTest,   // only replies to another test of this program (another sequence)
        CrowdThenAnswer, // all of those and another program's request, then the answer
        Answers,
        DatagramAnswers
    };
    explicit FakeIcmp(Behaviour b) : m_behaviour(b) {}

    // Only ICMP sockets are faked; any other protocol, such as the link's UDP socket, is opened
    // for real.
    int Socket(int domain, int type, int protocol) override {
        if (protocol != IPPROTO_ICMP) {
            return SystemSocketCalls().Socket(domain, type, protocol);
        }
        // Masking the low bits strips flags such as SOCK_CLOEXEC from the type. Every behaviour
        // but DatagramAnswers refuses a datagram ICMP socket with EACCES, so the other behaviours
        // act only on a raw socket. Refused refuses raw sockets too, with EPERM.
        const bool datagram = (type & 0xF) == SOCK_DGRAM;
        if (m_behaviour == Refused || (datagram && m_behaviour != DatagramAnswers)) {
            errno = datagram ? EACCES : EPERM;
            return -1;
        }
        if (m_behaviour == NoSocket) {
            errno = EMFILE;
            return -1;
        }
        // m_open counts sockets handed out minus closes; the test expects zero after each ping.
        m_raw = !datagram;
        ++m_open;
        return kFd;
    }
    int SetOption(int fd, int level, int name, const void* value, socklen_t length) override {
        if (fd != kFd) {
            return SystemSocketCalls().SetOption(fd, level, name, value, length);
        }
        // Only NoTimeout fails here, imitating a refused receive time-out option.
        return m_behaviour == NoTimeout ? (errno = ENOPROTOOPT, -1) : 0;
    }
    int Connect(int fd, const sockaddr* address, socklen_t length) override {
        return SystemSocketCalls().Connect(fd, address, length);
    }
    ssize_t SendTo(int fd, const void* bytes, std::size_t n, const sockaddr* to, socklen_t length) override {
        if (fd != kFd) {
            return SystemSocketCalls().SendTo(fd, bytes, n, to, length);
        }
        ++m_sent;
        if (m_behaviour == SendFails) {
            errno = ENETUNREACH;
            return -1;
        }
        // The request and target are kept so that each reply can be forged from them.
        m_request.assign(static_cast<const std::uint8_t*>(bytes),
                         static_cast<const std::uint8_t*>(bytes) + n);
        std::memcpy(&m_target, to, sizeof m_target);
        // What arrives after this request, in order; then nothing until the time-out.
        m_pending.clear();
        if (m_raw) {
            m_pending.push_back(OwnRequest); // a raw socket on loopback reads its own request first
        }
        switch (m_behaviour) {
        case Stranger: m_pending.push_back(OtherIdentifier); break;
        case OtherSource: m_pending.push_back(FromElsewhere); break;
        case OtherTest: m_pending.push_back(OtherSequence); break;
        case CrowdThenAnswer:
            m_pending.insert(m_pending.end(),
                             {OtherIdentifier, FromElsewhere, OtherSequence, OthersRequest, Reply});
            break;
        case Answers:
        case DatagramAnswers: m_pending.push_back(Reply); break;
        default: break;
        }
        return static_cast<ssize_t>(n);
    }
    ssize_t Receive(int fd, void* bytes, std::size_t n) override { return SystemSocketCalls().Receive(fd, bytes, n); }
    ssize_t ReceiveFrom(int fd, void* bytes, std::size_t n, sockaddr_in& from) override {
        if (fd != kFd) {
            return SystemSocketCalls().ReceiveFrom(fd, bytes, n, from);
        }
        if (m_behaviour == ReceiveFails) {
            errno = ECONNREFUSED;
            return -1;
        }
        // An empty queue imitates the receive time-out: it sleeps the scaled ping time-out, then
        // fails with EAGAIN. So a Silent ping at scale 1.0 spends one pause per attempt.
        if (m_pending.empty()) {
            std::this_thread::sleep_for(TheModel().timing.Scaled(timing::kPingTimeout)); // the socket's time-out
            errno = EAGAIN;
            return -1;
        }
        const Packet kind = m_pending.front();
        m_pending.erase(m_pending.begin());
        std::vector<std::uint8_t> packet;
        // A raw socket delivers the IP header too. It is 20 bytes whose first byte, 0x45, means
        // version 4 with a five-word header.
        if (m_raw) {
            packet.assign(20, 0);
            packet[0] = 0x45; // IPv4, five-word header
        }
        packet.insert(packet.end(), m_request.begin(), m_request.end());
        std::uint8_t* icmp = packet.data() + (m_raw ? 20 : 0);
        // The packet is the request itself with edits: type 8 for the two request kinds, 0 for
        // every reply kind.
        icmp[0] = kind == OwnRequest || kind == OthersRequest ? 8 : 0;
        if (kind == OtherIdentifier || kind == OthersRequest) {
            // Changes the identifier's low byte, so the packet carries another program's
            // identifier.
            icmp[4] ^= 0xFF;
        }
        if (kind == OtherSequence) {
            // Changes the sequence number, so the packet answers some other attempt.
            icmp[6] ^= 0x10;
        }
        from = m_target;
        if (kind == FromElsewhere) {
            from.sin_addr.s_addr ^= htonl(1);
        }
        // A buffer shorter than the packet gets only its first n bytes.
        const std::size_t size = std::min(n, packet.size());
        std::memcpy(bytes, packet.data(), size);
        return static_cast<ssize_t>(size);
    }
    int Close(int fd) override {
        if (fd != kFd) {
            return SystemSocketCalls().Close(fd);
        }
        --m_open;
        return 0;
    }

    int OpenIcmpSockets() const { return m_open; }
    int Sent() const { return m_sent; }

  private:
    enum Packet { OwnRequest, OthersRequest, OtherIdentifier, FromElsewhere, OtherSequence, Reply };
    // Calls on any other descriptor go to the real system.
    static constexpr int kFd = 100000; // never a real descriptor
    Behaviour m_behaviour;
    bool m_raw = false;
    int m_open = 0;
    int m_sent = 0;
    std::vector<std::uint8_t> m_request;
    sockaddr_in m_target{};
    std::vector<Packet> m_pending;
};

// Each behaviour must give its result code within its time window. Every exit must also close the
// ICMP socket and send at most two requests.
TEST(NetPing, CodesThroughTheSocketSeam) {
    TheModel().timing.Set(1.0); // the real pauses: the no-answer paths are timed
    struct Case {
        const char* name;
        FakeIcmp::Behaviour behaviour;
        int code;
        double minSeconds, maxSeconds;
    };
    // Foreign packets never end an attempt early: each attempt waits its 100 ms for the answer.
    const Case cases[] = {
        {"refused for lack of rights", FakeIcmp::Refused, PING_REFUSED, 0, 0.05},
        {"no socket for another reason", FakeIcmp::NoSocket, PING_NO_SOCKET, 0, 0.05},
        {"time-out option refused", FakeIcmp::NoTimeout, PING_NO_TIMEOUT, 0, 0.05},
        {"send error", FakeIcmp::SendFails, PING_SEND_FAILED, 0, 0.05},
        {"receive error", FakeIcmp::ReceiveFails, PING_RECEIVE_FAILED, 0, 0.05},
        {"no answer: two receive time-outs", FakeIcmp::Silent, PING_NO_REPLY, 0.19, 0.5},
        {"only other programs' replies", FakeIcmp::Stranger, PING_NO_REPLY, 0.19, 0.5},
        {"only replies from another address", FakeIcmp::OtherSource, PING_NO_REPLY, 0.19, 0.5},
        {"only replies to another test", FakeIcmp::OtherTest, PING_NO_REPLY, 0.19, 0.5},
        {"the answer after a crowd of foreign packets", FakeIcmp::CrowdThenAnswer, 0, 0, 0.05},
        {"raw socket answer after its own request", FakeIcmp::Answers, 0, 0, 0.05},
        {"ICMP datagram socket answer", FakeIcmp::DatagramAnswers, 0, 0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIcmp icmp(c.behaviour);
        CNetPort port(test::CurrentSession(), icmp);
        const auto start = std::chrono::steady_clock::now();
        const int result = port.Ping("127.0.0.1");
        const double took = Seconds(start);
        // Zero in the table marks success, for which Ping returns a non-negative value rather than
        // a code.
        if (c.code == 0) {
            EXPECT_GE(result, 0);
        } else {
            EXPECT_EQ(result, c.code);
        }
        EXPECT_GE(took, c.minSeconds);
        EXPECT_LE(took, c.maxSeconds);
        EXPECT_EQ(icmp.OpenIcmpSockets(), 0) << "the socket is closed on every exit";
        EXPECT_LE(icmp.Sent(), 2);
    }
    // With the one-argument constructor, an address that does not parse yields PING_SEND_FAILED.
    EXPECT_EQ(CNetPort(test::CurrentSession()).Ping("not.an.address"), PING_SEND_FAILED);
}

// Several checks at once, each to its own loopback address, as parallel CLIs run them: with a raw
// socket every check sees every other's requests and replies, and none may take another's answer
// or give up on seeing one.
TEST(NetPing, ConcurrentChecksOfDifferentAddressesAllAnswer) {
    TheModel().timing.Set(1.0);
    // Probes once first; a machine refusing ICMP sockets skips the test instead of failing it.
    if (CNetPort(test::CurrentSession()).Ping("127.0.0.1") == PING_REFUSED) {
        GTEST_SKIP() << "this machine refuses ICMP sockets to this user";
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 15;
    // One atomic counter per thread; each counts replies to its own address and must reach
    // kRounds.
    std::array<std::atomic<int>, kThreads> answered{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &answered] {
            CNetPort port{test::CurrentSession()};
            // Thread t pings 127.0.0.(t+1), so the four checks target four different loopback
            // addresses.
            const std::string address = "127.0.0." + std::to_string(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                answered[static_cast<std::size_t>(t)] += port.Ping(address) >= 0 ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(answered[static_cast<std::size_t>(t)].load(), kRounds) << "127.0.0." << t + 1;
    }
}

TEST(NetPing, LoopbackAnswersWhereEchoRequestsAreAllowed) {
    CNetPort port{test::CurrentSession()};
    const int result = port.Ping("127.0.0.1");
    // Only a refusal skips; any other failure code fails the test.
    if (result == PING_REFUSED) {
        GTEST_SKIP() << "this machine refuses ICMP sockets to this user";
    }
    EXPECT_GE(result, 0);
}

class NetLink : public ::testing::Test {
  protected:
    static constexpr double kScale = 0.1; // 100 ms receive time-out
    // Each test gets a fresh network session wired to m_hooks. TearDown drops it and resets the
    // link settings.
    void SetUp() override { test::PrepareLink(TRANSPORT_NET, m_hooks, kScale); }
    void TearDown() override { test::ReleaseLink(); }

    // A port connected to the server (echo test on loopback, skipped where refused).
    void Connect(CNetPort& port, const UdpTestServer& server) {
        // The server listens on a port the system chose, so the link must be pointed at it before
        // Open.
        ASSERT_TRUE(TheModel().link.SetDevicePort(server.Port()));
        ASSERT_TRUE(port.Open());
        ASSERT_TRUE(port.Start());
    }
    // Counts the MSG_TRANSPORT_FAILED posts seen by the fixture's hooks.
    std::size_t Failures() const { return m_hooks.Messages(MSG_TRANSPORT_FAILED).size(); }

    RecordingHooks m_hooks;
};

TEST_F(NetLink, OpenFailsWithoutEchoReplyAndGoesOnWhenTheTestCannotRun) {
    TheModel().timing.Set(1.0);
    // This server never answers, so only the ICMP side decides these cases.
    UdpTestServer server([](auto) { return std::vector<std::uint8_t>{}; });
    ASSERT_TRUE(TheModel().link.SetDevicePort(server.Port()));
    // Taken after the server has opened its socket, so the final comparison covers only what the
    // ports open and close.
    const int descriptors = test::OpenDescriptorCount();
    {
        FakeIcmp silent(FakeIcmp::Silent);
        CNetPort port(test::CurrentSession(), silent);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(port.Open());
        const double took = Seconds(start);
        // At scale 1.0, Silent spends two 100 ms receive time-outs before Open gives up.
        EXPECT_GE(took, 0.2);
        EXPECT_LE(took, 0.7);
        EXPECT_FALSE(port.IsOpen());
    }
    {
        FakeIcmp refused(FakeIcmp::Refused);
        CNetPort port(test::CurrentSession(), refused);
        EXPECT_TRUE(port.Open()) << "a user without ICMP rights still connects";
        EXPECT_TRUE(port.IsOpen());
        port.Close();
        EXPECT_FALSE(port.IsOpen()) << "an opened, never started socket is released too";
    }
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
}

// With nothing queued, the link keeps polling the meters with frame types 12 and 24 in turn.
TEST_F(NetLink, IdleLinkKeepsPollingTheMeters) {
    AckDevice device;
    UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
    CNetPort port{test::CurrentSession()};
    Connect(port, server);
    EXPECT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 8; }, 5s));
    port.Close();
    const std::vector<int> types = test::FrameTypes(device);
    ASSERT_GE(types.size(), 8u);
    EXPECT_TRUE(test::PollsAlternate(types)) << ::testing::PrintToString(types);
    // adjacent_find must find no equal neighbours, meaning no frame was sent twice.
    EXPECT_EQ(std::adjacent_find(types.begin(), types.end()), types.end()) << "no exchange needed a retry";
    for (const auto& datagram : server.Datagrams()) {
        // Every datagram is padded to the full datagram size, even for short frames.
        EXPECT_EQ(datagram.size(), static_cast<std::size_t>(kDatagramBytes));
    }
    EXPECT_EQ(Failures(), 0u);
}

// The retry budget of one exchange (the emulator's own faults run end to end elsewhere).
TEST_F(NetLink, RetryBudget) {
    struct Case {
        const char* name;
        AckDevice::Faults faults;
        int sendsOfOneFrame; // longest run of one frame on the wire
        bool failure;
    };
    // Traced for the first case: frames 3, 4 and 5 go unanswered, so the third exchange's frame is
    // resent until its fourth send, frame 6, is answered. That gives a longest run of 4. With
    // runLength 4, frames 3 to 6 all go unanswered, the fourth send is the last try, and the link
    // reports failure.
    const Case cases[] = {
        {"three failed tries, then an answer", {.runFrom = 3, .runLength = 3}, 4, false},
        {"three refused replies, then a good one",
         {.runFrom = 3, .runLength = 3, .runCorrupt = true},
         4,
         false},
        {"four failed tries", {.runFrom = 3, .runLength = 4}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHooks hooks;
        // Each case builds its own session with local hooks, replacing the fixture's session.
        test::PrepareLink(TRANSPORT_NET, hooks, kScale);
        auto failures = [&] { return hooks.Messages(MSG_TRANSPORT_FAILED).size(); };
        AckDevice device(c.faults);
        UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
        CNetPort port{test::CurrentSession()};
        Connect(port, server);
        if (c.failure) {
            ASSERT_TRUE(test::WaitUntil([&] { return failures() > 0; }, 10s));
            const int seen = device.FrameCount();
            // After the failure, no further frame may arrive during three scaled socket time-outs.
            std::this_thread::sleep_for(TheModel().timing.Scaled(3 * timing::kNetSocketTimeout));
            EXPECT_EQ(device.FrameCount(), seen) << "the failed link idles";
        } else {
            // Fourteen frames carry the exchange well past the faulted run.
            EXPECT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 14; }, 10s));
        }
        port.Close();

        const std::vector<int> types = test::FrameTypes(device);
        EXPECT_TRUE(test::PollsAlternate(types)) << "each exchange completes before the next";
        int longest = 0;
        // run is the length of the current streak of equal types and longest the largest streak
        // seen; {12, 24, 24, 24, 24, 12} gives 4.
        for (std::size_t i = 0, run = 0; i < types.size(); ++i) {
            run = i > 0 && types[i] == types[i - 1] ? run + 1 : 1;
            longest = std::max(longest, static_cast<int>(run));
        }
        EXPECT_EQ(longest, c.sendsOfOneFrame);
        const auto failed = hooks.Messages(MSG_TRANSPORT_FAILED);
        // The model gets a null hook pointer before hooks goes out of scope at the end of this
        // iteration.
        TheModel().SetHooks(nullptr);
        ASSERT_EQ(failed.size(), c.failure ? 1u : 0u);
        if (c.failure) {
            EXPECT_EQ(failed[0].wParam, TRANSPORT_NET);
            EXPECT_EQ(failed[0].lParam, 0) << "a meter poll carries no rescan flag";
        }
    }
}

TEST_F(NetLink, SilentDeviceReportsTheIdentifyFramesRescanFlag) {
    // silentAfter 0 leaves every frame unanswered.
    AckDevice device({.silentAfter = 0});
    UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
    {
        // The command is queued under the image lock before the port starts, so the first exchange
        // sends frames of type 127.
        ImageLockGuard lock(ImageLock());
        ASSERT_TRUE(TheProtocol().QueueCommand(127, 0));
    }
    CNetPort port{test::CurrentSession()};
    Connect(port, server);
    ASSERT_TRUE(test::WaitUntil([&] { return Failures() > 0; }, 10s));
    port.Close();
    const auto failed = m_hooks.Messages(MSG_TRANSPORT_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].wParam, TRANSPORT_NET);
    // 1 is the rescan flag this exchange reports, unlike the 0 of a meter poll.
    EXPECT_EQ(failed[0].lParam, 1);
    EXPECT_EQ(test::FrameTypes(device), std::vector<int>(4, 127)) << "tried four times, nothing else sent";
}

TEST_F(NetLink, A257ByteFrameGoesAsTwoDatagrams) {
    AckDevice device;
    UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
    std::vector<std::uint8_t> expected;
    {
        ImageLockGuard lock(ImageLock());
        auto data = std::make_unique<CSendData>();
        FrameRecord& r = data->Record();
        // 253 bytes after the header make a 257-byte frame, one byte more than a single datagram
        // holds.
        r.SetCount(253);
        r.frame[4] = 200; // answered by an acknowledgement of its own type
        for (int i = 5; i < 256; ++i) {
            r.frame[i] = static_cast<std::uint8_t>(i);
        }
        BuildChecksum(r);
        // Captured after BuildChecksum, so the last byte holds the computed checksum.
        expected.assign(r.frame, r.frame + 257);
        TheProtocol().Queue().Add(std::move(data));
    }
    CNetPort port{test::CurrentSession()};
    Connect(port, server);
    ASSERT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 2; }, 5s));
    port.Close();
    const auto datagrams = server.Datagrams();
    ASSERT_GE(datagrams.size(), 2u);
    ASSERT_EQ(datagrams[0].size(), 256u);
    ASSERT_EQ(datagrams[1].size(), 256u);
    EXPECT_TRUE(std::equal(datagrams[0].begin(), datagrams[0].end(), expected.begin()));
    // The second datagram carries only the frame's last byte, the checksum, followed by zero
    // padding.
    EXPECT_EQ(datagrams[1][0], expected[256]);
    EXPECT_TRUE(
        std::all_of(datagrams[1].begin() + 1, datagrams[1].end(), [](std::uint8_t b) { return b == 0; }));
    // AckDevice joins the two datagrams into one frame and skips the padding while hunting for the
    // next header.
    EXPECT_EQ(device.Frames().at(0), expected);
    EXPECT_EQ(Failures(), 0u);
}

TEST_F(NetLink, CloseWhileReceivingReturnsWithinAboutOneReceiveTimeout) {
    // Real timing, so the 1000 ms receive time-out applies.
    TheModel().timing.Set(1.0);
    // No frame is answered, so the link stays in its receive step.
    AckDevice device({.silentAfter = 0});
    UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
    CNetPort port{test::CurrentSession()};
    Connect(port, server);
    ASSERT_TRUE(test::WaitUntil([&] { return device.FrameCount() >= 1; }, 5s));
    std::this_thread::sleep_for(400ms); // past the 100 ms datagram pause and the 60 ms cycle: receiving
    const auto start = std::chrono::steady_clock::now();
    port.Close();
    const double took = Seconds(start);
    EXPECT_FALSE(port.IsRunning());
    EXPECT_GE(took, 0.4) << "the receive step runs to its end first";
    // At most the rest of one 1000 ms receive, then four 50 ms event resets.
    EXPECT_LE(took, 1.0 + 0.2 + 0.3);
}

TEST_F(NetLink, TwentyStartCloseCyclesLeakNothing) {
    AckDevice device;
    UdpTestServer server([&](auto bytes) { return device.Receive(bytes); });
    // The device port is set once; the helper then repeats open, start and close against this
    // device.
    ASSERT_TRUE(TheModel().link.SetDevicePort(server.Port()));
    CNetPort port{test::CurrentSession()};
    test::ExpectStartCloseCyclesLeakNothing(port, [&] { return port.Open(); }, device);
    EXPECT_EQ(Failures(), 0u);
}

} // namespace
} // namespace kel
