/*
 * Paints `to` over the whole frame, then lays up to 100 tiles cut from `from` on top, shrinking as
 * progress f grows until only the background is left at f = 1. The caller's GridTerms set the cell
 * size and, through two callbacks, how far each tile's corner moves. Corners are worked out for
 * the whole grid before drawing, in row order, because a cell may reuse its left neighbour's
 * result. Where tiles overlap, the later cell wins. The geometry of `out` addresses all three
 * frames.
 */
#include "reference/tiles/tile_grid.h"

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "support/literal.h"

namespace efx::ref {

namespace {
// Top left corner before (x, y) and after (x2, y2) the move, measured from the frame centre with y
// pointing up.
struct Cell {
    double x, y, x2, y2;
};
}  // namespace

void TileGrid(TransFrame *out, const TransFrame *from, const TransFrame *to, const TransProgress &progress,
              const GridTerms &terms) {
    const Geometry g = GeometryOf(*out);
    // Nothing to draw, or planes too narrow for their rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const int32_t W = g.width, H = g.height;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    // End of the chroma planes: no chroma sample at or past it is read.
    const int64_t chromaEnd = int64_t(ChromaRows(H)) * g.uPitch;

    // 1. Background, site by site.
    for (int32_t i = 0; i < H; ++i)
        for (int32_t j = 0; j < W; ++j) MaskSite(outP, toP, g, i, j);

    // 2. Per-call values.
    const Progress pr = EffectiveProgress(progress);
    const double f = pr.position / pr.duration;
    const double halfW = double(W / 2);
    const double halfH = double(H / 2);
    const double cellW = double(W / terms.columnDivisor);
    const double cellH = double(H / terms.rowDivisor);
    const double tileW = (1 - f) * cellW;
    const double tileH = (1 - f) * cellH;
    const double spread = (W * f) * 0.5;

    // 3. Grid.
    Cell cells[100];
    for (int n = 0; n < 100; ++n) {
        const int col = n % 10, row = n / 10;
        Cell &c = cells[n];
        c.x = col * cellW - halfW;
        c.y = -(row * cellH - halfH);
        const double sign = c.x < 0 ? -1.0 : 1.0;
        c.x2 = c.x + terms.horizontal(sign, spread, f);
        // The vertical callbacks divide by x, so a cell on the centre line takes its neighbour's
        // y2 instead. With W = 640 and divisor 10 this is column 5: 5 * 64 - 320 = 0.
        if (c.x == 0) {
            c.y2 = n > 0 ? cells[n - 1].y2 : c.y;  // cell 0 has no left neighbour
        } else {
            const double sign2 = c.x2 > 0 ? 1.0 : -1.0;
            c.y2 = c.y + terms.vertical(c.y, c.x, spread, sign2, tileW, f);
        }
    }

    // 4. Tile pass.
    for (int n = 0; n < 100; ++n) {
        const Cell &c = cells[n];
        // Also keeps the step divisions below from dividing by zero.
        if (!(tileH > 0) || !(tileW > 0)) continue;
        const int64_t X0 = TruncInt(c.x2 + halfW);
        const int64_t Y0 = TruncInt(halfH - c.y2);
        const int64_t SX0 = TruncInt(c.x + halfW);
        const int64_t SY0 = TruncInt(halfH - c.y);
        int64_t stepX, stepY;
        if (f > 0.999) {
            stepX = stepY = 1;
        } else {
            // The truncated step skips source samples to fit the cell into the smaller tile: f =
            // 0.5 gives 2, while f = 1/3 gives 1.5, cut to 1, so only part of the cell shows.
            stepX = TruncInt(cellW / tileW);
            stepY = TruncInt(cellH / tileH);
        }
        // The bounds are fractional, so a tileH of 20.4 draws 21 rows.
        for (int64_t ty = 0; ty < tileH; ++ty)
            for (int64_t tx = 0; tx < tileW; ++tx) {
                const int64_t px = X0 + tx;
                if (!(0 <= px && px <= W - 2)) continue;
                const int64_t py = Y0 + ty;
                if (!(0 <= py && py <= H - 2)) continue;
                const int64_t srcRow = SY0 + stepY * ty;
                const int64_t srcCol = SX0 + stepX * tx;
                const int64_t dst = py * g.yPitch + px;
                const int64_t src = srcRow * g.yPitch + srcCol;
                const int64_t last = int64_t(W) * H - 1;
                if (!(0 <= dst && dst <= last && 0 <= src && src <= last)) continue;
                outP.y[dst] = fromP.y[src];
                // Parity is counted within the tile, so an odd X0 still reaches each chroma column
                // once: px 5, 7, 9 go to 2, 3, 4.
                if (tx % 2 == 0 && ty % 2 == 0) {
                    const int64_t dstC = (py / 2) * g.uPitch + px / 2;
                    const int64_t srcC = (srcRow / 2) * g.uPitch + srcCol / 2;
                    // srcC may pass the end of the chroma plane: the write is skipped.
                    if (!(0 <= srcC && srcC < chromaEnd)) continue;
                    outP.u[dstC] = fromP.u[srcC];
                    outP.v[dstC] = fromP.v[srcC];
                }
            }
    }
}

}  // namespace efx::ref
