// Span helpers for the mask transitions: the column where a monotone
// per-column test flips, followed from row to row, and a row writer that
// turns left-to-right (picture, column range) runs into few span copies;
// and for drawings that cover a row in pieces, the runs they leave.
#pragma once

#include <cstdint>

#include "frame/planes.h"

namespace efx {

// First index in [at, hi) at which `holds` is true (hi when none), for a test
// that is false and then true along the range and whose answer only moves
// right from row to row: `at` is the previous row's answer. Over a frame it
// evaluates the test about rows + (hi - at) times.
template <typename Test>
inline int32_t AdvanceToFirstTrue(int32_t at, int32_t hi, Test holds) {
    while (at < hi && !holds(at)) ++at;
    return at;
}

// Writes one row of `out` as consecutive runs, each taken from one picture at
// the same bytes (CopySiteSpan). Runs must be added left to right without
// gaps; a run that continues the previous one from the same picture is merged
// with it, so a row costs one copy per change of picture.
template <typename Copy = ExactCopy>
class RowSpans {
public:
    RowSpans(const Planes &out, const Geometry &g, int32_t row, Copy copy = {})
        : out_(out), g_(g), row_(row), copy_(copy) {}
    RowSpans(const RowSpans &) = delete;
    RowSpans &operator=(const RowSpans &) = delete;
    ~RowSpans() { Flush(); }

    void Add(const Planes &src, int32_t j0, int32_t j1) {
        if (j1 <= j0) return;
        if (src_ == &src && j0 == end_) {
            end_ = j1;
            return;
        }
        Flush();
        src_ = &src;
        begin_ = j0;
        end_ = j1;
    }

    // CopySiteSpan of the pending run.
    void Flush() {
        if (!src_) return;
        CopySiteColumns(*src_, out_, SiteRowOf(g_, row_), begin_, end_, copy_);
        src_ = nullptr;
    }

private:
    const Planes &out_;
    const Geometry &g_;
    int32_t row_;
    Copy copy_;
    const Planes *src_ = nullptr;
    int32_t begin_ = 0, end_ = 0;
};

// Columns [x0, x1) of a row.
struct RowRun {
    int32_t x0, x1;
};

// Orders runs by their first column; for the few of one row, mostly in order already.
inline void SortRuns(RowRun *runs, int count) {
    for (int k = 1; k < count; ++k) {
        const RowRun r = runs[k];
        int at = k;
        for (; at > 0 && runs[at - 1].x0 > r.x0; --at) runs[at] = runs[at - 1];
        runs[at] = r;
    }
}

// The runs of [0, width) that none of `runs` (ordered by SortRuns, each
// inside [0, width)) covers, left to right into `gaps` (room for count + 1);
// returns how many.
inline int UncoveredRuns(const RowRun *runs, int count, int32_t width, RowRun *gaps) {
    int32_t at = 0;
    int n = 0;
    for (int k = 0; k < count; ++k) {
        if (runs[k].x0 > at) gaps[n++] = {at, runs[k].x0};
        if (runs[k].x1 > at) at = runs[k].x1;
    }
    if (width > at) gaps[n++] = {at, width};
    return n;
}

}  // namespace efx
