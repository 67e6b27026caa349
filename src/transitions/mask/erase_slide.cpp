// "erase_slide": `to` slides in from the left over a still `from`.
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
template <typename Copy>
inline void CopyShiftedSpan(const Planes &src, const Planes &dst, const Geometry &g, int32_t i, int32_t s, int32_t t,
                            Copy copy) {
    if (t <= 0) return;
    copy(src.y + At(i, g.yPitch, s), dst.y + At(i, g.yPitch, 0), 0, t, t);
    if ((i % 2) == 0) {
        const ptrdiff_t c = At(i / 2, g.uPitch, 0);
        const int32_t n = (t + 1) / 2;
        copy(src.u + c + s / 2, dst.u + c, 0, n, n);
        copy(src.v + c + s / 2, dst.v + c, 0, n, n);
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
    // Past the last-level cache, whole lines only are streamed: the line
    // where the two spans meet is shared and written plainly from both.
    WithLineCopy(g, [&](auto copy) {
        for (int32_t i = 0; i < g.height; ++i) {
            CopyShiftedSpan(to, out, g, i, s, t, copy);
            CopySiteSpan(from, out, g, i, t, g.width, copy);
        }
    });
}

}  // namespace efx
