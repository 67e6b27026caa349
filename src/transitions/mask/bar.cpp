// "bar": a left-to-right wipe in bands of 32 rows, each band 32 columns behind
// the band above.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "transitions/transitions.h"

namespace efx {

// Path length N = ((height + 31)/32 + (width + 31)/32) * 32 and lead edge
// T = trunc(N * position / duration + 0.5); band k = i/32 shows `to` in
// columns [0, T - 32k). N and T are kept in 64 bits so that no frame size
// overflows them.
void ERASEFX_CALL Bar(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                      TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for the rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t n = ((int64_t(g.height) + 31) / 32 + (int64_t(g.width) + 31) / 32) * 32;
    const int64_t t = TruncInt64(double(n) * pr.position / pr.duration + 0.5);
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    WithRowCopy(g, [&](auto copy) {
        for (int32_t top = 0; top < g.height; top += 32) {
            const int64_t r = t - int64_t(top);  // 32 * (i/32) for every row of this band
            const int32_t edge = r <= 0 ? 0 : (r >= g.width ? g.width : int32_t(r));
            const int32_t bottom = g.height - top < 32 ? g.height : top + 32;
            for (int32_t i = top; i < bottom; ++i) {
                CopySiteSpan(to, out, g, i, 0, edge, copy);
                CopySiteSpan(from, out, g, i, edge, g.width, copy);
            }
        }
    });
}

}  // namespace efx
