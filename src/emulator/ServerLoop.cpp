// The engine's servers' shared loop.
#include "emulator/ServerLoop.h"

#include "model/Timing.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kel {

int ScaledPollMs(const timing::Scale& scale, int baseMs) {
    // The scaled count is divided by 1000 into milliseconds. A result below 1 would make poll
    // return at once, so it is clamped to 1.
    const auto us = scale.Scaled(baseMs).count();
    return static_cast<int>(std::max<long long>(1, us / 1000));
}

ServerLoop::~ServerLoop() {
    Stop();
}

bool ServerLoop::Start(int fd, Handlers handlers, std::string* error) {
    // A loop runs at most one thread; it must be stopped before it can start again.
    if (m_thread.joinable()) {
        if (error != nullptr) {
            *error = "already serving";
        }
        return false;
    }
    // The pipe lets Stop wake a poll that is waiting. It is non-blocking, so the write in Stop
    // never waits.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error != nullptr) {
            *error = std::string("pipe: ") + std::strerror(errno);
        }
        return false;
    }
    m_fd = fd;
    m_handlers = std::move(handlers);
    // The flag is reset so that a loop stopped earlier can run again.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ServerLoop::Stop() {
    if (m_thread.joinable()) {
        // The flag is set before the wake byte, so the thread sees it as soon as poll returns.
        m_stop = true;
        const char b = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &b, 1);
        m_thread.join();
    }
    // The pipe is closed only after the join, so the thread never polls a closed descriptor.
    for (int* fd : {&m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void ServerLoop::Run() {
    while (!m_stop) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A return of 0 means the whole quiet gap passed with nothing on either descriptor.
        const int ready = ::poll(fds, 2, ScaledPollMs(m_timing, timing::kSimQuietGap));
        // On EINTR every revents stays 0, so the loop simply polls again.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready == 0) {
            m_handlers.quiet(); // nothing for a while: a half-received frame is dropped
            continue;
        }
        // The wake byte is never read; after it, the loop ends because the while condition sees
        // m_stop.
        if ((fds[0].revents & POLLIN) != 0) {
            m_handlers.readable();
        } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && m_handlers.hangup) {
            m_handlers.hangup();
        }
    }
}

} // namespace kel
