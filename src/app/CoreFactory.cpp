// The window's core: the connection logic over the real transports, or, with --demo, over the
// simulated USB bridge with an emulated processor in this process.
#include "app/CoreFactory.h"

#include "connection/Connection.h"
#include "connection/TransportLinks.h"
#include "emulator/DeviceEngine.h"
#include "model/AppHooks.h"
#include "presets/PresetFiles.h"
#include "protocol/Protocol.h"
#include "transport/usb/Ch9326.h"
#include "transport/usb/EnginePeer.h"

#include <cstdio>

namespace kel {

namespace {

// Copies the transport options. The demo always turns serial and network off but leaves USB to
// noUsb, because it runs over the simulated USB bridge.
LinkOptions LinksOf(const AppOptions& o) {
    LinkOptions links;
    links.deviceAddress = o.deviceAddress;
    links.devicePort = o.devicePort;
    links.serialPorts = o.serialPorts;
    links.noSerial = o.noSerial || o.demo; // the demo scans no port and sends nothing on the network
    links.noUsb = o.noUsb;
    links.noNetwork = o.noNetwork || o.demo;
    return links;
}

class LiveWindowCore : public WindowCore {
  public:
    // Members are initialised in declaration order, and m_connection is given m_links, so m_links
    // must stay declared before it. A failure in ApplyLinkOptions is printed and the core is still
    // built.
    LiveWindowCore(const AppOptions& options, Session* shared)
        : WindowCore(shared), m_demo(options.demo), m_links(GetSession(), LinksOf(options)), m_connection(GetSession(), m_links) {
        std::string error;
        if (!ApplyLinkOptions(GetSession().model.link, LinksOf(options), error)) {
            std::fprintf(stderr, "kelvane: %s\n", error.c_str());
        }
    }

    // The log opens first. In the demo, the bridge is switched to simulated mode and given the
    // timing factor before CH9326DllInt runs, and the emulated engine is plugged in only after
    // that initialisation.
    void Startup() override {
        GetSession().model.log.Open("ss.txt");
        if (m_demo) {
            bridge::UseSimulatedBridge(true);
            bridge::SetTimingScale(GetSession().model.timing.Factor()); // the demo's bridge is the window's
        }
        CH9326DllInt();
        if (m_demo) {
            // The engine is held through a shared_ptr, both here and in the bridge it is plugged
            // into.
            m_engine = std::make_shared<DeviceEngine>();
            bridge::PlugEngineBridge(m_engine);
        }
    }
    void Connect() override { m_connection.Connect(); }
    void OnTransportFailed(int type, int rescan) override { m_connection.OnTransportFailed(type, rescan); }
    void OnIdentifyReply() override { m_connection.OnIdentifyReply(); }
    void OnAllPresetsReceived() override { m_connection.OnAllPresetsReceived(); }
    void DeviceCommand(int type, int slot) override { GetSession().protocol.DeviceCommand(type, slot); }
    void SaveAllPresets() override { ExportAll(GetSession()); }
    void WindowOpened() override { GetSession().model.log.WriteHeader(); }
    // Disconnects only if a connection is up; otherwise shutdown does nothing.
    void Shutdown() override {
        if (m_connection.Connected()) {
            m_connection.Disconnect();
        }
    }

  private:
    bool m_demo;
    TransportLinks m_links;
    CConnection m_connection;
    std::shared_ptr<DeviceEngine> m_engine; // the demo's processor
};

} // namespace

// Always builds a LiveWindowCore; live versus demo is decided inside it from options.demo.
std::unique_ptr<WindowCore> MakeWindowCore(const AppOptions& options, Session* shared) {
    return std::make_unique<LiveWindowCore>(options, shared);
}

} // namespace kel
