// TrCirque's ring of a squared distance by the literal search, for the
// reference and the tests; the transition uses RingOf.
#pragma once

#include <cstdint>

#include "transitions/mask/tr_cirque.h"

namespace efx {

// The ring of squared distance d2, by trying k = 1, 2, 3, ... in turn until
// d2 <= b_(k+1)^2.
inline int32_t RingNumber(int64_t d2) {
    if (d2 <= 1) return 0;
    int64_t k = 1;
    while (d2 > RingOuterD2(k)) ++k;
    return int32_t(k);
}

}  // namespace efx
