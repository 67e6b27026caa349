// Span helpers for the mask transitions: the first column where a monotone
// per-column test flips, and a row writer that turns a left-to-right sequence
// of (picture, column range) runs into as few span copies as possible.
#pragma once

#include <cstdint>

#include "frame/planes.h"

namespace efx {

// First index in [lo, hi) at which `holds` is true, for a test that is false
// and then true along the range; hi when it never holds. Evaluates the test
// about log2(hi - lo) times.
template <typename Test>
inline int32_t FirstTrue(int32_t lo, int32_t hi, Test holds) {
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The same search when the answer only moves right from row to row: steps
// from `at` (the previous row's answer) to the first index in [at, hi) where
// `holds` is true, hi when none. Over a frame it evaluates the test about
// rows + (hi - at) times.
template <typename Test>
inline int32_t AdvanceToFirstTrue(int32_t at, int32_t hi, Test holds) {
    while (at < hi && !holds(at)) ++at;
    return at;
}

// Writes one row of `out` as consecutive runs, each taken from one picture at
// the same bytes (CopySiteSpan). Runs must be added left to right without
// gaps; a run that continues the previous one from the same picture is merged
// with it, so a row costs one copy per change of picture.
class RowSpans {
public:
    RowSpans(const Planes &out, const Geometry &g, int32_t row) : out_(out), g_(g), row_(row) {}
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

    void Flush() {
        if (src_) CopySiteSpan(*src_, out_, g_, row_, begin_, end_);
        src_ = nullptr;
    }

private:
    const Planes &out_;
    const Geometry &g_;
    int32_t row_;
    const Planes *src_ = nullptr;
    int32_t begin_ = 0, end_ = 0;
};

}  // namespace efx
