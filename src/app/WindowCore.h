// The core pieces the main window drives: connection, device commands and the log, behind one interface.
#pragma once

#include "protocol/Session.h"

#include <memory>

namespace kel {

// The window calls these; the default is a window that stays off line. The application wires the live
// connection, the protocol object and the log by overriding them.
class WindowCore {
  public:
    // A core over its own session, or over one made elsewhere (a test's).
    explicit WindowCore(Session* shared = nullptr)
        : m_own(shared != nullptr ? nullptr : std::make_unique<Session>()), m_session(shared != nullptr ? *shared : *m_own) {}
    explicit WindowCore(Session& shared) : WindowCore(&shared) {}
    virtual ~WindowCore() = default;
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    // The session of the window's one device.
    Session& GetSession() { return m_session; }

    // Before the window exists: bring up the links' libraries (the USB bridge layer).
    virtual void Startup() {}
    // The Connect action: button 3831 and MSG_CONNECT. Disconnects when connected.
    virtual void Connect() {}
    // MSG_TRANSPORT_FAILED: transport type, rescan-on-failure flag.
    virtual void OnTransportFailed(int /*type*/, int /*rescan*/) {}
    // MSG_IDENTIFY_REPLY: queue the initial read.
    virtual void OnIdentifyReply() {}
    // MSG_ALL_PRESETS_RECEIVED: the end of "Export all" (the window has hidden the progress dialog).
    virtual void OnAllPresetsReceived() {}
    // The command entry of the pages and the window.
    virtual void DeviceCommand(int /*type*/, int /*slot*/) {}
    // The file step of "Export all".
    virtual void SaveAllPresets() {}
    // The window has opened: "11" at the start of the log.
    virtual void WindowOpened() {}
    // The window is closing: stop the transports' threads (no message reaches the window afterwards).
    virtual void Shutdown() {}

  private:
    std::unique_ptr<Session> m_own;
    Session& m_session;
};

} // namespace kel
