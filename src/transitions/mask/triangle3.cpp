// "Triangle3": `to` in the four triangles cut by the diagonals, `from` in the
// star between them; the triangles grow from their edges with a bounce.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "transitions/mask/triangles.h"
#include "transitions/transitions.h"

namespace efx {

// p = BounceEase(position), written back first. Above a shaped fraction of
// 0.999 (around 40 %, 80 % and at the end) `to` is copied whole, padding
// included; otherwise insetX = trunc(width * (duration - p) / duration * 0.5
// + 0.5) and likewise insetY. With both insets 0 the pixels the truncated
// half-sizes leave next to the diagonals keep showing `from`.
void ERASEFX_CALL Triangle3(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                            TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::Bounce);
    const Geometry g = GeometryOf(*outFrame);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    if (pr.position / pr.duration > 0.999) {
        CopyFrame420(to, out, g);
        return;
    }
    // Planes too narrow for the rows: the per-sample pass draws nothing (the
    // block copy above stays inside the planes whatever the pitch).
    if (!PitchesHoldRows420(g)) return;
    const double rest = pr.duration - pr.position;
    const int32_t insetX = TruncInt(g.width * rest / pr.duration * 0.5 + 0.5);
    const int32_t insetY = TruncInt(g.height * rest / pr.duration * 0.5 + 0.5);
    DrawFourTriangles(out, to, from, g, insetX, insetY);
}

}  // namespace efx
