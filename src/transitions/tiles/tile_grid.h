// The moving-rectangle procedure shared by MoveRect_1 and MoveRect_2: `to` as
// the background, `from` cut into a 10 x 10 grid of cells, each redrawn as a
// tile that shrinks to (1 - f) of its cell while its corner moves outward.
#pragma once

#include <cstdint>

#include "erasefx/erasefx.h"

namespace efx {

// One grid cell: its top-left corner relative to the picture centre (y
// upward) and its displaced corner.
struct TileCell {
    double x;
    double y;
    double x2;
    double y2;
};

// What a transition supplies: the divisors that set the cell size and the two
// terms that move a cell's corner.
struct TileMotion {
    int32_t columnDivisor;  // cellW = width / columnDivisor
    int32_t rowDivisor;     // cellH = height / rowDivisor
    // x2 = x + horizontal(sign, spread, f).
    double (*horizontal)(double sign, double spread, double f);
    // y2 = y + vertical(y, x, spread, sign2, tileW, f), for x != 0.
    double (*vertical)(double y, double x, double spread, double sign2, double tileW, double f);
};

// Renders one frame of a moving-rectangle transition. The progress is used
// unshaped and never written.
void DrawTileGrid(TransFrame *out, const TransFrame *from, const TransFrame *to, const TransProgress &progress,
                  const TileMotion &motion);

}  // namespace efx
