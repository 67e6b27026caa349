#include "transitions/mask/triangles.h"

#include <algorithm>

#include "frame/piece_row.h"
#include "frame/spans.h"

namespace efx {

// Along a row the left test holds on a prefix of [0, cx - insetX] (its
// half-size grows with the distance from the apex), the right test on a
// suffix of [cx + insetX, width), and the top and bottom tests on one run
// around cx whose half-size is fixed for the row. The prefix and suffix ends
// are at the smallest distance d whose half-size exceeds |i - cy|, clipped to
// each side's range; that d never falls as |i - cy| grows (the half-size never
// falls as d grows, the slope being positive wherever a side check can pass),
// so it is walked from the last row's value and held at one past the longer
// side's range. With a negative slope no distance passes and d rests there.
FourTriangleRows::FourTriangleRows(int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy)
    : width_(width), cx_(cx), cy_(cy), spanX_(int64_t(cx) - insetX), spanY_(int64_t(cy) - insetY),
      apexRight_(int64_t(cx) + insetX), apexBottom_(int64_t(cy) + insetY),
      cap_(std::max<int64_t>(std::max<int64_t>(spanX_, width - 1 - apexRight_), 0) + 1),
      slopeX_(TriangleSlope(cy, spanX_)), slopeY_(TriangleSlope(cx, spanY_)) {}

int FourTriangleRows::Runs(int32_t i, ColumnRun runs[4]) {
    int n = 0;
    const int64_t dy = Distance(i, cy_);
    auto beyond = [&](int64_t d) { return TriangleHalf(slopeX_, d) > dy; };
    while (beyond_ > 0 && beyond(beyond_ - 1)) --beyond_;
    while (beyond_ < cap_ && !beyond(beyond_)) ++beyond_;
    // The first distance in [lo, hi] that passes, hi + 1 when none does.
    auto first = [&](int64_t lo, int64_t hi) { return beyond_ > hi ? hi + 1 : std::max(beyond_, lo); };

    if (spanX_ >= 0) {
        // Columns j = spanX - d for d in [spanX - min(spanX, width - 1), spanX].
        const int64_t jHi = std::min<int64_t>(spanX_, width_ - 1);
        const int64_t d0 = first(spanX_ - jHi, spanX_);
        if (d0 <= spanX_) runs[n++] = {0, int32_t(spanX_ - d0 + 1)};
    }
    auto middle = [&](int64_t t) {
        const int64_t b = std::max<int64_t>(int64_t(cx_) - t, 0), e = std::min<int64_t>(int64_t(cx_) + t + 1, width_);
        if (b < e) runs[n++] = {int32_t(b), int32_t(e)};
    };
    if (i <= spanY_) middle(TriangleHalf(slopeY_, spanY_ - i));
    if (i >= apexBottom_) middle(TriangleHalf(slopeY_, i - apexBottom_));

    if (apexRight_ < width_) {
        // Columns j = apexRight + d for d in [max(-apexRight, 0), width - 1 - apexRight].
        const int64_t hi = width_ - 1 - apexRight_;
        const int64_t d0 = first(std::max<int64_t>(-apexRight_, 0), hi);
        if (d0 <= hi) runs[n++] = {int32_t(apexRight_ + d0), width_};
    }
    // Left, middle, right: already in order unless an inset is negative, so the
    // insertion sort after them costs a predicted comparison per run.
    for (int k = 1; k < n; ++k)
        for (int at = k; at > 0 && runs[at - 1].begin > runs[at].begin; --at) std::swap(runs[at - 1], runs[at]);
    return n;
}

int FourTriangleRuns(int32_t i, int32_t width, int32_t insetX, int32_t insetY, int32_t cx, int32_t cy,
                     ColumnRun runs[4]) {
    return FourTriangleRows(width, insetX, insetY, cx, cy).Runs(i, runs);
}

// Rows cy - d and cy + d have the same runs (the side tests see |i - cy|, and
// the top test at cy - d the same half-size as the bottom one at cy + d), so
// in frames the caches hold each pair is planned once and both rows are
// written from the plan. Past the last-level cache the rows go top to bottom,
// each planned (the bottom half written upwards was measured slower there).
void DrawFourTriangles(const Planes &out, const Planes &inside, const Planes &outside, const Geometry &g,
                       int32_t insetX, int32_t insetY) {
    const int32_t cx = MaskCentre(g.width), cy = MaskCentre(g.height);
    FourTriangleRows plan(g.width, insetX, insetY, cx, cy);
    const bool streams = StreamsRows(g);
    const Isa isa = ActiveIsa();
    // write(pieces, count, site) puts a planned row into `out` (WithPieceWriter).
    auto draw = [&](auto write) {
        ColumnRun runs[4];
        for (int32_t i = 0; i < g.height && (streams || i <= cy); ++i) {
            const int n = plan.Runs(i, runs);
            SitePieceList<9> pieces;  // a row's runs, left to right, alternating between the pictures
            auto add = [&](const Planes &src, int32_t j0, int32_t j1) { pieces.Add(src, j0, j1); };
            int32_t done = 0;
            for (int k = 0; k < n; ++k) {
                if (runs[k].end <= done) continue;
                if (runs[k].begin > done) add(outside, done, runs[k].begin);
                add(inside, std::max(runs[k].begin, done), runs[k].end);
                done = runs[k].end;
            }
            add(outside, done, g.width);
            const int64_t mirror = 2 * int64_t(cy) - i;
            for (int64_t r : {int64_t(i), !streams && i < cy ? mirror : int64_t(g.height)}) {
                if (r >= g.height) continue;
                write(pieces.at, pieces.count, SiteRowOf(g, int32_t(r)));
            }
        }
    };
    WithPieceWriter(isa, g, out, draw);
}

}  // namespace efx
