// Where a session's links go: the device's network address and port, and serial ports named on the
// command line. Set at start-up, read when a link opens (from any thread).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kel {

class LinkSettings {
  public:
    LinkSettings();
    // The device address in dotted-decimal form; the built-in value until SetDeviceAddress.
    std::string DeviceAddress() const;
    // UDP port of the device; the built-in value until SetDevicePort.
    int DevicePort() const;
    // False (and nothing changed) when the text is not a dotted-decimal IPv4 address.
    bool SetDeviceAddress(const std::string& dotted);
    // False (and nothing changed) outside 1..65535.
    bool SetDevicePort(int port);
    // Serial ports given by --serial-port: when not empty they replace the system's port listing.
    std::vector<std::string> SerialPortOverride() const;
    void SetSerialPortOverride(std::vector<std::string> paths);
    // Built-in address and port, no serial override.
    void Reset();

  private:
    mutable std::mutex m_mutex;
    std::string m_address;
    int m_port = 0;
    std::vector<std::string> m_serialPorts;
};

} // namespace kel
