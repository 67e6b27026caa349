// "MoveRect_1": nine by seven tiles flying straight out from the centre, each
// corner along the direction (x, 2y).
#include "transitions/tiles/tile_grid.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Away from the vertical centre line by spread / 2 = width x f / 4.
double Horizontal(double sign, double spread, double) { return (sign * spread) * 0.5; }

// Away from the horizontal centre line by spread x |y / x|.
double Vertical(double y, double x, double spread, double sign2, double, double) {
    return ((y / x) * spread) * sign2;
}

constexpr TileMotion kMotion = {9, 7, &Horizontal, &Vertical};

}  // namespace

void ERASEFX_CALL MoveRect1(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    DrawTileGrid(out, from, to, *progress, kMotion);
}

}  // namespace efx
