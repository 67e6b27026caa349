// Shading kernels over a run of luma samples, with a path per instruction set.
#pragma once

#include <cstdint>

#include "frame/divide.h"
#include "frame/isa.h"

namespace efx {

// The curl of a folded page over n samples, p[t - 1] at distance t from the
// crease: trunc(4t(v - 16) / F) + 16, at most 235 (no lower limit), with
// byF dividing by F for numerators below 2^17.
void CurlShade(Isa isa, uint8_t *p, int32_t n, const FixedDivisor &byF);

}  // namespace efx
