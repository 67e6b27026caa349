// blind, literally: the band walk from the bottom row upward, row by row,
// with the writes above the frame landing on row 0.
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

void Blind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    const double p2 = pr.position;
    const double P = (p2 / pr.duration) * 100.0;
    if (P > 99.999) {
        CopyFrame420(toP, outP, g);
        return;
    }
    const double Q = 100.0 - P;
    const int32_t A = TruncInt((g.height * Q) / 100.0);
    const int32_t B = TruncInt((Q * A) / 100.0);
    if (A <= 0) {
        CopyFrame420(toP, outP, g);
        return;
    }
    int64_t r = int64_t(g.height) - 1;
    while (r >= 0) {
        for (int64_t k = 0; k < A; ++k) {
            const int64_t i = r - k;
            const Planes &src = k < B ? fromP : toP;
            CopyLumaRow(src, int32_t(i < 0 ? 0 : i), outP, int32_t(i < 0 ? 0 : i), g);
            if (i % 2 == 0) {
                const int64_t ci = i / 2 < 0 ? 0 : i / 2;
                CopyChromaRow(src, int32_t(ci), outP, int32_t(ci), g);
            }
        }
        r = r - A;
    }
}

// The all-`to` thresholds come early: position 95 of 100 is already past them.
const Registrar reg("blind", &Blind, nullptr, {0.02, 0.05, 0.1, 0.3, 0.7, 0.85, 0.9, 0.95});

}  // namespace
}  // namespace efx::ref
