// "TrCirque": concentric rings of growing width; in the first half a disc
// grows from the centre with its odd rings showing `to`, in the second half
// it shrinks back with only its even rings still showing `from`.
#include "transitions/mask/tr_cirque.h"

#include <algorithm>
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/short_copy.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Luma columns [j0, j1] of row i (inclusive) from `src` at the same bytes,
// with the chroma samples of the even columns on an even row.
inline void CopyColumns(const Planes &src, const Planes &dst, const Geometry &g, int32_t i, int64_t j0, int64_t j1) {
    if (j1 < j0) return;
    const ptrdiff_t o = At(i, g.yPitch, int32_t(j0));
    CopyBytes(src.y + o, dst.y + o, size_t(j1 - j0 + 1));
    if (i % 2 == 0) {
        const int32_t c0 = int32_t((j0 + 1) / 2), c1 = int32_t(j1 / 2);
        if (c1 < c0) return;
        const ptrdiff_t c = At(i / 2, g.uPitch, c0);
        CopyBytes(src.u + c, dst.u + c, size_t(c1 - c0 + 1));
        CopyBytes(src.v + c, dst.v + c, size_t(c1 - c0 + 1));
    }
}

}  // namespace

// cx = (width + 1)/2, cy = (height + 1)/2 and reach = trunc(sqrt(cx^2 + cy^2)
// + 0.5) come from `from`; radius = trunc(2 * (m * reach) + 0.5) with
// m = f below half way and 1 - f from there on. The corner distance can
// exceed reach (30x20: reach 18, corner d2 325), so the corner stays outside
// the disc at every fraction. Pitches come from `out`. A `from` larger than
// `out` would take the pass past out's planes: only the rows and columns
// inside both frames are drawn, and nothing when out's pitches cannot hold
// those rows.
//
// Outside the disc a row shows `from` in the first half and `to` in the
// second; inside it odd rings show `to` and even rings `from` in both halves.
// So each row is first copied whole from the outside picture, then every
// other ring inside the disc (odd rings in the first half, even rings in the
// second) is copied over it from the other picture. Along a row the squared
// distance d2 = dy2 + x^2 (x = |j - cx|) grows with x, so ring k covers the x
// between two integer square roots, mirrored about the centre column; the
// integer steps of x meet every ring in turn, so k just counts up.
void ERASEFX_CALL TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    const int32_t width = from->width, height = from->height;
    const Geometry g{std::min(width, out->width), std::min(height, out->height), out->yPitch, out->uPitch,
                     out->vPitch};
    // Nothing to draw, or planes too narrow for the drawn rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t cx = (int64_t(width) + 1) / 2, cy = (int64_t(height) + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double f = pr.position / pr.duration;
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t r2 = radius * radius;
    const Planes o = PlanesOf(*out), a = PlanesOf(*to), b = PlanesOf(*from);
    const bool firstHalf = f < 0.5;
    const Planes &base = firstHalf ? b : a, &over = firstHalf ? a : b;
    const int64_t overParity = firstHalf ? 1 : 0;
    const int64_t xMax = std::max<int64_t>(cx, g.width - 1 - cx);  // farthest column from the centre

    for (int32_t i = 0; i < g.height; ++i) {
        CopyColumns(base, o, g, i, 0, g.width - 1);
        const int64_t dy2 = (i - cy) * (i - cy);
        if (dy2 > r2) continue;  // the row misses the disc
        const int64_t xDisc = std::min(FloorSqrt(r2 - dy2), xMax);
        int64_t k = RingOf(dy2);
        for (int64_t x = 0; x <= xDisc;) {
            // Ring k holds d2 in (b_k^2, b_(k+1)^2]: x up to floor(sqrt(b_(k+1)^2 - dy2)).
            const int64_t hi = std::min(FloorSqrt(RingOuterD2(k) - dy2), xDisc);
            if (k % 2 == overParity) {
                // Right of the centre: columns cx + x ... cx + hi; left of it
                // cx - hi ... cx - max(x, 1); both clipped to the row.
                CopyColumns(over, o, g, i, cx + x, std::min<int64_t>(cx + hi, g.width - 1));
                CopyColumns(over, o, g, i, std::max<int64_t>(cx - hi, 0),
                            std::min<int64_t>(cx - std::max<int64_t>(x, 1), g.width - 1));
            }
            x = hi + 1;
            while (dy2 + x * x > RingOuterD2(k)) ++k;
        }
    }
}

}  // namespace efx
