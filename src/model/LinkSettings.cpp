// A session's link settings.
#include "model/LinkSettings.h"

#include "model/BuildConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace kel {

// Reset supplies the built-in address and port; otherwise the members would start as an empty
// address and port 0.
LinkSettings::LinkSettings() {
    Reset();
}

std::string LinkSettings::DeviceAddress() const {
    std::lock_guard lock(m_mutex);
    return m_address;
}

int LinkSettings::DevicePort() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

bool LinkSettings::SetDeviceAddress(const std::string& dotted) {
    in_addr parsed{};
    // Only dotted-decimal IPv4 text parses, so a host name such as "localhost" is refused; the
    // parsed value is thrown away and only the text is stored.
    if (::inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_address = dotted;
    return true;
}

bool LinkSettings::SetDevicePort(int port) {
    // 0 and 65536 are refused and the previous port stays.
    if (port < 1 || port > 65535) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_port = port;
    return true;
}

std::vector<std::string> LinkSettings::SerialPortOverride() const {
    std::lock_guard lock(m_mutex);
    return m_serialPorts;
}

void LinkSettings::SetSerialPortOverride(std::vector<std::string> paths) {
    std::lock_guard lock(m_mutex);
    m_serialPorts = std::move(paths);
}

void LinkSettings::Reset() {
    // One lock covers all three fields, so a link thread reading a getter never sees a
    // half-written string or list.
    std::lock_guard lock(m_mutex);
    m_address = build::kDeviceAddress;
    m_port = build::kDevicePort;
    m_serialPorts.clear();
}

} // namespace kel
