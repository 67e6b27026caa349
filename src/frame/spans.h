// Span helpers for the mask transitions: the column where a monotone
// per-column test flips, followed from row to row, and a row writer that
// turns left-to-right (picture, column range) runs into few span copies.
#pragma once

#include <cstdint>

#include "frame/planes.h"
#include "frame/short_copy.h"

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

    // CopySiteSpan of the pending run, with inlined copies for short runs.
    void Flush() {
        if (!src_) return;
        const ptrdiff_t o = At(row_, g_.yPitch, begin_);
        CopyBytes(src_->y + o, out_.y + o, static_cast<size_t>(end_ - begin_));
        if ((row_ % 2) == 0) {
            const int32_t c0 = (begin_ + 1) / 2, c1 = (end_ + 1) / 2;
            const ptrdiff_t c = At(row_ / 2, g_.uPitch, c0);
            CopyBytes(src_->u + c, out_.u + c, static_cast<size_t>(c1 - c0));
            CopyBytes(src_->v + c, out_.v + c, static_cast<size_t>(c1 - c0));
        }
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
