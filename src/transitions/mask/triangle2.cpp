// "Triangle2": `from` in the four triangles cut by the diagonals, `to` in the
// star between them; the triangles flatten toward their edges.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "transitions/mask/triangles.h"
#include "transitions/transitions.h"

namespace efx {

// p = Smoothstep(SineEase(position)), written back first. Below a shaped
// fraction of 0.001 (about the first seventh) `from` is copied whole, padding
// included; otherwise insetX = trunc(width * p / duration * 0.5 + 0.5) and
// likewise insetY. At p = duration the top test still holds at its apex, so
// pixel (0, cx) keeps showing `from`.
void ERASEFX_CALL Triangle2(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                            TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*outFrame);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    if (pr.position / pr.duration < 0.001) {
        CopyFrame420(from, out, g);
        return;
    }
    // Planes too narrow for the rows: the per-sample pass draws nothing (the
    // block copy above stays inside the planes whatever the pitch).
    if (!PitchesHoldRows420(g)) return;
    const int32_t insetX = TruncInt(g.width * pr.position / pr.duration * 0.5 + 0.5);
    const int32_t insetY = TruncInt(g.height * pr.position / pr.duration * 0.5 + 0.5);
    DrawFourTriangles(out, from, to, g, insetX, insetY);
}

}  // namespace efx
