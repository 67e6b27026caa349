// "roll": a vertical boundary moves left to right; `to` left of it, `from`
// right of it, and just right of it a band of up to Bw columns showing the
// columns of `from` left of the boundary, mirrored and shaded like a
// cylinder.
#include <cstdint>
#include <cstring>

#include "frame/band_mirror.h"
#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/row_blocks.h"
#include "transitions/rows/roll_widths.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

constexpr int32_t kMaxBand = 78;
constexpr int32_t kLumaFloor = 16;
constexpr int32_t kLumaCeiling = 235;

// Shading offset of band column j of a band g wide, a triangle in fixed-point
// steps of 1024 per column: with t = 1024j, a = t for t <= 512g, else 1024g - t,
//   h(j) = ((a - 256g) * 100) / (256g)     (-100 at the edges, +100 mid-band).
inline void ShadingTable(int32_t g, int16_t *h) {
    for (int32_t j = 0; j < g; ++j) {
        const int32_t t = 1024 * j;
        const int32_t a = t <= 512 * g ? t : 1024 * g - t;
        h[j] = static_cast<int16_t>(((a - 256 * g) * 100) / (256 * g));
    }
}

// dst[j] = src[-j] for j in [0, n): eight bytes at a time through a byte
// swap, the rest one by one.
inline void ReverseBytes(const uint8_t *src, uint8_t *dst, int32_t n) {
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        uint64_t w;
        std::memcpy(&w, src - j - 7, sizeof w);
        w = __builtin_bswap64(w);
        std::memcpy(dst + j, &w, sizeof w);
    }
    for (; j < n; ++j) dst[j] = src[-j];
}

// The band's chroma on the second plane addressed with uPitch: dst[at + c0 + k]
// = src[at + s0 - k] for k in [0, n), each access held inside the plane's
// [0, end) of rows x vPitch bytes.
inline void MirrorWithin(const uint8_t *src, uint8_t *dst, int64_t at, int32_t c0, int32_t s0, int32_t n,
                         int64_t end) {
    if (at + c0 >= 0 && at + c0 + n <= end && at + s0 - n + 1 >= 0 && at + s0 < end)
        return ReverseBytes(src + at + s0, dst + at + c0, n);
    for (int32_t k = 0; k < n; ++k) {
        const int64_t d = at + c0 + k, s = at + s0 - k;
        if (d >= 0 && d < end && s >= 0 && s < end) dst[d] = src[s];
    }
}

}  // namespace

// Boundary e = trunc(W * position / duration + 0.5) held to 0 ... W, band
// width g = min(e, Bw). Every row, in order: columns [0, e) from `to`,
// [e, W) from `from`, then the band over [e, e + g) (cut at W), luma column
// e + j mirroring column e - j. Chroma on even rows: (e + 1)/2 samples of `to`,
// `from` from column e/2 on, and band chroma column c taking `from` column
// e - c (both band columns 2c and 2c + 1 read the same sample, the odd one
// writing last). Only the W luma columns and the chroma samples covering them
// are written.
void ERASEFX_CALL Roll(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                       TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for their rows (vPitch included,
    // which this transition reads): nothing is drawn.
    if (!PitchesHoldRows420(g) || g.vPitch < ChromaCols(g.width)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int32_t W = g.width, cw = ChromaCols(W);
    const int32_t e = Clamp(RoundHalfUp(W * pr.position / pr.duration), 0, W);
    const int32_t band = RollBandWidth(W) < e ? RollBandWidth(W) : e;
    const int32_t cut = W - e < band ? W - e : band;  // band columns inside the row

    int16_t shade[kMaxBand];
    ShadingTable(band, shade);
    // Band chroma columns c0 ... c0 + nc - 1 mirror `from` columns s0, s0 - 1,
    // ... With an even W and e = W - 1 the band's one column would read chroma
    // column W/2, one past the row's last sample: the read is held at the last
    // column (which the right strip has just written from there too).
    const int32_t c0 = e / 2, nc = cut > 0 ? (e + cut - 1) / 2 - c0 + 1 : 0;
    const int32_t s0 = e - c0 < cw - 1 ? e - c0 : cw - 1;

    // The second chroma plane holds rows of vPitch bytes; the left strip and
    // the band address it with uPitch, so with uPitch > vPitch their rows run
    // past it: those accesses are held inside its extent.
    const int64_t vEnd = PlaneEnd(ChromaRows(g.height), g.vPitch);
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);

    auto draw = [&](auto copy) {
        for (int32_t y = 0; y < g.height; ++y) {
            const int64_t row = At(y, g.yPitch, 0);
            copy(to.y + row, out.y + row, 0, e, W);
            copy(from.y + row, out.y + row, e + cut, W, W);
            ShadedMirror(from.y + row + e, out.y + row + e, shade, cut, kLumaFloor, kLumaCeiling);
            if (y % 2 != 0) continue;
            const int64_t cu = At(y / 2, g.uPitch, 0), cv = At(y / 2, g.vPitch, 0);
            if (e > 0) {
                copy(to.u + cu, out.u + cu, 0, (e + 1) / 2, cw);
                CopySpanWithin(to.v, out.v, cu, (e + 1) / 2, vEnd);
            }
            if (W - e > 0) {
                // The right strip runs to the row's last chroma sample: with an odd
                // W and an odd e, (W - e + 1)/2 samples from e/2 would stop one
                // short and leave column (W - 1)/2 unwritten.
                copy(from.u + cu, out.u + cu, e / 2, cw, cw);
                // The one copy that addresses the second chroma plane with vPitch.
                copy(from.v + cv, out.v + cv, e / 2, cw, cw);
            }
            ReverseBytes(from.u + cu + s0, out.u + cu + c0, nc);
            MirrorWithin(from.v, out.v, cu, c0, s0, nc, vEnd);
        }
    };
    // Past the last-level cache the strips stream, by whole lines only.
    WithLineCopy(g, draw);
}

}  // namespace efx
