// The serial port listing (udev and --serial-port) and the link settings.
#include "transport/PortList.h"
#include "support/TestSession.h"
#include "model/LinkSettings.h"

#include "model/BuildConfig.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// FinishPortEntries fills in empty names and descriptions and trims a trailing parenthesised part.
// "USB Serial Port (COM5)" loses " (COM5)", an empty description takes the port name, and an empty
// port name takes the registry name.
TEST(PortList, FinishingPass) {
    struct Case {
        const char* registryName;
        const char* portName;
        const char* description;
        const char* finalPortName;
        const char* finalDescription;
    };
    const Case cases[] = {
        {"", "ttyUSB0", "USB Serial Port (COM5)", "ttyUSB0", "USB Serial Port"},
        {"", "ttyS0", "", "ttyS0", "ttyS0"},
        {"COM2", "", "", "COM2", "COM2"},
        {"", "ttyACM0", "(detail)", "ttyACM0", "(detail)"},             // " (" must not open the text
        {"", "ttyACM1", "Modem (v2) rev", "ttyACM1", "Modem (v2) rev"}, // does not end with ")"
        {"", "ttyUSB1", "FTDI FT232R USB UART", "ttyUSB1", "FTDI FT232R USB UART"},
    };
    for (const Case& c : cases) {
        std::vector<SerialPortEntry> ports{{"/dev/x", c.registryName, c.portName, false, c.description}};
        FinishPortEntries(ports);
        EXPECT_EQ(ports[0].portName, c.finalPortName);
        EXPECT_EQ(ports[0].description, c.finalDescription);
    }
}

TEST(PortList, SerialPortOptionReplacesTheListing) {
    // With an override set, the listing comes from the given paths alone and replaces whatever the
    // vector held.
    TheModel().link.SetSerialPortOverride({"/dev/pts/7", "/dev/ttyUSB3", "relative/ttyS9"});
    std::vector<SerialPortEntry> ports{{"stale", "", "stale", true, "stale"}};
    EXPECT_TRUE(ListSerialPorts(TheModel().link, ports));
    // Reset right after listing, so the override cannot leak into later tests.
    TheModel().link.Reset();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].devicePath, "/dev/pts/7");
    // The port name is the last path component, so /dev/pts/7 becomes "7".
    EXPECT_EQ(ports[0].portName, "7");
    EXPECT_EQ(ports[1].portName, "ttyUSB3");
    EXPECT_EQ(ports[2].devicePath, "relative/ttyS9");
    EXPECT_EQ(ports[2].portName, "ttyS9");
    for (const SerialPortEntry& p : ports) {
        EXPECT_FALSE(p.isUsb);
        EXPECT_EQ(p.description, p.portName);
    }
}

TEST(PortList, UdevListingHoldsOnlyRealDevicePorts) {
    std::vector<SerialPortEntry> ports{{"stale", "", "stale", true, "stale"}};
    // Reads the real machine's ports, so the list may be empty and the loop may check nothing.
    ASSERT_TRUE(ListSerialPorts(TheModel().link, ports));
    for (const SerialPortEntry& p : ports) {
        SCOPED_TRACE(p.devicePath);
        EXPECT_EQ(p.devicePath, "/dev/" + p.portName);
        EXPECT_NE(p.portName, "stale");
        EXPECT_FALSE(p.description.empty());
        // Consoles, virtual terminals and pseudo-terminals have no device behind them.
        EXPECT_NE(p.portName.rfind("tty", 0), std::string::npos);
        EXPECT_NE(p.portName, "tty");
        EXPECT_NE(p.portName, "console");
        EXPECT_NE(p.portName, "ptmx");
    }
}

TEST(LinkSettings, AddressAndPortDefaultsAndChecks) {
    // Reset first, so the checks see a fresh model's defaults.
    TheModel().link.Reset();
    EXPECT_EQ(TheModel().link.DeviceAddress(), build::kDeviceAddress);
    EXPECT_EQ(TheModel().link.DevicePort(), build::kDevicePort);
    EXPECT_EQ(TheModel().link.DevicePort(), 8233);

    // Host names, too few or too many parts, an octet over 255, IPv6 and trailing spaces are each
    // rejected. A rejection leaves the previous address in place.
    for (const char* bad : {"", "localhost", "127.0.0", "127.0.0.1.5", "256.1.1.1", "::1", "127.0.0.1 "}) {
        EXPECT_FALSE(TheModel().link.SetDeviceAddress(bad)) << bad;
        EXPECT_EQ(TheModel().link.DeviceAddress(), build::kDeviceAddress);
    }
    EXPECT_TRUE(TheModel().link.SetDeviceAddress("127.0.0.2"));
    EXPECT_EQ(TheModel().link.DeviceAddress(), "127.0.0.2");

    // Zero, negative and above-65535 ports are refused, while 65535, the top of the range, is
    // accepted.
    for (const int bad : {0, -1, 65536}) {
        EXPECT_FALSE(TheModel().link.SetDevicePort(bad)) << bad;
    }
    EXPECT_TRUE(TheModel().link.SetDevicePort(65535));
    EXPECT_EQ(TheModel().link.DevicePort(), 65535);
    // Reset restores the built-in address after the change above.
    TheModel().link.Reset();
    EXPECT_EQ(TheModel().link.DeviceAddress(), build::kDeviceAddress);
}

} // namespace
} // namespace kel
