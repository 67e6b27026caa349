// "MoveRect_2": ten by eight tiles creeping sideways from the vertical centre
// line and swinging away from the horizontal one and back, most at f = 1/3.
#include "transitions/tiles/tile_grid.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Away from the vertical centre line by spread x f / 3 = width x f^2 / 6.
double Horizontal(double sign, double spread, double f) { return ((sign * spread) * f) / 3.0; }

// Away from the horizontal centre line by spread x tileW x (1 - f) x |y / x| / 5.
double Vertical(double y, double x, double spread, double sign2, double tileW, double f) {
    return (((((y / x) * spread) * sign2) * tileW) / 5.0) * (1.0 - f);
}

constexpr TileMotion kMotion = {10, 8, &Horizontal, &Vertical};

}  // namespace

void ERASEFX_CALL MoveRect2(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    DrawTileGrid(out, from, to, *progress, kMotion);
}

}  // namespace efx
