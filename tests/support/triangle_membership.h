// The four triangles' membership tests pixel by pixel, as the literal
// reference and the tests ask them; the transitions draw their runs instead
// (FourTriangleRuns in transitions/mask/triangles.h).
#pragma once

#include <cstdint>

#include "transitions/mask/triangles.h"

namespace efx {

// Left triangle: j <= cx - insetX and cy - t < i < cy + t (rows strictly
// inside, so its apex column holds no pixel).
inline bool InLeftTriangle(int32_t i, int32_t j, int32_t insetX, int32_t cx, int32_t cy) {
    const int64_t span = int64_t(cx) - insetX;
    if (j > span) return false;
    const int64_t t = TriangleHalf(TriangleSlope(cy, span), span - j);
    return cy - t < i && i < cy + t;
}

// Right triangle: j >= cx + insetX and cy - t < i < cy + t.
inline bool InRightTriangle(int32_t i, int32_t j, int32_t insetX, int32_t cx, int32_t cy) {
    const int64_t apex = int64_t(cx) + insetX;
    if (j < apex) return false;
    const int64_t t = TriangleHalf(TriangleSlope(cy, int64_t(cx) - insetX), j - apex);
    return cy - t < i && i < cy + t;
}

// Top triangle: i <= cy - insetY and cx - t <= j <= cx + t (columns
// inclusive, so its apex pixel (cy - insetY, cx) holds).
inline bool InTopTriangle(int32_t i, int32_t j, int32_t insetY, int32_t cx, int32_t cy) {
    const int64_t span = int64_t(cy) - insetY;
    if (i > span) return false;
    const int64_t t = TriangleHalf(TriangleSlope(cx, span), span - i);
    return cx - t <= j && j <= cx + t;
}

// Bottom triangle: i >= cy + insetY and cx - t <= j <= cx + t.
inline bool InBottomTriangle(int32_t i, int32_t j, int32_t insetY, int32_t cx, int32_t cy) {
    const int64_t apex = int64_t(cy) + insetY;
    if (i < apex) return false;
    const int64_t t = TriangleHalf(TriangleSlope(cx, int64_t(cy) - insetY), i - apex);
    return cx - t <= j && j <= cx + t;
}

// At least one of the four, tried left, right, top, bottom.
inline bool InFourTriangles(int32_t i, int32_t j, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy) {
    return InLeftTriangle(i, j, insetX, cx, cy) || InRightTriangle(i, j, insetX, cx, cy) ||
           InTopTriangle(i, j, insetY, cx, cy) || InBottomTriangle(i, j, insetY, cx, cy);
}

}  // namespace efx
