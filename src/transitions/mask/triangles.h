// The four triangles cut by a frame's diagonals, shared by "Triangle2" and
// "Triangle3": a left and a right triangle on the side edges, a top and a
// bottom one on the top and bottom edges. The apexes of the left and right
// triangles are pulled from the centre toward their bases by insetX columns,
// those of the top and bottom triangles by insetY rows. Bases lie on column 0,
// column 2*cx, row 0 and row 2*cy.
#pragma once

#include <cstdint>

#include "frame/numeric.h"
#include "frame/planes.h"

namespace efx {

// Slope of a triangle's half-size: centre / (span + 0.000001). The addend
// keeps the divisor off zero when an inset reaches its centre coordinate.
inline double TriangleSlope(int32_t centre, int64_t span) {
    return double(centre) / (double(span) + 0.000001);
}

// Half-size at `distance` from the apex: trunc(slope * distance + 0.5).
inline int64_t TriangleHalf(double slope, int64_t distance) { return TruncInt(slope * double(distance) + 0.5); }

inline int64_t Distance(int64_t a, int64_t b) { return a < b ? b - a : a - b; }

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

// Centre coordinate of a triangle or ring transition, (n + 1)/2.
inline int32_t MaskCentre(int32_t n) { return int32_t((int64_t(n) + 1) / 2); }

// Columns [begin, end) of one row.
struct ColumnRun {
    int32_t begin, end;
};

// The runs of row i (0 <= i < height) where InFourTriangles holds, sorted by
// their first column; they may overlap. Returns how many (at most four).
int FourTriangleRuns(int32_t i, int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy,
                     ColumnRun runs[4]);

// Writes every luma sample of `out` inside width x height, and the chroma
// samples of the even sites, from `inside` where InFourTriangles holds and
// from `outside` elsewhere; padding is left alone.
void DrawFourTriangles(const Planes &out, const Planes &inside, const Planes &outside, const Geometry &g,
                       int32_t insetX, int32_t insetY);

}  // namespace efx
