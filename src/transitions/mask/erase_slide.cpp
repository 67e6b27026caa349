// "erase_slide": `to` slides in from the left over a still `from`.
#include <cstring>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Luma columns [0, t) of row i take luma columns [s, s + t) of `src`; on an
// even row chroma column c < (t + 1)/2 takes chroma column (s + 2c)/2, which
// is s/2 + c with s/2 rounded down (an odd shift takes the chroma column that
// covers luma column s - 1 + 2c).
inline void CopyShiftedSpan(const Planes &src, const Planes &dst, const Geometry &g, int32_t i, int32_t s,
                            int32_t t) {
    if (t <= 0) return;
    std::memcpy(dst.y + At(i, g.yPitch, 0), src.y + At(i, g.yPitch, s), static_cast<size_t>(t));
    if ((i % 2) == 0) {
        const ptrdiff_t c = At(i / 2, g.uPitch, 0);
        const size_t n = static_cast<size_t>((t + 1) / 2);
        std::memcpy(dst.u + c, src.u + c + s / 2, n);
        std::memcpy(dst.v + c, src.v + c + s / 2, n);
    }
}

}  // namespace

// The left T columns show the rightmost T columns of `to`, the rest `from`
// in place: T = trunc(width * position / duration + 0.5), S = width - T.
// With the position clamped to [0, duration] T stays in [0, width], so every
// source column S + j (j < T) lies inside `to`'s row; the clamp only keeps
// that true by construction.
void ERASEFX_CALL EraseSlide(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                             TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for the rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int32_t t = Clamp(RoundHalfUp(g.width * pr.position / pr.duration), 0, g.width);
    const int32_t s = g.width - t;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    for (int32_t i = 0; i < g.height; ++i) {
        CopyShiftedSpan(to, out, g, i, s, t);
        CopySiteSpan(from, out, g, i, t, g.width);
    }
}

}  // namespace efx
