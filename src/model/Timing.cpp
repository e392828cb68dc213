// The timing scale.
#include "model/Timing.h"

#include <thread>

namespace kel::timing {

std::chrono::microseconds Scale::Scaled(int baseMs) const {
    // Computed in double, then truncated: 100 ms at factor 0.05 gives 5000 microseconds.
    return std::chrono::microseconds(static_cast<long long>(baseMs * 1000.0 * Factor()));
}

void Scale::Sleep(int baseMs) const {
    std::this_thread::sleep_for(Scaled(baseMs));
}

} // namespace kel::timing
