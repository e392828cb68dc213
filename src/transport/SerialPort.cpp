// The serial link's port set-up and its exchange thread, on a non-blocking termios descriptor.
#include "transport/SerialPort.h"

#include "model/AppHooks.h"
#include "model/Messages.h"
#include "model/Model.h"
#include "model/Timing.h"
#include "protocol/Protocol.h"
#include "protocol/Session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace kel {

namespace {

constexpr int kMaxEmptyPolls = 5;     // the sixth empty poll of one exchange counts as a failure
constexpr int kMaxSilentFailures = 2; // the third silent wait is reported
constexpr int kMaxReadFailures = 1;   // the second read error or refused reply is reported
constexpr const char* kErrorFormat = "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n";
constexpr const char* kErrorCaption = "Application Error";

// Errors that mean the port or the device behind it is gone.
bool IsDeviceGone(int error) {
    // Only these errors end a read as a failure. Any other read error, such as EAGAIN on this
    // non-blocking descriptor, is treated as no data yet.
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EACCES;
}

// A deadline already passed gives a negative span, which is clamped to zero so ppoll gets a valid
// limit. For example, 1.5 s becomes {1, 500000000}.
timespec ToTimespec(std::chrono::nanoseconds d) {
    if (d.count() < 0) {
        d = std::chrono::nanoseconds(0);
    }
    return timespec{static_cast<time_t>(d.count() / 1000000000), static_cast<long>(d.count() % 1000000000)};
}

// Any count other than 5, 6 or 7 gives eight data bits.
tcflag_t DataBitsFlag(int bits) {
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// 'N', or any letter not listed here, means no parity. Mark and space use CMSPAR (sticky parity)
// on top of odd or even.
tcflag_t ParityFlags(char letter) {
    switch (letter) {
    case 'E':
    case 'e':
        return PARENB;
    case 'O':
    case 'o':
        return PARENB | PARODD;
    case 'M':
    case 'm':
        return PARENB | PARODD | CMSPAR;
    case 'S':
    case 's':
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

// The line speed constant of a baud rate; B0 (refused by the port set-up) for a rate termios lacks.
speed_t SpeedOf(int baud) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                                      {9600, B9600},     {19200, B19200},   {38400, B38400},
                                      {57600, B57600},   {115200, B115200}, {230400, B230400},
                                      {460800, B460800}, {921600, B921600}};
    for (const Rate& r : kRates) {
        if (r.baud == baud) {
            return r.speed;
        }
    }
    return B0;
}

// The record counters are bytes; for example, 300 saturates to 255 instead of wrapping.
std::uint8_t Saturated(int n) {
    return static_cast<std::uint8_t>(std::min(n, 255));
}

} // namespace

// Walks back over the trailing digits and then reads them. For "/dev/ttyUSB12" the digits start at
// '1' and the result is 12; "ttyS" gives 0.
int PortNumberOf(const std::string& portName) {
    std::size_t start = portName.size();
    while (start > 0 && portName[start - 1] >= '0' && portName[start - 1] <= '9') {
        --start;
    }
    // Nine digits at most: the number only labels the error box.
    const std::size_t first = std::max(start, portName.size() >= 9 ? portName.size() - 9 : std::size_t{0});
    int number = 0;
    for (std::size_t i = first; i < portName.size(); ++i) {
        number = number * 10 + (portName[i] - '0');
    }
    return number;
}

std::string SerialErrorText(const std::string& operation, int error, int portNumber) {
    char reason[256];
    // The result is used as a char pointer, as with the GNU strerror_r, so the text may not be in
    // reason itself.
    const char* text = ::strerror_r(error, reason, sizeof reason);
    char box[kSerialErrorTextMax + 1];
    // snprintf cuts the text to the box size, 199 characters plus the terminator.
    std::snprintf(box, sizeof box, kErrorFormat, operation.c_str(), text, portNumber);
    return box;
}

CSerialPort::CSerialPort(Session& session) : m_session(session), m_quitPauses(session.model.timing) {}

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Open(const std::string& path, int baud, char parity, int dataBits, int stopBits,
                       int eventMask, int bufferSize) {
    // Reopening first releases any previous thread, eventfd and descriptor.
    Close();
    m_bufferSize = bufferSize > 0 ? bufferSize : kSerialBufferSize;
    m_readBuffer.assign(static_cast<std::size_t>(m_bufferSize), 0);
    m_eventMask = eventMask;
    m_events.ResetAll();
    // The eventfd exists before the port so Signal can always wake the ppoll in Wait. Being
    // non-blocking, draining it never stalls.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        return false;
    }

    std::lock_guard port(m_portLock);
    // Taken before the open so that every error box below carries the port's number.
    m_portNumber = PortNumberOf(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    // Absent, not a device, or held by another program: silently not this port.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(m_wakeFd);
        m_wakeFd = -1;
        return false;
    }
    ::ioctl(fd, TIOCEXCL); // keeps other programs from opening the port while we hold it
    m_fd = fd;

    termios line{};
    // A refused query only shows the box: the port stays open and Open still returns true.
    if (::tcgetattr(fd, &line) != 0) {
        ShowError("GetCommState()", errno);
    } else {
        ::cfmakeraw(&line);
        // cfmakeraw turns off line editing and echo. The size, parity, stop-bit and hardware-flow
        // bits are then cleared so only the requested ones are set.
        line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        line.c_cflag |= CLOCAL | CREAD | DataBitsFlag(dataBits) | ParityFlags(parity);
        // Stop-bits code 0 leaves CSTOPB clear, which means one stop bit.
        if (stopBits == 1 || stopBits == 2) {
            line.c_cflag |= CSTOPB; // one and a half stop bits do not exist here: two
        }
        line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        // With O_NONBLOCK and both values zero, read returns at once with whatever has arrived.
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
        const speed_t speed = SpeedOf(baud);
        // An unsupported rate shows the box and leaves the line settings unapplied.
        if (speed == B0) {
            ShowError("SetCommState()", EINVAL);
        } else if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0 ||
                   ::tcsetattr(fd, TCSANOW, &line) != 0) {
            ShowError("SetCommState()", errno);
        }
        int rts = TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &rts); // a pseudo-terminal has no modem lines: no error for that
    }
    // Drops stale bytes in both directions before the first exchange.
    Purge();
    return true;
}

bool CSerialPort::Start() {
    if (m_fd < 0 || m_thread.joinable()) {
        return false;
    }
    // The flags are cleared before the thread exists, so it cannot see a stop or failure left over
    // from an earlier run.
    m_stopRequested = 0;
    m_failed = false;
    m_quitPauses.Clear();
    m_alive = 1;
    try {
        m_thread = std::thread(&CSerialPort::Run, this);
    } catch (const std::system_error&) {
        m_alive = 0;
        return false;
    }
    // With SEND cleared and PREPARE set, the first cycle prepares a frame, and the send follows
    // from the PREPARE handler.
    m_events.Reset(EV_SEND);
    Signal(EV_PREPARE);
    return true;
}

void CSerialPort::Close() {
    if (m_thread.joinable()) {
        // The pause stop is raised before EV_QUIT so a thread sleeping in a pause wakes too.
        // Joining before the descriptors are closed keeps the thread from using a closed one.
        m_quitPauses.Request();
        Signal(EV_QUIT);
        m_thread.join();
    }
    m_events.ResetAll();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    m_stopRequested = 0;
    m_alive = 0;
    m_failed = false;
    m_quitPauses.Clear();
}

void CSerialPort::Signal(Event e) {
    // The flag is set first and the eventfd written second. A ppoll woken by the write then finds
    // the event, and a failed write is harmless because the flag is already set.
    m_events.Set(e);
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

// Returns an event index (0 to 2), WAKE_PORT (3), WAKE_PORT_GONE (4) or WAKE_TIMEOUT (-1). The
// wake values lie outside the event range, so Run's switch can tell them apart. The deadline is
// fixed once, so eventfd wake-ups do not lengthen the wait.
int CSerialPort::Wait(int baseMs) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + m_session.model.timing.Scaled(baseMs);
    for (;;) {
        // The events come first, in their order; the port only while none is set.
        const int event = m_events.WaitAny(std::chrono::microseconds(0));
        if (event >= 0) {
            return event;
        }
        const auto remaining = deadline - clock::now();
        if (remaining <= clock::duration::zero()) {
            return WAKE_TIMEOUT;
        }
        pollfd watched[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const timespec limit = ToTimespec(remaining);
        const int ready = ::ppoll(watched, 2, &limit, nullptr);
        // An interrupted ppoll loops back, checks the events again and waits only for the time
        // left.
        if (ready < 0 && errno != EINTR) {
            return WAKE_TIMEOUT;
        }
        // The eventfd counter is drained and the loop repeats so the event set is read before the
        // port.
        if (watched[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
            continue;
        }
        // A hang-up or error on the port takes precedence over any data it also reports.
        if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return WAKE_PORT_GONE;
        }
        if (watched[0].revents & POLLIN) {
            return WAKE_PORT;
        }
    }
}

void CSerialPort::Run() {
    {
        std::lock_guard port(m_portLock);
        Purge();
    }
    for (;;) {
        m_alive = 1;
        if (m_stopRequested) {
            break;
        }
        // The wait length depends on the TX record: the idle wait when no reply is pending,
        // otherwise the short-pause wait or the reply wait.
        int waitMs = timing::kSerialWaitIdle;
        {
            ImageLockGuard lock(m_session.ImageLock());
            const FrameRecord& tx = m_session.protocol.Frames().serialTx;
            if (tx.replyPending) {
                waitMs = tx.shortPause ? timing::kSerialWaitShortPause : timing::kSerialWaitReply;
            }
        }
        const int wake = Wait(waitMs);
        if (wake == EV_QUIT) {
            break;
        }
        // ImageLock only while the queue, the shadow or the records are touched; the port's writes,
        // reads and waits and the pauses run without it, so the window never waits for the link.
        switch (wake) {
        case EV_SEND:
            WriteStep();
            break;
        case EV_PREPARE: {
            ImageLockGuard lock(m_session.ImageLock());
            m_session.protocol.PrepareNextFrame(m_session.protocol.Frames().serialTx);
            // PREPARE is cleared and SEND set, so the next cycle's Wait returns EV_SEND at once,
            // because events are checked before the port.
            m_events.Reset(EV_PREPARE);
            Signal(EV_SEND);
            break;
        }
        case WAKE_PORT:
            ReceiveStep();
            break;
        case WAKE_PORT_GONE:
            ReportFailure();
            break;
        // The queued-byte count is discarded here. ReceiveStep then counts an empty poll, so
        // repeated silent time-outs lead to a resend and finally to a failure report.
        default: // time-out
        {
            std::lock_guard port(m_portLock);
            BytesWaiting();
        }
            ReceiveStep();
            break;
        }
        // Runs after every cycle; Close cuts it short through m_quitPauses.
        m_quitPauses.Pause(timing::kSerialLoopSleep);
    }
    m_alive = 0;
}

void CSerialPort::WriteStep() {
    using clock = std::chrono::steady_clock;
    FrameRecord& tx = m_session.protocol.Frames().serialTx;
    std::lock_guard port(m_portLock);
    m_events.Reset(EV_SEND);
    Purge(); // drops what arrived after the last reply was accepted

    const std::uint8_t* next = tx.frame;
    // Clamping to 0..kFrameBytes keeps a bad length from reading past the frame buffer.
    auto left = static_cast<std::size_t>(std::clamp(tx.Length(), 0, kFrameBytes));
    const auto deadline = clock::now() + m_session.model.timing.Scaled(timing::kSerialWriteWait);
    while (left > 0) {
        const ssize_t n = ::write(m_fd, next, left);
        if (n > 0) {
            next += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full driver buffer waits for POLLOUT until the write deadline. When the deadline
        // passes, the box is shown and the loop ends, and the reply is still marked pending.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto remaining = deadline - clock::now();
            if (remaining <= clock::duration::zero()) {
                ShowError("GetOverlappedResults() in WriteFile()", ETIMEDOUT);
                break;
            }
            pollfd out{m_fd, POLLOUT, 0};
            const timespec limit = ToTimespec(remaining);
            ::ppoll(&out, 1, &limit, nullptr);
            continue;
        }
        // Unlike the time-out, this returns before the records are marked as awaiting a reply.
        ReportFailure(); // the port refused the write: gone or broken
        return;
    }
    // The written frame stays in the driver; a purge here could cut it off or discard a fast reply.
    {
        ImageLockGuard lock(m_session.ImageLock());
        // Both records are marked, which makes Run use the reply wait for the next cycle.
        tx.replyPending = 1;
        m_session.protocol.Frames().serialRx.replyPending = 1;
    }
    if (tx.shortPause) {
        m_quitPauses.Pause(timing::kSerialShortPause);
    }
    if (tx.longPause) {
        m_quitPauses.Pause(timing::kSerialLongPause);
    }
}

// Loops until a reply is accepted, a resend or failure is triggered, EV_QUIT is set, or the
// queued-byte query fails.
void CSerialPort::ReceiveStep() {
    FrameRecord& rx = m_session.protocol.Frames().serialRx;
    // A read error or a refused reply: resend once, report the second time. Called with ImageLock held.
    auto readFailure = [&] {
        // failureCounter is shared with the silent-wait count below. From 0 it becomes 1, the
        // records are reset and the frame is sent again; from 1 it becomes 2, which is over the
        // limit and is reported.
        const int failures = rx.failureCounter + 1;
        if (failures > kMaxReadFailures) {
            rx.failureCounter = Saturated(failures);
            ReportFailure();
            return;
        }
        m_session.protocol.ResetRecords(TRANSPORT_SERIAL, false);
        rx.failureCounter = Saturated(failures);
        Signal(EV_SEND);
    };

    for (;;) {
        if (m_events.IsSet(EV_QUIT)) {
            return;
        }
        int waiting = 0;
        {
            std::lock_guard port(m_portLock);
            waiting = BytesWaiting();
        }
        if (waiting < 0) {
            return;
        }
        if (waiting == 0) {
            bool retried = false;
            {
                ImageLockGuard lock(m_session.ImageLock());
                rx.emptyPolls = Saturated(rx.emptyPolls + 1);
                // The sixth empty poll in a row triggers this. With failureCounter at 0 or 1 the
                // frame is resent; at 2 the count would be 3, so the failure is reported and the
                // records are reset with true.
                if (rx.emptyPolls > kMaxEmptyPolls) {
                    const int failures = rx.failureCounter + 1;
                    if (failures > kMaxSilentFailures) {
                        ReportFailure();
                        m_session.protocol.ResetRecords(TRANSPORT_SERIAL, true);
                    } else {
                        m_session.protocol.ResetRecords(TRANSPORT_SERIAL, false);
                        rx.failureCounter = Saturated(failures);
                        Signal(EV_SEND); // the whole frame is written again
                    }
                    retried = true;
                }
            }
            if (retried) {
                return;
            }
            // After the sleep the read is tried anyway. A read with nothing there falls through as
            // zero bytes.
            m_quitPauses.Pause(timing::kSerialEmptyPollSleep);
        }

        ssize_t n = 0;
        int readError = 0;
        {
            std::lock_guard port(m_portLock);
            n = ::read(m_fd, m_readBuffer.data(), m_readBuffer.size());
            readError = n < 0 ? errno : 0;
        }
        if (n < 0) {
            if (IsDeviceGone(readError)) {
                ImageLockGuard lock(m_session.ImageLock());
                readFailure();
                return;
            }
            n = 0; // nothing there yet
        }
        // Only the bytes actually read go to the parser.
        int accepted = 0;
        {
            ImageLockGuard lock(m_session.ImageLock()); // applying a reply changes the model
            // Zero accepted with no error on the RX record means the reply is still partial, so
            // the loop reads again.
            accepted = n > 0 ? m_session.protocol.FeedBytes(TRANSPORT_SERIAL, m_readBuffer.data(),
                                                       static_cast<int>(n))
                             : 0;
            if (!accepted && rx.error) {
                readFailure();
                return;
            }
        }
        if (accepted) {
            std::lock_guard port(m_portLock);
            // The count is discarded. PREPARE queues the next frame, and the purge drops any bytes
            // left after the accepted reply.
            BytesWaiting();
            Signal(EV_PREPARE);
            Purge();
            return;
        }
    }
}

int CSerialPort::BytesWaiting() {
    int waiting = 0;
    // A failed query gives -1, which makes ReceiveStep return.
    return ::ioctl(m_fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

void CSerialPort::Purge() {
    ::tcflush(m_fd, TCIOFLUSH);
}

void CSerialPort::ReportFailure() {
    // Setting stop and failed before posting makes HasFailed true by the time the message is
    // handled. Run leaves at the top of its next cycle.
    m_stopRequested = 1;
    m_failed = true;
    ImageLockGuard lock(m_session.ImageLock());
    // The TX record's rescanOnFailure goes along with the message.
    m_session.Hooks().PostMessage(MSG_TRANSPORT_FAILED, TRANSPORT_SERIAL, m_session.protocol.Frames().serialTx.rescanOnFailure);
}

void CSerialPort::ShowError(const char* operation, int error) const {
    // Handed to the window's thread by the hooks; never waits for the user.
    m_session.Hooks().MessageBox(SerialErrorText(operation, error, m_portNumber), kErrorCaption, BoxIcon::Error);
}

} // namespace kel
