// The model's small helpers.
#include "model/Model.h"

#include "model/FilterSeam.h"

namespace kel {

void ModeSelector::Set(int m) {
    if (m == 0) {
        *m_byte = 0;
    } else if (m >= 1 && m <= 3) {
        *m_byte = static_cast<std::uint8_t>(m);
        m_remembered = m;
    }
}


} // namespace kel
