#include "transitions/mask/triangles.h"

#include <algorithm>

#include "frame/spans.h"

namespace efx {

// Along a row the left test is a prefix of [0, cx - insetX] (its half-size
// grows with the distance from the apex), the right test a suffix of
// [cx + insetX, width), and the top and bottom tests one run around cx whose
// half-size is fixed for the row. The prefix and suffix ends are found by
// searching for the column where the same half-size expression passes
// |i - cy|; the slope is positive wherever a side check can pass in the frame.
int FourTriangleRuns(int32_t i, int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy,
                     ColumnRun runs[4]) {
    int n = 0;
    const int64_t dy = Distance(i, cy);
    const int64_t spanX = int64_t(cx) - insetX, spanY = int64_t(cy) - insetY;
    const double slopeX = TriangleSlope(cy, spanX), slopeY = TriangleSlope(cx, spanY);

    if (spanX >= 0) {
        const int32_t hi = int32_t(std::min<int64_t>(spanX, width - 1)) + 1;
        const int32_t end =
            FirstTrue(0, hi, [&](int32_t j) { return !(TriangleHalf(slopeX, spanX - j) > dy); });
        if (end > 0) runs[n++] = {0, end};
    }
    const int64_t apexRight = int64_t(cx) + insetX;
    if (apexRight < width) {
        const int32_t lo = int32_t(std::max<int64_t>(apexRight, 0));
        const int32_t begin =
            FirstTrue(lo, width, [&](int32_t j) { return TriangleHalf(slopeX, j - apexRight) > dy; });
        if (begin < width) runs[n++] = {begin, width};
    }
    auto middle = [&](int64_t t) {
        const int64_t b = std::max<int64_t>(int64_t(cx) - t, 0), e = std::min<int64_t>(int64_t(cx) + t + 1, width);
        if (b < e) runs[n++] = {int32_t(b), int32_t(e)};
    };
    if (i <= spanY) middle(TriangleHalf(slopeY, spanY - i));
    const int64_t apexBottom = int64_t(cy) + insetY;
    if (i >= apexBottom) middle(TriangleHalf(slopeY, i - apexBottom));

    std::sort(runs, runs + n, [](const ColumnRun &a, const ColumnRun &b) { return a.begin < b.begin; });
    return n;
}

void DrawFourTriangles(const Planes &out, const Planes &inside, const Planes &outside, const Geometry &g,
                       int32_t insetX, int32_t insetY) {
    const int32_t cx = MaskCentre(g.width), cy = MaskCentre(g.height);
    ColumnRun runs[4];
    for (int32_t i = 0; i < g.height; ++i) {
        const int n = FourTriangleRuns(i, g.width, insetX, insetY, cx, cy, runs);
        RowSpans row(out, g, i);
        int32_t done = 0;
        for (int k = 0; k < n; ++k) {
            if (runs[k].end <= done) continue;
            if (runs[k].begin > done) row.Add(outside, done, runs[k].begin);
            row.Add(inside, std::max(runs[k].begin, done), runs[k].end);
            done = runs[k].end;
        }
        row.Add(outside, done, g.width);
    }
}

}  // namespace efx
