// The triangle tests of "4Triangle": the frame split at column splitX =
// (width + 1)/2, each half cut along its own diagonal, the lower-left
// triangles slid left and the upper-right ones slid right by `shift`.
#pragma once

#include <cstdint>

#include "frame/numeric.h"

namespace efx {

// Row bound of one test: an integer column difference times `slope`, rounded.
inline int32_t TriangleRows(int32_t difference, double slope) { return TruncInt(difference * slope + 0.5); }

// Lower-left triangle of the left half (A), then of the right half (B); both
// row bounds inclusive. B measures from width - j - shift, not from
// 2*splitX - j - shift: with an odd width that leaves a sliver gap to D.
inline bool InLowerTriangles(int32_t i, int32_t j, int32_t width, int32_t height, int32_t shift, double slope) {
    const int32_t splitX = int32_t((int64_t(width) + 1) / 2);
    if (j < int64_t(splitX) - shift && i >= height - TriangleRows(splitX - j - shift, slope)) return true;
    return j >= splitX && j < 2 * int64_t(splitX) - shift && i >= height - TriangleRows(width - j - shift, slope);
}

// Upper-right triangle of the left half (C): reaches column splitX itself,
// one column into the right half; row bound exclusive.
inline bool InUpperLeftTriangle(int32_t i, int32_t j, int32_t splitX, int32_t shift, double slope) {
    return j >= shift && j <= splitX && i < TriangleRows(j - shift, slope);
}

// Upper-right triangle of the right half (D); row bound exclusive.
inline bool InUpperRightTriangle(int32_t i, int32_t j, int32_t splitX, int32_t shift, double slope) {
    return j >= int64_t(splitX) + shift && i < TriangleRows(j - splitX - shift, slope);
}

}  // namespace efx
