// nTriangle, literally: per luma sample the upper bound, then the lower one,
// from the column's place in its tooth; chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void NTriangle(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
               const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const Progress pr = EffectiveProgress(*progress);
    const double remain = (pr.duration - pr.position) / pr.duration;
    int32_t toothW = TruncInt(g.width * 0.1);
    if (toothW % 2 != 0) toothW += 1;
    if (toothW == 0) toothW = 2;  // frames narrower than 10 columns: the narrowest tooth
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < g.height; ++i) {
        const double rise = (g.height * remain) / toothW;
        for (int32_t j = 0; j < g.width; ++j) {
            const int32_t m = j % toothW;
            bool showsFrom = i < TruncInt(m * rise + 0.5);
            if (!showsFrom) {
                const double lower = g.height - (toothW - m) * rise;
                showsFrom = i >= TruncInt(lower + 0.5);
            }
            MaskSite(outP, showsFrom ? fromP : toP, g, i, j);
        }
    }
}

const Registrar reg("nTriangle", &NTriangle, nullptr, {0.01, 0.1, 0.3, 0.6, 0.9, 0.99, 0.999});

}  // namespace
}  // namespace efx::ref
