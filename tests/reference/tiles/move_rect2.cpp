// MoveRect_2, literally: divisors 10 and 8, the corner moved by
// ((sign x spread) x f) / 3 and (((((y / x) x spread) x sign2) x tileW) / 5) x (1 - f).
#include "reference/reference.h"
#include "reference/tiles/tile_grid.h"

namespace efx::ref {
namespace {

double Horizontal(double sign, double spread, double f) { return ((sign * spread) * f) / 3; }
double Vertical(double y, double x, double spread, double sign2, double tileW, double f) {
    return (((((y / x) * spread) * sign2) * tileW) / 5) * (1 - f);
}

void MoveRect2(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
               const uint32_t *) {
    TileGrid(out, from, to, *progress, GridTerms{10, 8, &Horizontal, &Vertical});
}

const Registrar reg("MoveRect_2", &MoveRect2, nullptr, {0.999, 0.9995, 0.5, 2.0 / 3.0, 1.0 / 3.0});

}  // namespace
}  // namespace efx::ref
