// The engine's UDP server: datagrams in, collected per sender; the reply out in datagrams of at most 256
// bytes.
#include "emulator/UdpServer.h"

#include "model/Timing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace kel {

bool IsLoopbackAddress(const std::string& address) {
    // inet_pton parses only numeric addresses, so the name localhost is matched by itself.
    if (address == "localhost") {
        return true;
    }
    in_addr a{};
    return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

UdpServer::UdpServer(DeviceEngine& engine, ServerOptions options)
    : m_engine(engine), m_options(options), m_timing(options.timingScale), m_loop(options.timingScale) {}

UdpServer::~UdpServer() {
    Stop();
}

bool UdpServer::Start(const std::string& address, int port, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        Stop();
        return false;
    };
    if (m_loop.Running()) {
        return fail("already serving");
    }
    if (!IsLoopbackAddress(address)) {
        return fail("only loopback addresses are served: " + address);
    }
    // Port 0 is allowed; the system then picks a port, which getsockname reads back below.
    if (port < 0 || port > 65535) {
        return fail("bad port " + std::to_string(port));
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    // localhost is translated to its numeric form because inet_pton cannot parse names.
    inet_pton(AF_INET, address == "localhost" ? "127.0.0.1" : address.c_str(), &sa.sin_addr);
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return fail(std::string("socket: ") + std::strerror(errno));
    }
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        return fail("bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
    }
    socklen_t len = sizeof sa;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
    // m_port holds the bound port, which is the system's choice when port was 0.
    m_port = ntohs(sa.sin_port);
    std::string why;
    // UDP needs no hangup handler. A quiet gap with no datagrams drops every half-received frame
    // at once.
    if (!m_loop.Start(m_fd, {[this] { OnReadable(); }, [this] { DropQuietPeers(true); }, nullptr}, &why)) {
        return fail(why);
    }
    return true;
}

void UdpServer::Stop() {
    m_loop.Stop();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    std::lock_guard lock(m_peersMutex);
    m_peers.clear();
}

std::size_t UdpServer::PartialSenders() const {
    std::lock_guard lock(m_peersMutex);
    return m_peers.size();
}

void UdpServer::OnReadable() {
    // 65536 bytes holds the largest possible UDP datagram. Being thread_local static, the buffer
    // lives outside the stack, one per calling thread.
    static thread_local std::array<std::uint8_t, 65536> buffer;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0) {
        return;
    }
    const std::uint64_t key = (std::uint64_t{ntohl(from.sin_addr.s_addr)} << 16) | ntohs(from.sin_port);
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(m_peersMutex);
        // A sender that has not been seen before gets a fresh, empty collector here.
        Peer& peer = m_peers[key];
        // The lock is held across Receive, so DropQuietPeers or Stop cannot erase this collector
        // while the engine uses it.
        reply = m_engine.Receive(peer.collector,
                                 std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        peer.last = std::chrono::steady_clock::now();
        if (!peer.collector.HasPartialFrame()) {
            m_peers.erase(key); // only senders in the middle of a frame are kept
        }
    }
    // This runs after the lock is released, because DropQuietPeers takes the same mutex and a
    // std::mutex cannot be locked twice by one thread.
    DropQuietPeers(false);
    // Without splitting, a reply goes out in datagrams of at most kReplyDatagramMax bytes, each
    // sent to the sender's address.
    const std::size_t piece = m_options.splitReplies ? kSplitPieceBytes : kReplyDatagramMax;
    ForEachPiece(reply, piece, [&](std::span<const std::uint8_t> bytes) {
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    });
}

void UdpServer::DropQuietPeers(bool all) {
    std::lock_guard lock(m_peersMutex);
    const auto now = std::chrono::steady_clock::now();
    const auto gap = m_timing.Scaled(timing::kSimQuietGap);
    // With all set, every collector goes; otherwise only senders heard from longer than one scaled
    // quiet gap ago.
    std::erase_if(m_peers, [&](const auto& entry) { return all || now - entry.second.last > gap; });
    // Above kMaxPartialSenders, the sender heard from least recently is evicted, found by a linear
    // scan, until the count fits.
    while (m_peers.size() > kMaxPartialSenders) {
        auto oldest = m_peers.begin();
        for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
            if (it->second.last < oldest->second.last) {
                oldest = it;
            }
        }
        m_peers.erase(oldest);
    }
}

} // namespace kel
