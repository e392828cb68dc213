// The session every fuzz target of the application's code works on: made once, with hooks that show
// nothing and post nothing. A fuzz target is a program of its own; this is its one session.
#pragma once

#include "model/AppHooks.h"
#include "model/Sections.h"
#include "protocol/Session.h"

namespace kel::fuzz {

inline Session& FuzzSession() {
    static Session session;
    return session;
}

inline void ReadyModelOnce() {
    static NullHooks hooks;
    static const bool ready = [] {
        FuzzSession().model.SetHooks(&hooks);
        ResetModel(FuzzSession());
        return true;
    }();
    (void)ready;
}

} // namespace kel::fuzz

namespace kel {

inline Model& TheModel() { return fuzz::FuzzSession().model; }
inline CProtocol& TheProtocol() { return fuzz::FuzzSession().protocol; }
inline std::recursive_mutex& ImageLock() { return fuzz::FuzzSession().ImageLock(); }

} // namespace kel
