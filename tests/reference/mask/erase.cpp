// erase, literally: one decision per luma sample, chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void Erase(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const Progress pr = EffectiveProgress(*progress);
    const int32_t t = TruncInt(g.width * pr.position / pr.duration + 0.5);
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < g.height; ++i)
        for (int32_t j = 0; j < g.width; ++j) MaskSite(outP, j < t ? toP : fromP, g, i, j);
}

const Registrar reg("erase", &Erase);

}  // namespace
}  // namespace efx::ref
