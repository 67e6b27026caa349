// The moving-rectangle grid, literally: background site by site, 100 cells,
// every tile pixel tested one by one.
#pragma once

#include <cstdint>

#include "erasefx/erasefx.h"

namespace efx::ref {

struct GridTerms {
    int32_t columnDivisor, rowDivisor;
    double (*horizontal)(double sign, double spread, double f);
    double (*vertical)(double y, double x, double spread, double sign2, double tileW, double f);
};

void TileGrid(TransFrame *out, const TransFrame *from, const TransFrame *to, const TransProgress &progress,
              const GridTerms &terms);

}  // namespace efx::ref
