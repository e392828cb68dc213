// The session a test works on. Each TestSession makes a fresh session (a fresh model, an empty queue,
// its hooks, its active transport, its timing scale) and is the current one while it lives; the tests'
// TheModel(), TheProtocol() and ImageLock() reach the current session, or the test binary's own default
// session when no TestSession is alive. The library itself has no such accessor: each program's main()
// and each test make their sessions and pass them on.
#pragma once

#include "dsp/FilterBank.h"
#include "model/AppHooks.h"
#include "model/Model.h"
#include "model/Sections.h"
#include "model/Timing.h"
#include "protocol/Protocol.h"
#include "protocol/Session.h"

#include <memory>

namespace kel::test {

// Timing scale of tests that do not measure timing: a tenth of the real pauses, with room for a busy
// machine.
inline constexpr double kQuickTiming = 0.1;

struct SessionSetup {
    double timingScale = 1.0;
    AppHooks* hooks = nullptr;                // nullptr: the silent NullHooks
    TransportType transport = TRANSPORT_NONE; // the active transport the parser is fed for
    bool connected = false;
    bool shadowInStep = false; // CommitShadow(true), as when a connection opens: only polls to send
    bool resetModel = true;    // false: the start-up (ResetModel) is the test's own business
    bool filters = false;      // a filter bank bound to the image, as the window has
};

// The session tests reach through TheModel() and friends.
Session& CurrentSession();

class TestSession {
  public:
    explicit TestSession(const SessionSetup& setup = {});
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    Session& Get() { return *m_session; }
    Model& M() { return m_session->model; }

  private:
    std::unique_ptr<Session> m_session;
    Session* m_previous;
    double m_bridgeScale;
};

// Makes another session (a window core's, say) the current one while it lives.
class SessionScope {
  public:
    explicit SessionScope(Session& session);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

  private:
    Session* m_previous;
};

} // namespace kel::test

namespace kel {

// The current test session's parts (see test::CurrentSession).
inline Model& TheModel() { return test::CurrentSession().model; }
inline CProtocol& TheProtocol() { return test::CurrentSession().protocol; }
inline std::recursive_mutex& ImageLock() { return test::CurrentSession().ImageLock(); }
inline AppHooks& Hooks() { return test::CurrentSession().Hooks(); }
// The current session's filter collections (its model has a filter bank installed).
inline CKTVEQ& Collection(int eqChannel, int outputBlock) {
    return FilterBankOf(TheModel())->Collection(eqChannel, outputBlock);
}

} // namespace kel
