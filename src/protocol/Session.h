// One session: everything of one device the programs work with — its model (working and shadow copies,
// presets, settings, hooks, timing, link settings, log, filter seam) and its protocol object (transmit
// queue, frame records, receive parser). Each program's main() makes its one session; tests make their
// own; two sessions in one process are independent (each with its own link).
#pragma once

#include "model/Model.h"
#include "protocol/Protocol.h"

namespace kel {

struct Session {
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Model model;
    CProtocol protocol{model};

    std::recursive_mutex& ImageLock() { return model.imageLock; }
    AppHooks& Hooks() const { return model.Hooks(); }
};

// The start-up state: the model's defaults (ResetModel) and the frame records as allocated.
void ResetModel(Session& session);

} // namespace kel
