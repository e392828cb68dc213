// The bridge call layer: handles, the per-device background reader and its buffer, back-end choice.
#include "transport/usb/Ch9326.h"

#include "model/Timing.h"
#include "transport/usb/BridgeBackend.h"
#include "transport/usb/ByteRing.h"
#include "transport/usb/SimBridge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kel {

namespace bridge {

namespace {

// Each thread keeps its own copy, so a failure on one thread never changes the code another thread
// reads; a new thread starts at kErrorNone and only failing calls write it.
thread_local int t_lastError = kErrorNone;

// One open handle.
struct OpenDevice {
    // Destroyed with its OpenDevice, which happens only when the last shared_ptr goes, whether
    // that is the handle table's entry or a copy a running call got from Find.
    std::unique_ptr<BridgeDevice> device;
    // Attribute, rate, time-out and write calls take this; the reader thread never does, so
    // received bytes keep arriving while a write is in progress.
    std::mutex callMutex; // serialises the caller side of the device

    // Guards `received`: the reader pushes under it, and the wait, length, read and clear calls
    // take it before touching the buffer.
    std::mutex bufferMutex;
    std::condition_variable arrived; // bytes were added to `received`
    ByteRing<kReaderBufferBytes> received;

    // Keeps a start in CH9326InitThreadData and a stop in StopReader from acting on the thread
    // object at the same time.
    std::mutex readerMutex; // start and stop of the reader
    std::thread reader;
    // Read once per reader turn; StopReader raises it, wakes the reader, joins, then lowers it
    // again so the same handle can start a new reader.
    std::atomic<bool> stopReader{false};

    std::uint32_t writeTimeoutMs = 0;
    std::uint32_t readTimeoutMs = 0;

    ~OpenDevice();
};

// Unset leaves the choice to the environment variable, read at the next CH9326DllInt.
enum class Preference { Unset, Hid, Simulated };

// The layer's process-wide state, all behind `mutex`: the chosen back-end, the path list an
// enumeration walks, and the handle table.
struct Library {
    std::mutex mutex;
    Preference preference = Preference::Unset;
    // Says which kind `backend` is, so CH9326DllInt can tell whether the back-end it holds matches
    // the current choice.
    bool simulated = false;
    std::unique_ptr<BridgeBackend> backend;
    std::vector<std::string> listed; // the enumeration CH9326GetDevicePath walks
    // Values are shared so that a call which found a handle keeps its device alive even if
    // CH9326CloseDevice erases the entry meanwhile.
    std::map<int, std::shared_ptr<OpenDevice>> open;
    // Handles start at 1 and only grow, so -1, the open failure value, never names an open device.
    int nextHandle = 1;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// Hands out a shared copy under the library lock and releases the lock, so the device call that
// follows never blocks other handles' lookups; a miss sets kErrorInvalidHandle.
std::shared_ptr<OpenDevice> Find(int handle) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    auto it = lib.open.find(handle);
    if (it == lib.open.end()) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    return it->second;
}

// The poll time is read from TimingScale on every turn, so a SetTimingScale reaches a reader that
// is already running.
void ReaderLoop(OpenDevice& dev) {
    std::array<std::uint8_t, 4096> piece{};
    while (!dev.stopReader.load()) {
        const auto waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(TimingScale().Scaled(timing::kBridgeReadPoll));
        // Kept at 1 ms or more, so a scale that rounds the poll down to 0 ms still waits instead
        // of spinning.
        const int n = dev.device->ReadPiece(piece, std::max(1, static_cast<int>(waitMs.count())));
        if (n < 0) {
            return; // the device is gone; what was received stays readable
        }
        if (n > 0) {
            {
                std::lock_guard lock(dev.bufferMutex);
                dev.received.Push(std::span(piece.data(), static_cast<std::size_t>(n)));
            }
            // Notifying after the lock is released lets a woken waiter take the buffer at once.
            dev.arrived.notify_all();
        }
    }
}

// Does nothing for a handle whose reader was never started or has already been joined.
void StopReader(OpenDevice& dev) {
    std::lock_guard lock(dev.readerMutex);
    if (!dev.reader.joinable()) {
        return;
    }
    dev.stopReader.store(true);
    // ReadPiece may be waiting out a whole poll; without the wake, join would wait for it.
    dev.device->WakeReader();
    dev.reader.join();
    // Lowered after the join so a later CH9326InitThreadData can start a fresh reader on the same
    // handle.
    dev.stopReader.store(false);
}

// A handle still open when the program ends: its reader stops before the device goes.
OpenDevice::~OpenDevice() {
    StopReader(*this);
}

} // namespace

void SetLastError(int error) {
    t_lastError = error;
}
int GetLastError() {
    return t_lastError;
}

void UseSimulatedBridge(bool simulated) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Only recorded here; CH9326DllInt acts on it.
    lib.preference = simulated ? Preference::Simulated : Preference::Hid;
}

void FollowBridgeEnvironment() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.preference = Preference::Unset;
}

bool SameBridgePath(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool SimulatedBridgeActive() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // A preference alone does not count: true only once CH9326DllInt has built a back-end and that
    // back-end is the simulated one.
    return lib.backend && lib.simulated;
}

std::uint32_t WaitThreadData(int handle, std::chrono::microseconds timeout) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::unique_lock lock(dev->bufferMutex);
    // The predicate returns at once when bytes are already held and guards against spurious wakes;
    // the size is returned either way, so 0 means the time ran out.
    dev->arrived.wait_for(lock, timeout, [&] { return dev->received.Size() > 0; });
    return static_cast<std::uint32_t>(dev->received.Size());
}

namespace {
// A separate scale from the model's, built on first use as a function-local static.
timing::Scale& LayerScale() {
    static timing::Scale scale;
    return scale;
}
} // namespace

const timing::Scale& TimingScale() {
    return LayerScale();
}

void SetTimingScale(double factor) {
    LayerScale().Set(factor);
}

int OpenHandleCount() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return static_cast<int>(lib.open.size());
}

} // namespace bridge

using namespace bridge;

int CH9326DllInt() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Trace: Simulated gives true, Hid gives false, and Unset falls through to the variable, which
    // must equal "sim" exactly.
    bool simulated = lib.preference == Preference::Simulated;
    if (lib.preference == Preference::Unset) {
        const char* env = std::getenv("KELVANE_USB_BRIDGE");
        simulated = env != nullptr && std::strcmp(env, "sim") == 0;
        if (simulated) {
            // Chosen from outside the program (the command line tool): nobody plugs a device in for it.
            PlugEmulatedProcessorIfNone();
        }
    }
    // Kept when it already matches; while handles are open it is kept even when it does not, so a
    // changed choice waits for the last close and the call still returns 1.
    if (lib.backend && (lib.simulated == simulated || !lib.open.empty())) {
        return 1; // already prepared; open handles keep the back-end they were opened with
    }
    // A rebuild empties the path list, so no index walk hands out paths of the back-end just
    // replaced.
    lib.backend = simulated ? MakeSimulatedBackend() : MakeHidBackend();
    lib.simulated = simulated;
    lib.listed.clear();
    // With no back-end the layer stays unprepared: enumeration reports no more items and opens
    // report file not found.
    if (!lib.backend) {
        SetLastError(kErrorGenFailure);
        return 0;
    }
    return 1;
}

int CH9326GetDevicePath(std::uint32_t index, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    if (!lib.backend) {
        SetLastError(kErrorNoMoreItems);
        return 0;
    }
    // A walk starts at index 0: that is when the bridges present are listed again.
    if (index == 0 || lib.listed.empty()) {
        // A walk that starts above 0 with no list yet also gets a fresh one; an empty fresh list
        // makes every index report no more items.
        lib.listed = lib.backend->DevicePaths();
    }
    if (index >= lib.listed.size()) {
        SetLastError(kErrorNoMoreItems);
        return 0;
    }
    const std::string& path = lib.listed[index];
    // The NUL needs room too: a 13-character path needs a size of at least 14.
    if (path.size() + 1 > size) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

// shareMode is accepted for the caller's sake: a bridge may be open more than once.
int CH9326OpenDevicePath(const char* path, int /*shareMode*/) {
    if (path == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return -1;
    }
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    if (!lib.backend) {
        SetLastError(kErrorFileNotFound);
        return -1;
    }
    // Callers keep paths upper-cased; device nodes are not, so the listed spelling is opened.
    std::string actual = path;
    // Lists again instead of using the walk's list, so a path opens even without a walk; a path
    // that matches nothing goes to Open with the caller's spelling.
    for (const std::string& listed : lib.backend->DevicePaths()) {
        if (SameBridgePath(listed, actual)) {
            actual = listed;
            break;
        }
    }
    std::unique_ptr<BridgeDevice> device = lib.backend->Open(actual);
    if (!device) {
        SetLastError(kErrorFileNotFound);
        return -1;
    }
    auto dev = std::make_shared<OpenDevice>();
    dev->device = std::move(device);
    const int handle = lib.nextHandle++;
    lib.open.emplace(handle, std::move(dev));
    return handle;
}

// The device is asked under callMutex; null out-pointers are skipped and nothing is written when
// the device call fails.
int CH9326GetAttributes(int handle, std::uint16_t* vendorId, std::uint16_t* productId,
                        std::uint16_t* version) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    Attributes attr;
    {
        std::lock_guard lock(dev->callMutex);
        if (!dev->device->GetAttributes(attr)) {
            SetLastError(kErrorGenFailure);
            return 0;
        }
    }
    if (vendorId) {
        *vendorId = attr.vendorId;
    }
    if (productId) {
        *productId = attr.productId;
    }
    if (version) {
        *version = attr.version;
    }
    return 1;
}

int CH9326SetRate(int handle, int rateCode, int checkCode, int stopCode, int dataCode, int interval) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->callMutex);
    if (!dev->device->SetRate(rateCode, checkCode, stopCode, dataCode, interval)) {
        SetLastError(kErrorGenFailure);
        return 0;
    }
    return 1;
}

// Both lengths are the fixed report payload; the device is not asked, only the handle is checked.
int CH9326GetBufferLen(int handle, std::uint16_t* inputLength, std::uint16_t* outputLength) {
    if (!Find(handle)) {
        return 0;
    }
    if (inputLength) {
        *inputLength = kReportPayload;
    }
    if (outputLength) {
        *outputLength = kReportPayload;
    }
    return 1;
}

// Kept with the device: reads never block (they take what the reader holds) and a report write is
// bounded by the device itself.
int CH9326SetTimeOut(int handle, std::uint32_t writeTimeoutMs, std::uint32_t readTimeoutMs) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->callMutex);
    dev->writeTimeoutMs = writeTimeoutMs;
    dev->readTimeoutMs = readTimeoutMs;
    return 1;
}

// Succeeds at once when a reader already runs; otherwise the back-end may refuse through CanRead,
// and a thread that cannot be created shows up as std::system_error.
int CH9326InitThreadData(int handle) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->readerMutex);
    if (dev->reader.joinable()) {
        return 1;
    }
    if (!dev->device->CanRead()) {
        SetLastError(kErrorGenFailure);
        return 0;
    }
    try {
        // The thread holds a plain reference to the OpenDevice; the destructor stops the reader
        // before any member is destroyed.
        dev->reader = std::thread(ReaderLoop, std::ref(*dev));
    } catch (const std::system_error&) {
        SetLastError(kErrorGenFailure);
        return 0;
    }
    return 1;
}

std::uint32_t CH9326GetThreadDataLen(int handle) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->bufferMutex);
    return static_cast<std::uint32_t>(dev->received.Size());
}

int CH9326ReadThreadData(int handle, std::uint8_t* buffer, std::uint32_t* length) {
    if (buffer == nullptr || length == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    auto dev = Find(handle);
    if (!dev) {
        *length = 0;
        return 0;
    }
    std::lock_guard lock(dev->bufferMutex);
    *length = static_cast<std::uint32_t>(dev->received.Pop(std::span(buffer, *length)));
    return 1;
}

int CH9326ClearThreadData(int handle) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->bufferMutex);
    dev->received.Clear();
    return 1;
}

// The event is reset first and set on every path, so a waiter learns of the end whether or not the
// write succeeded.
int CH9326WriteData(int handle, const std::uint8_t* buffer, std::uint32_t length, Ch9326Event* event) {
    if (event) {
        event->Reset(0);
    }
    int result = 1;
    auto dev = Find(handle);
    if (!dev) {
        result = 0;
    } else if (buffer == nullptr && length > 0) {
        SetLastError(kErrorInvalidParameter);
        result = 0;
    } else {
        std::lock_guard lock(dev->callMutex);
        // Splits the bytes into report payloads: 70 bytes go as 31, 31 and 8. The first failed
        // report ends the loop and earlier reports stay sent; a length of 0 sends nothing and
        // returns 1.
        for (std::uint32_t pos = 0; pos < length; pos += kReportPayload) {
            const std::uint32_t n = std::min<std::uint32_t>(kReportPayload, length - pos);
            if (!dev->device->WriteReport(std::span(buffer + pos, n))) {
                SetLastError(kErrorGenFailure);
                result = 0;
                break;
            }
        }
    }
    if (event) {
        event->Set(0);
    }
    return result;
}

// Only the reader stops; bytes already buffered stay readable.
int CH9326StopThread(int handle) {
    auto dev = Find(handle);
    if (!dev) {
        return 0;
    }
    StopReader(*dev);
    return 1;
}

int CH9326CloseDevice(int handle) {
    std::shared_ptr<OpenDevice> dev;
    {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        auto it = lib.open.find(handle);
        if (it == lib.open.end()) {
            SetLastError(kErrorInvalidHandle);
            return 0;
        }
        // The entry leaves the table under the library lock, but the reader is joined outside it,
        // so a slow stop never holds up calls on other handles.
        dev = std::move(it->second);
        lib.open.erase(it);
    }
    StopReader(*dev);
    return 1; // the device closes with the last reference
}

} // namespace kel
