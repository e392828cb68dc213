// Serial port listing over libudev's tty subsystem.
#include "transport/PortList.h"

#include "model/LinkSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libudev.h>
#include <memory>

namespace kel {

namespace {

// One deleter type covers all three udev handles, and overload resolution picks the matching
// unref. UdevPtr therefore releases the context, the enumerator and each device on every early
// return and at the end of every loop pass.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// Maps a missing udev value (null) to an empty string, so callers test emptiness instead of null;
// building a std::string from a null pointer is undefined.
std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

// udev's plain ID_MODEL/ID_VENDOR values use '_' for blanks.
std::string Blanks(std::string value) {
    // For example, "USB_Serial" becomes "USB Serial".
    for (char& c : value) {
        if (c == '_') {
            c = ' ';
        }
    }
    return value;
}

// The database name wins when present. Only when it is empty is the plain property used, with its
// underscores turned back into blanks.
std::string Property(udev_device* device, const char* fromDatabase, const char* plain) {
    std::string value = Text(udev_device_get_property_value(device, fromDatabase));
    return value.empty() ? Blanks(Text(udev_device_get_property_value(device, plain))) : value;
}

// "Vendor Model" from udev's properties, else from the USB device's own strings.
std::string Describe(udev_device* device, udev_device* usbDevice) {
    std::string vendor = Property(device, "ID_VENDOR_FROM_DATABASE", "ID_VENDOR");
    std::string model = Property(device, "ID_MODEL_FROM_DATABASE", "ID_MODEL");
    if (usbDevice != nullptr) {
        if (vendor.empty()) {
            vendor = Text(udev_device_get_sysattr_value(usbDevice, "manufacturer"));
        }
        if (model.empty()) {
            model = Text(udev_device_get_sysattr_value(usbDevice, "product"));
        }
    }
    // With only one part known, there is no stray blank: vendor "Vendor" and model "" give
    // "Vendor".
    if (vendor.empty() || model.empty()) {
        return vendor + model;
    }
    return vendor + " " + model;
}

// Clears the list so a failed listing is always empty, prints the error code in hex, and returns
// false so callers can write return Fail(...).
bool Fail(std::vector<SerialPortEntry>& ports, const char* what, int error) {
    ports.clear();
    std::fprintf(stderr, "%s failed. (err=%x)\n", what, static_cast<unsigned>(error));
    return false;
}

} // namespace

// The path "/dev/ttyUSB0" gives port name "ttyUSB0", and a path with no slash is its own port
// name. A path ending in '/' gives an empty port name, which the finishing pass then fills.
std::vector<SerialPortEntry> PortEntriesFromPaths(const std::vector<std::string>& paths) {
    std::vector<SerialPortEntry> ports;
    ports.reserve(paths.size());
    for (const std::string& path : paths) {
        SerialPortEntry entry;
        entry.devicePath = path;
        const std::size_t slash = path.find_last_of('/');
        entry.portName = slash == std::string::npos ? path : path.substr(slash + 1);
        ports.push_back(std::move(entry));
    }
    return ports;
}

// Must run after the entries are built: it fills the gaps that PortEntriesFromPaths and the udev
// scan leave.
void FinishPortEntries(std::vector<SerialPortEntry>& ports) {
    for (SerialPortEntry& entry : ports) {
        if (entry.portName.empty()) {
            entry.portName = entry.registryPortName;
        }
        if (entry.description.empty()) {
            entry.description = entry.portName;
        }
        const std::size_t open = entry.description.find(" (");
        // "USB Serial (ttyUSB0)" becomes "USB Serial". The open > 0 test leaves a description that
        // starts with " (" whole, so the cut never empties it, and a description not ending in ')'
        // is kept as is.
        if (open != std::string::npos && open > 0 && entry.description.back() == ')') {
            entry.description.erase(open);
        }
    }
}

bool ListSerialPorts(const LinkSettings& settings, std::vector<SerialPortEntry>& ports) {
    ports.clear();
    // An override skips udev entirely. Its paths are not checked to exist, and its entries keep
    // isUsb false.
    if (const std::vector<std::string> named = settings.SerialPortOverride(); !named.empty()) {
        ports = PortEntriesFromPaths(named);
        FinishPortEntries(ports);
        return true;
    }

    UdevPtr<udev> context(udev_new());
    if (!context) {
        return Fail(ports, "udev_new", errno);
    }
    UdevPtr<udev_enumerate> scan(udev_enumerate_new(context.get()));
    if (!scan) {
        return Fail(ports, "udev_enumerate_new", errno);
    }
    // libudev reports failures as negative errno values, so the sign is flipped for the message.
    if (const int rc = udev_enumerate_add_match_subsystem(scan.get(), "tty"); rc < 0) {
        return Fail(ports, "udev_enumerate_add_match_subsystem", -rc);
    }
    if (const int rc = udev_enumerate_scan_devices(scan.get()); rc < 0) {
        return Fail(ports, "udev_enumerate_scan_devices", -rc);
    }

    udev_list_entry* item = nullptr;
    // The macro walks the enumerated list; each item's name is a device syspath.
    udev_list_entry_foreach(item, udev_enumerate_get_list_entry(scan.get())) {
        UdevPtr<udev_device> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(item)));
        if (!device) {
            continue;
        }
        const char* node = udev_device_get_devnode(device.get());
        // Virtual consoles and pseudo-terminals have no device behind them.
        if (node == nullptr || udev_device_get_parent(device.get()) == nullptr) {
            continue;
        }
        // A serial-core port whose UART was not found reports type 0.
        if (const char* type = udev_device_get_sysattr_value(device.get(), "type");
            type != nullptr && std::strcmp(type, "0") == 0) {
            continue;
        }
        // Borrowed from the device: released with it.
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
        SerialPortEntry entry;
        // The node is known to be non-null here because of the check above.
        entry.devicePath = node;
        entry.portName = Text(udev_device_get_sysname(device.get()));
        entry.isUsb = usb != nullptr;
        entry.description = Describe(device.get(), usb);
        ports.push_back(std::move(entry));
    }
    FinishPortEntries(ports);
    return true;
}

} // namespace kel
