// Triangle2, literally: shaped position written back, the copy path below a
// shaped fraction of 0.001, then InFourTriangles per luma sample choosing
// `from`, chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "reference/reference.h"
#include "support/literal.h"
#include "support/triangle_membership.h"
#include "transitions/mask/triangles.h"

namespace efx::ref {
namespace {

void Triangle2(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
               const uint32_t *) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    const double p = pr.position, d = pr.duration;
    if (p / d < 0.001) {
        CopyFrame420(fromP, outP, g);
        return;
    }
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const int32_t insetX = TruncInt(g.width * p / d * 0.5 + 0.5);
    const int32_t insetY = TruncInt(g.height * p / d * 0.5 + 0.5);
    const int32_t cx = int32_t((int64_t(g.width) + 1) / 2), cy = int32_t((int64_t(g.height) + 1) / 2);
    for (int32_t i = 0; i < g.height; ++i)
        for (int32_t j = 0; j < g.width; ++j)
            MaskSite(outP, InFourTriangles(i, j, insetX, insetY, cx, cy) ? fromP : toP, g, i, j);
}

// The shaped fraction crosses 0.001 at a fraction of about 0.1427121387; the
// first few hundredths are still on the copy path; 0.999 and 0.9999 leave the
// insets one short of the centre on odd sizes.
const Registrar reg("Triangle2", &Triangle2, nullptr,
                    {0.02, 0.14, 0.1427121, 0.14271213, 0.14271214, 0.1427122, 0.15, 0.2, 0.6, 0.9, 0.99, 0.999, 0.9999});

}  // namespace
}  // namespace efx::ref
