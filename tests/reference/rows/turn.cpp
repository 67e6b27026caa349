// turn, literally: black background over whole rows, then every drawn row
// resampled pixel by pixel with the source column from its accumulator, and
// chroma as a running mean in visiting order.
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "reference/reference.h"

namespace efx::ref {
namespace {

void Turn(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*out);
    // An empty frame (nothing to fill, and the slant below divides by H), or
    // pitches too small for a row of samples: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const int64_t W = g.width, H = g.height;
    const Planes outP = PlanesOf(*out);

    // Background: whole pitch-wide rows of every plane.
    if (g.yPitch > 0)
        for (int64_t b = 0; b < int64_t(g.yPitch) * H; ++b) outP.y[b] = 16;
    if (g.uPitch > 0)
        for (int64_t b = 0; b < int64_t(g.uPitch) * ((H + 1) / 2); ++b) {
            outP.u[b] = 128;
            outP.v[b] = 128;
        }

    const int64_t halfW = W / 2, halfH = H / 2;
    const double f = pr.position / pr.duration;
    const bool first = f < 0.5;
    const Planes src = PlanesOf(first ? *from : *to);
    const double k = first ? std::cos(f * 3.141592653589793) : std::cos((1.0 - f) * 3.141592653589793);
    const int64_t y0 = TruncInt64((1.0 - k) * double(halfH) + 0.5);
    const int64_t y1 = TruncInt64(double(halfH) * (1.0 + k) - 0.5);
    const int64_t n = y1 - y0;
    const int64_t e = first ? ((y1 - halfH) * (W - halfW)) / H : ((halfH - y0) * (W - halfW)) / H;
    const int64_t s = halfW + 2 * e;
    const int64_t dd = 2 * W - 2 * s;
    if (y0 >= y1) return;

    for (int64_t y = y0; y < y1; ++y) {
        const int64_t m = y - y0;
        const int64_t t = first ? n - m : m;
        const int64_t xl = TruncInt64(0.5 * (double(W) - (double(t) * double(dd) / double(n) + double(s))));
        const int64_t len = W - 2 * xl;
        const int64_t sr = TruncInt64(double(m) / k + 0.5);
        const int64_t xs = xl > 0 ? xl : 0;
        const int64_t xe = W - xl < W ? W - xl : W;
        if (xs >= xe) continue;
        int64_t acc = (xs - xl) * W;
        for (int64_t x = xs; x < xe; ++x, acc += W) {
            const int64_t sx = acc / len;
            outP.y[y * g.yPitch + x] = src.y[sr * g.yPitch + sx];
            for (int plane = 0; plane < 2; ++plane) {
                const uint8_t *sp = plane == 0 ? src.u : src.v;
                uint8_t *op = plane == 0 ? outP.u : outP.v;
                const int32_t sv = sp[(sr / 2) * g.uPitch + sx / 2];
                uint8_t &c = op[(y / 2) * g.uPitch + x / 2];
                if (y % 2 == 0)
                    c = uint8_t(x % 2 == 0 ? sv : (sv + c) >> 1);
                else
                    c = uint8_t(x % 2 == 0 ? (sv + 2 * c) / 3 : (sv + 3 * c) >> 2);
            }
        }
    }
}

// Near the ends, around the edge-on frame at half time, and a quarter in.
const Registrar reg("turn", &Turn, nullptr, {0.001, 0.02, 0.2, 0.49, 0.499, 0.501, 0.51, 0.8, 0.98, 0.999});

}  // namespace
}  // namespace efx::ref
