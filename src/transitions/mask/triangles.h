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

// Centre coordinate of a triangle or ring transition, (n + 1)/2.
inline int32_t MaskCentre(int32_t n) { return int32_t((int64_t(n) + 1) / 2); }

// Columns [begin, end) of one row.
struct ColumnRun {
    int32_t begin, end;
};

// The runs of the rows inside one of the four triangles, planned row by
// row: the left and right runs end where the same half-size first exceeds
// |i - cy|, a distance followed from the previous row asked for, so rows
// asked in order cost a few steps each.
class FourTriangleRows {
public:
    FourTriangleRows(int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy);

    // The runs of row i (0 <= i < height; the per-pixel tests are
    // tests/support/triangle_membership.h), sorted by their first column;
    // they may overlap. Returns how many (at most four).
    int Runs(int32_t i, ColumnRun runs[4]);

private:
    int32_t width_, cx_, cy_;
    int64_t spanX_, spanY_, apexRight_, apexBottom_, cap_;
    double slopeX_, slopeY_;
    int64_t beyond_ = 0;  // the last row's distance, at most cap_
};

// The runs of row i, planned afresh.
int FourTriangleRuns(int32_t i, int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy,
                     ColumnRun runs[4]);

// Writes every luma sample of `out` inside width x height, and the chroma
// samples of the even sites, from `inside` inside the four triangles and
// from `outside` elsewhere; padding is left alone.
void DrawFourTriangles(const Planes &out, const Planes &inside, const Planes &outside, const Geometry &g,
                       int32_t insetX, int32_t insetY);

}  // namespace efx
