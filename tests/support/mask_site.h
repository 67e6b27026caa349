// The mask rule in its literal per-site form, for the literal reference path:
// the shipped transitions use the span form (CopySiteSpan in frame/planes.h).
#pragma once

#include <cstdint>

#include "frame/planes.h"

namespace efx {

// The mask mixing rule: (trunc(a*wa/255) + trunc(b*wb/255)) mod 256, with
// complementary weights (255, 0) = `to` or (0, 255) = `from`.
inline uint8_t MaskMix(uint8_t a, uint8_t b, int32_t wa, int32_t wb) {
    return static_cast<uint8_t>((a * wa / 255 + b * wb / 255) % 256);
}

// One site of a mask transition, in its literal form: luma (i, j) of `out`
// becomes the chosen picture's sample at the same byte; on an even row and an
// even column the chroma sample (i/2, j/2) of both chroma planes (addressed
// with uPitch) follows the same decision. Only the chosen picture is read.
inline void MaskSite(const Planes &out, const Planes &chosen, const Geometry &g, int32_t i, int32_t j) {
    const ptrdiff_t o = At(i, g.yPitch, j);
    out.y[o] = MaskMix(chosen.y[o], 0, 255, 0);
    if ((i % 2) == 0 && (j % 2) == 0) {
        const ptrdiff_t c = At(i / 2, g.uPitch, j / 2);
        out.u[c] = MaskMix(chosen.u[c], 0, 255, 0);
        out.v[c] = MaskMix(chosen.v[c], 0, 255, 0);
    }
}

}  // namespace efx
