#include "transitions/mask/triangles.h"

#include <algorithm>

#include "frame/spans.h"

namespace efx {

namespace {

// Smallest distance d in [lo, hi] whose half-size TriangleHalf(slope, d)
// exceeds `limit`, or hi + 1 when none does; slope > 0, so the half-size
// never falls as d grows. The quotient (limit + 0.5) / slope lands on or
// next to the answer; the exact expression then settles it.
int64_t FirstDistanceBeyond(double slope, int64_t limit, int64_t lo, int64_t hi) {
    if (lo > hi) return hi + 1;
    const double guess = (double(limit) + 0.5) / slope;
    int64_t d = guess <= double(lo) ? lo : (guess >= double(hi) ? hi : TruncInt64(guess));
    auto beyond = [&](int64_t x) { return TriangleHalf(slope, x) > limit; };
    while (d > lo && beyond(d - 1)) --d;
    while (d <= hi && !beyond(d)) ++d;
    return d;
}

}  // namespace

// Along a row the left test holds on a prefix of [0, cx - insetX] (its
// half-size grows with the distance from the apex), the right test on a
// suffix of [cx + insetX, width), and the top and bottom tests on one run
// around cx whose half-size is fixed for the row. The prefix and suffix ends
// are the distances where the same half-size expression first exceeds
// |i - cy|; the slope is positive wherever a side check can pass in the frame.
int FourTriangleRuns(int32_t i, int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy,
                     ColumnRun runs[4]) {
    int n = 0;
    const int64_t dy = Distance(i, cy);
    const int64_t spanX = int64_t(cx) - insetX, spanY = int64_t(cy) - insetY;
    const double slopeX = TriangleSlope(cy, spanX), slopeY = TriangleSlope(cx, spanY);

    if (spanX >= 0) {
        // Columns j = spanX - d for d in [spanX - min(spanX, width - 1), spanX].
        const int64_t jHi = std::min<int64_t>(spanX, width - 1);
        const int64_t d0 = FirstDistanceBeyond(slopeX, dy, spanX - jHi, spanX);
        if (d0 <= spanX) runs[n++] = {0, int32_t(spanX - d0 + 1)};
    }
    const int64_t apexRight = int64_t(cx) + insetX;
    if (apexRight < width) {
        // Columns j = apexRight + d for d in [max(-apexRight, 0), width - 1 - apexRight].
        const int64_t hi = width - 1 - apexRight;
        const int64_t d0 = FirstDistanceBeyond(slopeX, dy, std::max<int64_t>(-apexRight, 0), hi);
        if (d0 <= hi) runs[n++] = {int32_t(apexRight + d0), width};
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
