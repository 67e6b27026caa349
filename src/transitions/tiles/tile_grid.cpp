#include "transitions/tiles/tile_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"

namespace efx {
namespace {

constexpr int kGridColumns = 10;
constexpr int kGridCells = 100;

// floor(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

template <int kStep>
inline void GatherFixed(const uint8_t *src, uint8_t *dst, int64_t n) {
    for (int64_t t = 0; t < n; ++t) dst[t] = src[kStep * t];
}

// n samples: dst[t] = src[step * t]. Steps 1 and 2 (f below 2/3) get loops
// the compiler vectorises.
inline void Gather(const uint8_t *src, int64_t step, uint8_t *dst, int64_t n) {
    if (step == 1) {
        std::memcpy(dst, src, size_t(n));
    } else if (step == 2) {
        GatherFixed<2>(src, dst, n);
    } else {
        for (int64_t t = 0; t < n; ++t) dst[t] = src[step * t];
    }
}

}  // namespace

void DrawTileGrid(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                  const TransProgress &progress, const TileMotion &motion) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for their rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const int32_t chromaRows = ChromaRows(g.height);

    // The background: every visible luma sample and every chroma sample that
    // covers one, from `to`; padding untouched.
    CopyRows(to.y, g.yPitch, out.y, g.yPitch, g.width, g.height);
    CopyRows(to.u, g.uPitch, out.u, g.uPitch, ChromaCols(g.width), chromaRows);
    CopyRows(to.v, g.uPitch, out.v, g.uPitch, ChromaCols(g.width), chromaRows);

    const Progress pr = EffectiveProgress(progress);
    const double f = pr.position / pr.duration;
    const double halfW = double(g.width / 2), halfH = double(g.height / 2);
    const double cellW = double(g.width / motion.columnDivisor), cellH = double(g.height / motion.rowDivisor);
    const double tileW = (1.0 - f) * cellW, tileH = (1.0 - f) * cellH;
    const double spread = (g.width * f) * 0.5;

    TileCell cells[kGridCells];
    for (int n = 0; n < kGridCells; ++n) {
        TileCell &c = cells[n];
        const int col = n % kGridColumns, row = n / kGridColumns;
        c.x = col * cellW - halfW;
        c.y = -(row * cellH - halfH);
        const double sign = c.x < 0 ? -1.0 : 1.0;
        c.x2 = c.x + motion.horizontal(sign, spread, f);
        if (c.x == 0) {
            // A corner on the vertical centre line moves vertically with its
            // left neighbour. Cell 0 has none; its x is 0 only for a width
            // below 2, where no tile is drawn.
            c.y2 = n > 0 ? cells[n - 1].y2 : c.y;
        } else {
            const double sign2 = c.x2 > 0 ? 1.0 : -1.0;
            c.y2 = c.y + motion.vertical(c.y, c.x, spread, sign2, tileW, f);
        }
    }

    if (!(tileH > 0) || !(tileW > 0)) return;
    // Steps of 1 right before the end, where the sizes approach 0.
    int64_t stepX = 1, stepY = 1;
    if (!(f > 0.999)) {
        stepX = TruncInt(cellW / tileW);
        stepY = TruncInt(cellH / tileH);
    }
    // f lies in [0, 1] after EffectiveProgress, so a tile never exceeds its
    // cell and the steps are at least 1; the bounds below hold the loops
    // finite whatever f is.
    stepX = std::max<int64_t>(stepX, 1);
    stepY = std::max<int64_t>(stepY, 1);
    // A tile is ceil(tileW) x ceil(tileH) pixels: tx < tileW for whole tx.
    const int64_t tilesW = std::min<int64_t>(TruncInt64(std::ceil(tileW)), int64_t(cellW));
    const int64_t tilesH = std::min<int64_t>(TruncInt64(std::ceil(tileH)), int64_t(cellH));
    // The linear limit of a luma index, width x height - 1: inside the plane
    // since yPitch >= width, and with yPitch > width it skips the bottom rows.
    const int64_t W = g.width, H = g.height, yPitch = g.yPitch, uPitch = g.uPitch;
    const int64_t lumaLast = W * H - 1;
    const int64_t chromaLast = int64_t(chromaRows) * uPitch - 1;

    for (int n = 0; n < kGridCells; ++n) {
        const TileCell &c = cells[n];
        const int64_t X0 = TruncInt(c.x2 + halfW), Y0 = TruncInt(halfH - c.y2);
        // The cell's own top-left pixel, col x cellW and row x cellH: never negative.
        const int64_t SX0 = TruncInt(c.x + halfW), SY0 = TruncInt(halfH - c.y);
        // Rows with 0 <= py <= H - 2 and columns with 0 <= px <= W - 2: no tile
        // draws the last luma row or column.
        const int64_t ty0 = std::max<int64_t>(0, -Y0), ty1 = std::min<int64_t>(tilesH - 1, H - 2 - Y0);
        const int64_t txLo = std::max<int64_t>(0, -X0), txHi = std::min<int64_t>(tilesW - 1, W - 2 - X0);
        if (txLo > txHi) continue;
        for (int64_t ty = ty0; ty <= ty1; ++ty) {
            const int64_t py = Y0 + ty, srcRow = SY0 + stepY * ty;
            const int64_t dstRow = py * yPitch, srcRowAt = srcRow * yPitch;
            // dst = dstRow + X0 + tx and src = srcRowAt + SX0 + stepX tx rise
            // with tx from 0 or more: keep both at or below lumaLast.
            const int64_t srcRoom = lumaLast - srcRowAt - SX0;
            if (srcRoom < 0) continue;
            const int64_t lo = txLo;
            const int64_t hi = std::min({txHi, lumaLast - dstRow - X0, srcRoom / stepX});
            if (lo > hi) continue;
            Gather(from.y + srcRowAt + SX0 + stepX * lo, stepX, out.y + dstRow + X0 + lo, hi - lo + 1);

            if (ty % 2 != 0) continue;
            // Chroma at the even sites of the tile (tx and ty even):
            // dstC = (py/2) uPitch + (X0 + tx)/2, srcC = (srcRow/2) uPitch +
            // (SX0 + stepX tx)/2. A source column at or beyond the width reads
            // on into the next chroma row, and in the bottom rows srcC can
            // pass the end of the chroma plane: such a chroma write is skipped
            // and the site keeps the background. dstC stays inside: py <= H - 2
            // and px <= W - 2.
            const int64_t dstCRow = (py / 2) * uPitch, srcCRow = (srcRow / 2) * uPitch;
            const int64_t cLo = lo + (lo & 1);
            const int64_t cHi = std::min(hi, FloorDiv(2 * (chromaLast - srcCRow) + 1 - SX0, stepX));
            if (cLo > cHi) continue;
            const int64_t count = (cHi - cLo) / 2 + 1;
            const int64_t dC = dstCRow + (X0 + cLo) / 2, sC = srcCRow + (SX0 + stepX * cLo) / 2;
            Gather(from.u + sC, stepX, out.u + dC, count);
            Gather(from.v + sC, stepX, out.v + dC, count);
        }
    }
}

}  // namespace efx
