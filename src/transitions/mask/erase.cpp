// "erase": a left-to-right wipe with a hard vertical edge.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "transitions/transitions.h"

namespace efx {

// Every row shows `to` in columns [0, T) and `from` in [T, width), with
// T = trunc(width * position / duration + 0.5); chroma follows the even
// columns, so with an odd T the chroma column (T - 1)/2 shows `to`.
void ERASEFX_CALL Erase(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                        TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for the rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int32_t t = Clamp(RoundHalfUp(g.width * pr.position / pr.duration), 0, g.width);
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    WithRowCopy(g, [&](auto copy) {
        for (int32_t i = 0; i < g.height; ++i) {
            CopySiteSpan(to, out, g, i, 0, t, copy);
            CopySiteSpan(from, out, g, i, t, g.width, copy);
        }
    });
}

}  // namespace efx
