// The tests' sessions.
#include "support/TestSession.h"

#include "dsp/FilterBank.h"
#include "transport/usb/Ch9326.h"

namespace kel::test {

namespace {
// A function-local static holds the current session. It stays null until a TestSession or
// SessionScope sets it.
Session*& Current() {
    static Session* current = nullptr;
    return current;
}
} // namespace

// The fallback is built on first use and serves tests that run with no session scope alive.
Session& CurrentSession() {
    static Session fallback; // the binary's own, for tests without a TestSession
    Session* current = Current();
    return current != nullptr ? *current : fallback;
}

TestSession::TestSession(const SessionSetup& setup)
    : m_session(std::make_unique<Session>()), m_previous(Current()), m_bridgeScale(bridge::TimingScale().Factor()) {
    Session& s = *m_session;
    Model& m = s.model;
    m.timing.Set(setup.timingScale);
    bridge::SetTimingScale(setup.timingScale); // the simulated bridge's pauses follow the test's
    m.SetHooks(setup.hooks);
    if (setup.filters) {
        InstallFilterBank(m);
    }
    // The image lock is held across the reset and the shadow commit.
    ImageLockGuard lock(s.ImageLock());
    if (setup.resetModel) {
        ResetModel(s);
    }
    if (setup.shadowInStep) {
        CommitShadow(m, true);
    }
    m.settings.transportType = setup.transport;
    m.connection.connected = setup.connected ? 1 : 0;
    // The session becomes current only once its setup is complete.
    Current() = &s;
}

TestSession::~TestSession() {
    // The previous session is restored, not null, so nested scopes unwind one level at a time.
    Current() = m_previous;
    bridge::SetTimingScale(m_bridgeScale);
}

SessionScope::SessionScope(Session& session) : m_previous(Current()) {
    Current() = &session;
}

SessionScope::~SessionScope() {
    Current() = m_previous;
}

} // namespace kel::test
