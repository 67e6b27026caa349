// bar, literally: per luma sample, `to` left of the band's edge
// R = T - 32 * (i/32); chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void Bar(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const Progress pr = EffectiveProgress(*progress);
    const int64_t n = ((int64_t(g.height) + 31) / 32 + (int64_t(g.width) + 31) / 32) * 32;
    const int64_t t = TruncInt64(double(n) * pr.position / pr.duration + 0.5);
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < g.height; ++i) {
        const int64_t r = t - 32 * int64_t(i / 32);
        for (int32_t j = 0; j < g.width; ++j) MaskSite(outP, j < r ? toP : fromP, g, i, j);
    }
}

// Early fractions where only the first bands move; late ones near completion.
const Registrar reg("bar", &Bar, nullptr, {0.05, 0.15, 0.3, 0.6, 0.7, 0.74609375, 0.8, 0.95});

}  // namespace
}  // namespace efx::ref
