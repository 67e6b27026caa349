// MoveRect_1, literally: divisors 9 and 7, the corner moved by
// (sign x spread) x 0.5 and ((y / x) x spread) x sign2.
#include "reference/reference.h"
#include "reference/tiles/tile_grid.h"

namespace efx::ref {
namespace {

double Horizontal(double sign, double spread, double) { return (sign * spread) * 0.5; }
double Vertical(double y, double x, double spread, double sign2, double, double) { return ((y / x) * spread) * sign2; }

void MoveRect1(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
               const uint32_t *) {
    TileGrid(out, from, to, *progress, GridTerms{9, 7, &Horizontal, &Vertical});
}

const Registrar reg("MoveRect_1", &MoveRect1, nullptr, {0.999, 0.9995, 0.5, 2.0 / 3.0});

}  // namespace
}  // namespace efx::ref
