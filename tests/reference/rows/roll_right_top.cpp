// roll_right_top, literally: the four-way choice per sample (page, lifted
// corner, curl band, flap), the flap mirrored across the crease, then the
// shadow pass with its accumulator. All three planes at full resolution,
// addressed with yPitch.
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "reference/reference.h"
#include "transitions/rows/roll_widths.h"

namespace efx::ref {
namespace {

// The result is also the divisor in the shadow pass, so no branch may return 0.
int64_t ShadowWidth(int32_t w) {
    if (w < 400) return 8;
    if (w < 600) return 12;
    if (w < 800) return 20;
    return 28;
}

void RollRightTop(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                  const uint32_t *) {
    const Progress pr = ShapeProgress(progress, Shaping::Smooth);
    const Geometry g = GeometryOf(*out);
    if (!PitchHoldsRows444(g)) return;
    const int64_t W = g.width, H = g.height, P = g.yPitch;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);

    const int64_t bw = RollBandWidth(g.width);
    // The crease runs at 45 degrees, so a width across it is about 1.414 times longer along a row.
    const int64_t F = TruncInt64(double(3 * bw) * 1.414 + 0.5);
    const int64_t S = ShadowWidth(g.width);
    double dg;
    if (W <= H)
        dg = std::sqrt(2.0 * double(W) * double(W)) + 0.5 * std::sqrt(2.0 * double(W - H) * double(W - H));
    else
        dg = std::sqrt(2.0 * double(H) * double(H)) + 0.5 * std::sqrt(2.0 * double(H - W) * double(H - W));
    // dg equals sqrt(2) * (W + H) / 2, and d multiplies by sqrt(2) again, so d is about W + H
    // times the progress fraction. For 640 x 480 at half way, c is 396, d is 560 and k0 is -80.
    const int64_t c = TruncInt64(dg * pr.position / pr.duration + 0.5);
    const int64_t d = TruncInt64(std::sqrt(2.0 * double(c) * double(c)) + 0.5);
    const int64_t k0 = H - d;

    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) {
            const int64_t off = y * P + x;
            if (y <= k0 || x >= d) {
                outP.y[off] = fromP.y[off];
                outP.u[off] = fromP.u[off];
                outP.v[off] = fromP.v[off];
            } else if (x <= y - k0) {
                outP.y[off] = toP.y[off];
                outP.u[off] = toP.u[off];
                outP.v[off] = toP.v[off];
            } else {
                // Mirroring in the crease x = y - k0 swaps the axes. Since 0 < y - k0 < x < d
                // here, the source row lies between y and H and the source column left of x,
                // inside the plane.
                const int64_t so = (x + k0) * P + (y - k0);
                outP.u[off] = fromP.u[so];
                outP.v[off] = fromP.v[so];
                int64_t v = fromP.y[so];
                if (x < y - k0 + F) {
                    const int64_t t = 1024 * (x - y + k0);
                    // Only the quarter of F nearest the crease is darkened, towards black at the
                    // fold. With F = 40, five samples out, t is 5120 against 10240, so luma 216
                    // becomes 116.
                    if (t <= 256 * F) {
                        v = ((v - 16) * t) / (256 * F) + 16;
                        if (v > 235) v = 235;
                    }
                }
                outP.y[off] = uint8_t(v);
            }
        }

    const int64_t ys = k0 + S > 0 ? k0 + S : 0;
    // Scales luma already in out, so it must follow the loop above.
    for (int64_t r = ys; r < H; ++r) {
        const int64_t t = r - k0 - S;
        // The shadow deepens over its first S rows, then stays at full strength.
        const int64_t m = t < S ? t : S;
        int64_t acc = m * S;
        for (int64_t i = 0; i < S; ++i, acc -= m) {
            const int64_t x = d + i;
            if (x >= W) continue;
            // With S = m = 20, i = 10 gives acc 200 and q 10, which halves the luma.
            const int64_t q = acc / S;
            uint8_t &lum = outP.y[r * P + x];
            // Where m = S the flap's edge column goes to luma 0, below black.
            lum = uint8_t(((S - q) * lum) / S);
        }
    }
}

// Near both ends, around the corners' crossings, and half way.
const Registrar reg("roll_right_top", &RollRightTop, nullptr, {0.001, 0.01, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.999});

}  // namespace
}  // namespace efx::ref
