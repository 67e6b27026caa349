// roll, literally: every row in order, left strip, right strip (the one copy
// that addresses the second chroma plane with vPitch), then the shaded,
// mirrored band sample by sample. Every access goes through a plane-checked
// accessor: a byte outside a plane's rows x pitch is neither read nor written.
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "transitions/rows/roll_widths.h"

namespace efx::ref {
namespace {

struct Checked {
    uint8_t *data;
    int64_t end;
    bool Inside(int64_t at) const { return at >= 0 && at < end; }
};
struct CheckedIn {
    const uint8_t *data;
    int64_t end;
    bool Inside(int64_t at) const { return at >= 0 && at < end; }
};

int64_t End(int32_t rows, int32_t pitch) { return rows > 0 && pitch > 0 ? int64_t(rows) * pitch : 0; }

// out at `dst` = src at `srcAt`, when both lie inside their planes.
void Put(const Checked &out, int64_t dst, const CheckedIn &src, int64_t srcAt) {
    if (out.Inside(dst) && src.Inside(srcAt)) out.data[dst] = src.data[srcAt];
}

void Roll(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress, const uint32_t *) {
    const Geometry g = GeometryOf(*out);
    // Planes too narrow for their rows (vPitch included): nothing is drawn.
    if (!PitchesHoldRows420(g) || g.vPitch < ChromaCols(g.width)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t W = g.width;
    const int32_t Bw = RollBandWidth(g.width);
    int32_t e = TruncInt(g.width * pr.position / pr.duration + 0.5);
    if (e > g.width) e = g.width;
    if (e < 0) e = 0;
    const int32_t gw = e < Bw ? e : Bw;
    const int32_t cw = (g.width + 1) / 2;

    const int32_t crows = (g.height + 1) / 2;
    const int64_t yEnd = End(g.height, g.yPitch), uEnd = End(crows, g.uPitch), vEnd = End(crows, g.vPitch);
    const Checked oy{out->yPlane, yEnd}, ou{out->uPlane, uEnd}, ov{out->vPlane, vEnd};
    const CheckedIn ay{to->yPlane, yEnd}, au{to->uPlane, uEnd}, av{to->vPlane, vEnd};
    const CheckedIn by{from->yPlane, yEnd}, bu{from->uPlane, uEnd}, bv{from->vPlane, vEnd};

    for (int64_t y = 0; y < g.height; ++y) {
        const int64_t ry = y * g.yPitch, ru = (y / 2) * g.uPitch, rv = (y / 2) * g.vPitch;
        // Left strip.
        if (e > 0) {
            for (int64_t x = 0; x < e; ++x) Put(oy, ry + x, ay, ry + x);
            if (y % 2 == 0)
                for (int64_t k = 0; k < (e + 1) / 2; ++k) {
                    Put(ou, ru + k, au, ru + k);
                    Put(ov, ru + k, av, ru + k);
                }
        }
        // Right strip. Its chroma runs to the last chroma column of the row
        // (cw - e/2 samples): for an odd W and an odd e, (W - e + 1)/2 samples
        // would stop one short of column (W - 1)/2 and leave it unwritten.
        if (W - e > 0) {
            for (int64_t x = e; x < W; ++x) Put(oy, ry + x, by, ry + x);
            if (y % 2 == 0)
                for (int64_t k = 0; k < cw - e / 2; ++k) {
                    Put(ou, ru + e / 2 + k, bu, ru + e / 2 + k);
                    Put(ov, rv + e / 2 + k, bv, rv + e / 2 + k);
                }
        }
        // The roll over the right strip.
        for (int32_t j = 0; j < gw; ++j) {
            const int64_t x = int64_t(e) + j;
            if (x >= W) continue;
            const int64_t sx = 2 * int64_t(e) - x;
            const int32_t t = 1024 * j;
            const int32_t a = t <= 512 * gw ? t : 1024 * gw - t;
            const int32_t h = ((a - 256 * gw) * 100) / (256 * gw);
            if (oy.Inside(ry + x) && by.Inside(ry + sx)) {
                int32_t v = by.data[ry + sx] + h;
                if (v > 235) v = 235;
                if (v < 16) v = 16;
                oy.data[ry + x] = uint8_t(v);
            }
            if (y % 2 == 0) {
                int64_t cs = (2 * int64_t(e) - x + 1) / 2;
                // Even W, e = W - 1: cs = W/2 lies one past the row's last
                // chroma sample; the read is held at the last one.
                if (cs > cw - 1) cs = cw - 1;
                Put(ou, ru + x / 2, bu, ru + cs);
                Put(ov, ru + x / 2, bv, ru + cs);
            }
        }
    }
}

// The band growing with the boundary, and the band cut at the right edge.
const Registrar reg("roll", &Roll, nullptr, {0.005, 0.01, 0.02, 0.05, 0.95, 0.98, 0.99, 0.995, 0.999});

}  // namespace
}  // namespace efx::ref
