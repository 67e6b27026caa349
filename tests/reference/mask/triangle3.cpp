// Triangle3, literally: bounce-shaped position written back, the copy path
// above a shaped fraction of 0.999, then InFourTriangles per luma sample
// choosing `to`, chroma on even sites.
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

void Triangle3(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
               const uint32_t *) {
    const Progress pr = ShapeProgress(progress, Shaping::Bounce);
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    const double p = pr.position, d = pr.duration;
    if (p / d > 0.999) {
        CopyFrame420(toP, outP, g);
        return;
    }
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const int32_t insetX = TruncInt(g.width * (d - p) / d * 0.5 + 0.5);
    const int32_t insetY = TruncInt(g.height * (d - p) / d * 0.5 + 0.5);
    const int32_t cx = int32_t((int64_t(g.width) + 1) / 2), cy = int32_t((int64_t(g.height) + 1) / 2);
    for (int32_t i = 0; i < g.height; ++i)
        for (int32_t j = 0; j < g.width; ++j)
            MaskSite(outP, InFourTriangles(i, j, insetX, insetY, cx, cy) ? toP : fromP, g, i, j);
}

// The bounce peaks (0.4, 0.8, 1) and the edges of the copy windows around
// them (about 0.39980 ... 0.40080, 0.79920 ... 0.80161, and from 0.99839 on,
// or from 0.999 on for durations near 1 where the identity tail of the last
// 0.01 units takes over), the two troughs (0.6, 0.9) and the early rise.
const Registrar reg("Triangle3", &Triangle3, nullptr,
                    {0.4, 0.8, 0.01, 0.1, 0.2, 0.6, 0.9, 0.39979, 0.39981, 0.4008, 0.40081, 0.79919, 0.79921, 0.80161,
                     0.80162, 0.99838, 0.9984, 0.999, 0.99901, 0.9995});

}  // namespace
}  // namespace efx::ref
