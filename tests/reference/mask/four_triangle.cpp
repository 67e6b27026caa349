// 4Triangle, literally: per luma sample the four triangle tests in order
// (A, B as the lower-triangle test, then C, D), chroma on even sites.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/literal.h"

namespace efx::ref {
namespace {

bool InLowerTriangles(int32_t i, int32_t j, int32_t width, int32_t height, int32_t shift, double slope) {
    const int64_t splitX = (int64_t(width) + 1) / 2;
    if (j < splitX - shift) {
        const int32_t d = int32_t(splitX - j - shift);
        if (i >= height - TruncInt(d * slope + 0.5)) return true;
    }
    if (splitX <= j && j < 2 * splitX - shift) {
        const int32_t d = width - j - shift;
        if (i >= height - TruncInt(d * slope + 0.5)) return true;
    }
    return false;
}

void FourTriangle(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                  const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    if (!PitchesHoldRows420(g)) return;  // planes too narrow for the rows: nothing drawn
    const Progress pr = EffectiveProgress(*progress);
    const int32_t w = g.width, h = g.height;
    const double slope = double(2 * int64_t(h)) / double(w);
    const int32_t shift = TruncInt(w * pr.position / pr.duration * 0.5 + 0.5);
    const int64_t splitX = (int64_t(w) + 1) / 2;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            bool showsFrom = InLowerTriangles(i, j, w, h, shift, slope);
            if (!showsFrom && shift <= j && j <= splitX) {
                const int32_t d = j - shift;
                showsFrom = i < TruncInt(d * slope + 0.5);
            }
            if (!showsFrom && j >= splitX + shift) {
                const int32_t d = int32_t(j - splitX - shift);
                showsFrom = i < TruncInt(d * slope + 0.5);
            }
            MaskSite(outP, showsFrom ? fromP : toP, g, i, j);
        }
}

// Near the end the odd-width halves leave their last slivers; 0.999 and
// 0.9999 keep shift one short of splitX on small frames.
const Registrar reg("4Triangle", &FourTriangle, nullptr, {0.01, 0.05, 0.1, 0.9, 0.95, 0.99, 0.999, 0.9999});

}  // namespace
}  // namespace efx::ref
