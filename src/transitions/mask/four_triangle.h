// The triangle tests of "4Triangle": the frame split at column splitX =
// (width + 1)/2, each half cut along its own diagonal, the lower-left
// triangles slid left and the upper-right ones slid right by `shift`.
//   A, lower-left of the left half: j < splitX - shift and
//      i >= height - TriangleRows(splitX - j - shift, slope);
//   B, lower-left of the right half: splitX <= j < 2*splitX - shift and
//      i >= height - TriangleRows(width - j - shift, slope) (measured from
//      width - j - shift, not 2*splitX - j - shift: with an odd width that
//      leaves a sliver gap to D);
//   C, upper-right of the left half: shift <= j <= splitX (one column into
//      the right half) and i < TriangleRows(j - shift, slope);
//   D, upper-right of the right half: j >= splitX + shift and
//      i < TriangleRows(j - splitX - shift, slope).
#pragma once

#include <cstdint>

#include "frame/numeric.h"

namespace efx {

// Row bound of one test: an integer column difference times `slope`, rounded.
inline int32_t TriangleRows(int32_t difference, double slope) { return TruncInt(difference * slope + 0.5); }

}  // namespace efx
