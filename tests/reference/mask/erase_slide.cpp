// erase_slide, literally: per luma sample, `to` shifted by S = width - T on
// the left of the edge, `from` in place on its right; chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void EraseSlide(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const Progress pr = EffectiveProgress(*progress);
    const int32_t t = TruncInt(g.width * pr.position / pr.duration + 0.5);
    const int32_t s = g.width - t;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < g.height; ++i)
        for (int32_t j = 0; j < g.width; ++j) {
            if (!(j < t)) {
                MaskSite(outP, fromP, g, i, j);
                continue;
            }
            outP.y[At(i, g.yPitch, j)] = MaskMix(toP.y[At(i, g.yPitch, s + j)], 0, 255, 0);
            if ((i % 2) == 0 && (j % 2) == 0) {
                const ptrdiff_t dst = At(i / 2, g.uPitch, j / 2), src = At(i / 2, g.uPitch, (s + j) / 2);
                outP.u[dst] = MaskMix(toP.u[src], 0, 255, 0);
                outP.v[dst] = MaskMix(toP.v[src], 0, 255, 0);
            }
        }
}

// An odd T (odd S with an even width) exercises the rounded-down chroma shift.
const Registrar reg("erase_slide", &EraseSlide, nullptr, {0.01, 0.02, 0.03, 0.49, 0.51, 0.97, 0.99});

}  // namespace
}  // namespace efx::ref
