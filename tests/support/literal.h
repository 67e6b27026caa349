// Helpers of the literal reference path only: the mask rule in its per-site
// form (the shipped transitions use the span form, CopySiteSpan in
// frame/planes.h) and whole-row copies.
#pragma once

#include <cstdint>
#include <cstring>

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

// Whole-row copy of luma row `srcRow` to `dstRow` (yPitch bytes) and, when
// asked, of chroma row srcRow/2 to dstRow/2 of both chroma planes (uPitch
// bytes, both with uPitch).
inline void CopyLumaRow(const Planes &src, int32_t srcRow, const Planes &dst, int32_t dstRow,
                        const Geometry &g) {
    if (g.yPitch <= 0) return;
    std::memcpy(dst.y + At(dstRow, g.yPitch, 0), src.y + At(srcRow, g.yPitch, 0),
                static_cast<size_t>(g.yPitch));
}
inline void CopyChromaRow(const Planes &src, int32_t srcCRow, const Planes &dst, int32_t dstCRow,
                          const Geometry &g) {
    if (g.uPitch <= 0) return;
    std::memcpy(dst.u + At(dstCRow, g.uPitch, 0), src.u + At(srcCRow, g.uPitch, 0),
                static_cast<size_t>(g.uPitch));
    std::memcpy(dst.v + At(dstCRow, g.uPitch, 0), src.v + At(srcCRow, g.uPitch, 0),
                static_cast<size_t>(g.uPitch));
}

}  // namespace efx
