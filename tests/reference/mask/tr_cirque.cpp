// TrCirque, literally: per luma sample the squared distance, the ring found
// by trying k = 1, 2, 3, ... in turn, and the disc test; chroma on even sites.
#include <algorithm>
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"
#include "support/ring_number.h"
#include "transitions/mask/tr_cirque.h"

namespace efx::ref {
namespace {

void TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
              const uint32_t *) {
    // Width and height come from `from`, pitches from `out`; only what lies
    // inside both frames is drawn.
    const int32_t width = from->width, height = from->height;
    const Geometry g{std::min(width, out->width), std::min(height, out->height), out->yPitch, out->uPitch,
                     out->vPitch};
    if (!PitchesHoldRows420(g)) return;  // nothing to draw, or planes too narrow for the rows
    const Progress pr = EffectiveProgress(*progress);
    const int64_t cx = (int64_t(width) + 1) / 2, cy = (int64_t(height) + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double f = pr.position / pr.duration;
    double m;
    if (f < 0.5)
        m = f;
    else
        m = 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t r2 = radius * radius;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < g.height; ++i)
        for (int32_t j = 0; j < g.width; ++j) {
            const int64_t d2 = (i - cy) * (i - cy) + (j - cx) * (j - cx);
            const int32_t k = RingNumber(d2);
            bool showsTo;
            if (f < 0.5)
                showsTo = d2 <= r2 && k % 2 == 1;
            else
                showsTo = !(d2 <= r2 && k % 2 == 0);
            MaskSite(outP, showsTo ? toP : fromP, g, i, j);
        }
}

// Half way the two halves meet and differ only outside the disc.
const Registrar reg("TrCirque", &TrCirque, nullptr, {0.5, 0.49999, 0.4999999999, 0.500001, 0.1, 0.3, 0.45, 0.9});

}  // namespace
}  // namespace efx::ref
