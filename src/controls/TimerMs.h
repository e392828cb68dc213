// A timing-table duration as a Qt timer interval in whole milliseconds (never 0, which would spin).
#pragma once

#include "model/Timing.h"

#include <algorithm>

namespace kel {

// `scale`: the session's (the progress dialog follows its links), or none for a control's own timers.
inline int TimerMs(int baseMs, const timing::Scale& scale = timing::Scale{}) {
    const long long us = scale.Scaled(baseMs).count();
    return static_cast<int>(std::max<long long>(1, (us + 999) / 1000));
}

} // namespace kel
