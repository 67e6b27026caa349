// drop, literally: the whole of `to`, then every strip row by row.
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void Drop(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    const Progress pr = EffectiveProgress(*progress);
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    CopyFrame420(toP, outP, g);
    const int64_t H = g.height;
    const int64_t n = (H + 31) / 32;
    const int64_t c = TruncInt64((2.0 * g.height) * pr.position / pr.duration + 0.5);
    if (n <= 0) return;
    for (int64_t s = 0; s < n; ++s) {
        const int64_t d = c - 32 * (n - 1 - s);
        for (int64_t j = 32 * s; j <= 32 * s + 31; ++j) {
            if (j >= H) continue;
            if (d <= 0) {
                CopyLumaRow(fromP, int32_t(j), outP, int32_t(j), g);
                if (j % 2 == 0) CopyChromaRow(fromP, int32_t(j / 2), outP, int32_t(j / 2), g);
            } else if (j + d < H) {
                CopyLumaRow(fromP, int32_t(j), outP, int32_t(j + d), g);
                if (j % 2 == 0) CopyChromaRow(fromP, int32_t(j / 2), outP, int32_t((j + d) / 2), g);
            }
        }
    }
}

// Small falls (the bottom strip alone moving), and the last stretch where
// only the top strips are left.
const Registrar reg("drop", &Drop, nullptr, {0.001, 0.01, 0.03, 0.1, 0.45, 0.9, 0.99});

}  // namespace
}  // namespace efx::ref
