// "roll_right_top": the bottom-left corner of `from` is lifted and folded
// over along a 45-degree crease that sweeps toward the top-right corner,
// uncovering `to`; the flap is darkened along the crease and casts a shadow
// right of its vertical edge. Full-resolution frames: all three planes hold
// height rows of yPitch bytes and are addressed with yPitch.
#include <cmath>
#include <cstring>

#include "frame/divide.h"
#include "frame/extent.h"
#include "frame/isa.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shade.h"
#include "frame/shaping.h"
#include "frame/transpose.h"
#include "transitions/rows/roll_widths.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Height of the bands in which the flap is mirrored: whole 16 x 16 tiles
// are transposed in registers (the crease's tile too, above its diagonal),
// the rest (at the page edge, and on the crease where the flap is narrower
// than a tile) a sample at a time, still tile by tile so the source rows
// stay in cache.
constexpr int64_t kTile = 16;

// The curl's width F/4 for a frame `width` samples wide: F from the roll band.
constexpr int32_t CurlFold(int32_t width) { return int32_t(double(3 * RollBandWidth(width)) * 1.414 + 0.5); }
// The widest curl, of the widest band, and the exactness of its 32-bit multipliers.
constexpr int32_t kMaxCurl = CurlFold(1 << 30) / 4;
static_assert(239 * int64_t(CurlFold(1 << 30)) < (int64_t(1) << 21), "curl multipliers exact in 32 bits");

int32_t ShadowWidth(int32_t width) {
    if (width < 400) return 8;
    if (width < 600) return 12;
    if (width < 800) return 20;
    return 28;
}

// The crease of one call: y = x + k0, meeting the bottom edge at column d.
struct Crease {
    int64_t d, k0;
};

Crease CreaseOf(const Progress &pr, int64_t W, int64_t H) {
    // Both forms equal (W + H)/sqrt(2); the sum of the two roots is what is used.
    double dg;
    if (W <= H)
        dg = std::sqrt(2.0 * double(W) * double(W)) + 0.5 * std::sqrt(2.0 * double(W - H) * double(W - H));
    else
        dg = std::sqrt(2.0 * double(H) * double(H)) + 0.5 * std::sqrt(2.0 * double(H - W) * double(H - W));
    // Distances in 64 bits and 2c^2 in double: no overflow for any frame size.
    const int64_t c = TruncInt64(dg * pr.position / pr.duration + 0.5);
    const int64_t d = TruncInt64(std::sqrt(2.0 * double(c) * double(c)) + 0.5);
    return {d, H - d};
}

// out (y, x) = src (x + k0, y - k0) over one tile: out rows [y0, y1), and in
// row y the columns [max(x0, y - k0 + 1), x1).
void MirrorTile(const uint8_t *src, uint8_t *dst, int64_t pitch, int64_t k0, int64_t y0, int64_t y1, int64_t x0,
                int64_t x1) {
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t xa = y - k0 + 1 > x0 ? y - k0 + 1 : x0;
        uint8_t *o = dst + y * pitch;
        const uint8_t *s = src + (y - k0);
        for (int64_t x = xa; x < x1; ++x) o[x] = s[(x + k0) * pitch];
    }
}

// Bands of kTile rows whose flap is transposed together, whole tiles column
// by column: a tile's 16 source rows are then read on along their cache
// lines by the bands below it while those lines are still in cache.
constexpr int64_t kBlockBands = 4;

// The flap in rows [y0, y1) (y0 > k0, at most kBlockBands bands): in row y
// the columns y - k0 < x < e.
void MirrorBlock(Isa isa, const uint8_t *src, uint8_t *dst, int64_t pitch, int64_t k0, int64_t y0, int64_t y1,
                 int64_t e) {
    // Band b's whole tiles start at column xFirst + b kTile, from which on
    // every row of the band is flap; all of them end at the same column xEnd.
    const int64_t xFirst = y0 - k0 + kTile;
    const int64_t bands = (y1 - y0) / kTile;  // the full ones
    const int64_t xEnd = xFirst + kTile > e ? xFirst : xFirst + (e - xFirst) / kTile * kTile;
    // The crease's tile of each band, from column yb - k0: its part above
    // the diagonal, whole when the band's flap reaches past it.
    for (int64_t b = 0; b < bands; ++b) {
        const int64_t yb = y0 + b * kTile, xb = xFirst + b * kTile;
        if (xb <= e)
            Transpose16x16Above(src + yb * pitch + (yb - k0), ptrdiff_t(pitch), dst + yb * pitch + (yb - k0),
                                ptrdiff_t(pitch));
        else
            MirrorTile(src, dst, pitch, k0, yb, yb + kTile, yb - k0 + 1, e);
    }
    // At column x the bands 0 ... (x - xFirst)/kTile have a whole tile,
    // side by side in the source.
    for (int64_t x = xFirst; x + kTile <= e; x += kTile) {
        const int64_t count = (x - xFirst) / kTile + 1 < bands ? (x - xFirst) / kTile + 1 : bands;
        TransposeTiles(isa, src + (x + k0) * pitch + (y0 - k0), ptrdiff_t(pitch), dst + y0 * pitch + x,
                       ptrdiff_t(pitch), int32_t(count));
    }
    for (int64_t b = 0; b < bands; ++b) {
        const int64_t yb = y0 + b * kTile, xb = xFirst + b * kTile;
        for (int64_t x = xb > xEnd ? xb : xEnd; x < e; x += kTile)
            MirrorTile(src, dst, pitch, k0, yb, yb + kTile, x, x + kTile < e ? x + kTile : e);
    }
    // A last band shorter than a tile, a sample at a time.
    const int64_t yr = y0 + bands * kTile;
    for (int64_t x = yr - k0 + 1; yr < y1 && x < e; x += kTile)
        MirrorTile(src, dst, pitch, k0, yr, y1, x, x + kTile < e ? x + kTile : e);
}

}  // namespace

void ERASEFX_CALL RollRightTop(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                               TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::Smooth);
    const Geometry g = GeometryOf(*outFrame);
    // Empty frames, and a pitch below the width (rows addressed with yPitch
    // would run past the planes): nothing is drawn.
    if (!PitchHoldsRows444(g)) return;
    const int64_t W = g.width, H = g.height, P = g.yPitch;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const int32_t F = CurlFold(g.width);
    const int32_t S = ShadowWidth(g.width);
    const Crease cr = CreaseOf(pr, W, H);
    const Isa isa = ActiveIsa();
    const int64_t d = cr.d, k0 = cr.k0;
    const int64_t e = d < W ? d : W;  // the page (`from` in place) starts at column e

    // Rows: the page above the crease's start row and right of column d, the
    // uncovered `to` up to and on the crease; only columns 0 ... W - 1.
    for (int64_t y = 0; y < H; ++y) {
        const ptrdiff_t row = ptrdiff_t(y * P);
        int64_t toEnd = 0, pageFrom = 0;
        if (y > k0) {
            toEnd = y - k0 + 1 < e ? y - k0 + 1 : e;
            pageFrom = e;
        }
        for (int k = 0; k < 3; ++k) {
            const uint8_t *pa = k == 0 ? to.y : (k == 1 ? to.u : to.v);
            const uint8_t *pb = k == 0 ? from.y : (k == 1 ? from.u : from.v);
            uint8_t *po = k == 0 ? out.y : (k == 1 ? out.u : out.v);
            std::memcpy(po + row, pa + row, size_t(toEnd));
            std::memcpy(po + row + pageFrom, pb + row + pageFrom, size_t(W - pageFrom));
        }
    }

    // The flap, right of the crease and left of column d: rows y > k0,
    // columns y - k0 < x < e, mirrored across the crease tile by tile.
    const int64_t yFirst = k0 + 1 > 0 ? k0 + 1 : 0;
    for (int64_t ty = yFirst; ty < H; ty += kBlockBands * kTile) {
        const int64_t ty1 = ty + kBlockBands * kTile < H ? ty + kBlockBands * kTile : H;
        MirrorBlock(isa, from.y, out.y, P, k0, ty, ty1, e);
        MirrorBlock(isa, from.u, out.u, P, k0, ty, ty1, e);
        MirrorBlock(isa, from.v, out.v, P, k0, ty, ty1, e);
    }

    // Curl: the first F/4 columns right of the crease darken toward 16,
    // v = ((v - 16) * 1024t) / (256F) + 16 = trunc(4t(v - 16) / F) + 16 at
    // distance t, then at most 235 (no lower limit).
    const int64_t curl = F / 4;
    uint32_t scale[kMaxCurl];
    CurlScales(F, int32_t(curl), scale);
    for (int64_t y = yFirst; y < H; ++y) {
        const int64_t x0 = y - k0 + 1;
        const int64_t n = x0 + curl <= e ? curl : e - x0;
        if (n > 0) CurlShade(isa, out.y + y * P + x0, int32_t(n), scale);
    }

    // Shadow on the page right of column d, from S rows below the flap's top
    // edge: luma Y becomes ((S - q) Y)/S with q = (m (S - i))/S, m = min(t, S).
    // Where m = S the column d itself goes to luma 0, darker than black.
    const int64_t ys = k0 + S > 0 ? k0 + S : 0;
    const int64_t cols = d >= W ? 0 : (W - d < S ? W - d : S);
    const FixedDivisor byS(uint32_t(S), 13);
    int32_t factor[32];
    int64_t lastM = -1;
    for (int64_t r = ys; r < H && cols > 0; ++r) {
        const int64_t t = r - k0 - S;
        const int64_t m = t < S ? t : S;
        if (m != lastM) {
            for (int32_t i = 0; i < S; ++i) factor[i] = S - int32_t((m * (S - i)) / S);
            lastM = m;
        }
        uint8_t *p = out.y + r * P + d;
        for (int64_t i = 0; i < cols; ++i) p[i] = uint8_t(byS.Floor(uint32_t(factor[i] * p[i])));
    }
}

}  // namespace efx
