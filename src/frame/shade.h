// Shading kernels over a run of luma samples, with a path per instruction set.
#pragma once

#include <cstdint>

#include "frame/isa.h"

namespace efx {

// The curl's per-distance multipliers: scale[t - 1] = ceil(4t 2^21 / F) for
// t = 1 ... n, n <= F/4. With them floor(4ta / F) = (a scale[t - 1]) >> 21
// exactly for 0 <= a <= 239 while 239 F < 2^21, in 32-bit arithmetic.
void CurlScales(int32_t F, int32_t n, uint32_t *scale);

// The curl of a folded page over n samples, p[t - 1] at distance t from the
// crease: trunc(4t(v - 16) / F) + 16, at most 235 (no lower limit), `scale`
// from CurlScales.
void CurlShade(Isa isa, uint8_t *p, int32_t n, const uint32_t *scale);

}  // namespace efx
