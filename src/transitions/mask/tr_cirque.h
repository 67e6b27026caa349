// The rings of "TrCirque": ring k (k = 1, 2, ...) holds the pixels whose
// distance d from the centre has b_k < d <= b_(k+1), b_k = (k^2 - k + 2)/2
// (1, 2, 4, 7, 11, ...), so ring k is k pixels wide; the test is done on
// integer squares. d2 <= 1 (the centre and its four neighbours) is ring 0.
// This header is the transition's planner: the rings a row meets, as runs of
// columns in integers, and the mask they make, kept from row to row;
// tr_cirque.cpp writes them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "frame/floor_sqrt.h"
#include "frame/numeric.h"
#include "frame/select_bits.h"

namespace efx {

// b_k = (k^2 - k + 2)/2.
inline int64_t RingBoundary(int64_t k) { return (k * k - k + 2) / 2; }

// Outer squared-distance bound of ring k: b_(k+1)^2 (1 for ring 0).
inline int64_t RingOuterD2(int64_t k) {
    const int64_t b = RingBoundary(k + 1);
    return b * b;
}

// floor(sqrt(n)) for n >= 0, exact for every int64 below 2^62. Below 2^52
// the correctly rounded double root already truncates to it: sqrt(n) stays
// more than 1/(2(s + 1)) below s + 1, over half an ulp there.
inline int64_t FloorSqrt(int64_t n) {
    if (n <= 0) return 0;
    if (n < (int64_t(1) << 52)) return TruncInt64(std::sqrt(double(n)));
    int64_t s = TruncInt64(std::sqrt(double(n)));
    while (s > 0 && s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

// The ring of squared distance d2 without a search (the literal search is
// RingNumber in tests/support/ring_number.h): d2 <= b_(k+1)^2 exactly when
// 1 + k(k+1)/2 >= ceil(sqrt(d2)), so k is the smallest with
// k(k+1)/2 >= ceil(sqrt(d2)) - 1.
inline int32_t RingOf(int64_t d2) {
    if (d2 <= 1) return 0;
    const int64_t n = FloorSqrt(d2 - 1);  // ceil(sqrt(d2)) - 1
    int64_t k = (FloorSqrt(8 * n + 1) - 1) / 2;  // largest k with k(k+1)/2 <= n
    if (k * (k + 1) / 2 < n) ++k;
    return int32_t(k);
}

// The rings as one row meets them: squared row distance dy2, the ring k0 =
// RingOf(dy2) on the centre column, the disc's outermost ring kTop, the
// disc's half-width xDisc on the row;
// the rings of parity overParity inside the disc show the `over` picture,
// everything else the `base` one.
struct RingRow {
    int64_t cx, dy2, k0, kTop, xDisc, overParity;
    const int32_t *edges;  // e_k by ring where RingEdges follows them, else null

    bool Over(int64_t k) const { return k % 2 == overParity; }
    // Last x of ring k on the row: e_k = floor(sqrt(b_(k+1)^2 - dy2)), the
    // disc's edge for the outermost ring.
    int64_t Last(int64_t k) const {
        return std::min<int64_t>(edges ? edges[k] : FloorSqrt(RingOuterD2(k) - dy2), xDisc);
    }
    // The ring at x (0 <= x <= xDisc) on the row, RingOf(dy2 + x^2): the
    // innermost whose e_k reaches x, looked for from the outermost ring kTop
    // in (the disc's edge is in or next to it, unless the row cuts the disc).
    int64_t RingAt(int64_t x) const {
        if (!edges) return RingOf(dy2 + x * x);
        int64_t k = kTop;
        while (k > k0 && edges[k - 1] >= x) --k;
        return k;
    }
};

// e_k = floor(sqrt(b_(k+1)^2 - dy2)) of the rings k0 ... kTop of a row and its
// k0, followed from one row to the next one closer to the centre row (dy one
// less): k0 only moves in; e_k^2 grows by 2 dy - 1, which moves the root by
// less than one where e_k >= dy, so e_k grows by one step or none; the inner
// rings, rings met for the first time and any other row order take the root,
// together from a table of b_(k+1)^2 in doubles (exact: b^2 stays below 2^52
// for every ring the table holds). A row one further from the centre row
// steps the other way: e_k^2 shrinks by 2 dy - 1, so where the old e_k >= dy
// it drops by one or none, and k0 only moves out. Frames with more rings
// than the table holds take the roots one by one.
class RingEdges {
public:
    static constexpr int64_t kCapacity = 1024;
    explicit RingEdges(int64_t kTop) : kTop_(kTop) {
        if (kTop_ >= kCapacity) return;
        for (int64_t k = 0; k <= kTop_; ++k) outer_[k] = double(RingOuterD2(k));
    }

    // Moves to the row at distance dy from the centre row (dy^2 <= b_(kTop+1)^2).
    void Update(int64_t dy) {
        const int64_t dy2 = dy * dy;
        const bool next = dy == dy_ - 1;  // the row after the last one, toward the centre
        const bool away = dy == dy_ + 1 && dy_ >= 0;  // the row after the last one, away from it
        if ((!next && !away) || kTop_ >= kCapacity) {
            k0_ = RingOf(dy2);
        } else if (next) {
            while (k0_ > 0 && RingOuterD2(k0_ - 1) >= dy2) --k0_;
        } else {
            while (RingOuterD2(k0_) < dy2) ++k0_;
        }
        if (away && kTop_ < kCapacity) {
            // e_k^2 shrinks by 2 dy - 1: rings whose e_k reaches dy step down by one or none.
            int64_t step = k0_;
            while (step <= kTop_ && e_[step] < dy) ++step;
            const double d = double(dy2);
            FloorSqrtOfDifferences(outer_, d, e_, int32_t(k0_), int32_t(step));
            for (int64_t k = step; k <= kTop_; ++k) {
                const double e = double(e_[k]);
                e_[k] -= e * e > outer_[k] - d;
            }
        } else if (kTop_ < kCapacity) {
            // Rings of the row before with e_k >= its dy take a step; the ones inside them a root.
            int64_t step = next ? first_ : kTop_ + 1;
            while (step <= kTop_ && e_[step] < dy_) ++step;
            const double d = double(dy2);
            FloorSqrtOfDifferences(outer_, d, e_, int32_t(k0_), int32_t(step));
            for (int64_t k = step; k <= kTop_; ++k) {
                const double e1 = double(e_[k]) + 1;
                e_[k] += e1 * e1 <= outer_[k] - d;
            }
        }
        first_ = k0_;
        dy_ = dy;
    }
    int64_t K0() const { return k0_; }
    // The table of the row, or null.
    const int32_t *Edges() const { return kTop_ < kCapacity ? e_ : nullptr; }

private:
    int64_t kTop_, k0_ = 0, first_ = 0, dy_ = -2;
    double outer_[kCapacity];
    int32_t e_[kCapacity];
};

// The disc's mask of a row, one bit per column from column 0 (bit j set:
// column j shows `over`), kept from one row to the next. Ring k (k0 <= k < kTop) changes the picture at
// columns cx - e_k and cx + e_k + 1, the outermost ring kTop, where it shows
// `over`, at cx - xDisc and cx + xDisc + 1; the mask is the XOR of those
// changes from column 0 (places clamped to [0, width]). A row one closer to
// or further from the centre row moves e_k by its slack
// s_k = b_(k+1)^2 - dy^2 - (e_k + 1)^2, which stays in [-(2 e_k + 1), 0),
// and flips only the columns between a change's old and new place; most
// rings move by one column or none. Any other row starts over.
class RingMask {
public:
    static constexpr int64_t kRings = 512, kCols = 4096;
    RingMask(int64_t cx, int32_t width, int64_t kTop, bool edgeOver, Isa isa = Isa::Sse2)
        : cx_(cx), width_(width), kTop_(kTop), edgeOver_(edgeOver), isa_(isa) {}
    // Whether the frame's rings and columns fit the tables (slacks and edges
    // then fit 32 bits: b_(kRings + 1) is below 2^18).
    bool Fits() const { return kTop_ < kRings && width_ <= kCols; }
    const uint64_t *Luma() const { return luma_; }

    // Moves to the row at distance dy from the centre row, whose disc reaches
    // xDisc columns either side of cx (dy^2 <= b_(kTop+1)^2).
    void Update(int64_t dy, int64_t xDisc) {
        const int64_t dy2 = dy * dy;
        if (dy == dy_ - 1) {
            // b^2 - dy^2 grows by 2 dy + 1: edges step out while the slack allows.
            // Edges below dy can take several steps; from there out one or none, without a branch.
            const int32_t d = int32_t(2 * dy + 1);
            int64_t k = k0_;
            for (; k < kTop_ && e_[k] < dy; ++k) {
                int32_t s = s_[k] + d, e = e_[k];
                if (s >= 0) {
                    const int32_t t = e + 1;
                    do s -= 2 * ++e + 1;
                    while (s >= 0);
                    Move(t, e + 1);
                }
                e_[k] = e;
                s_[k] = s;
            }
            int32_t stepped[kRings + 16];
            const int32_t left = int32_t(kTop_ - k);  // SSE2 steps them inline, without a call
            const int32_t steps = left <= 0            ? 0
                                  : isa_ == Isa::Sse2 ? StepEdges(s_ + k, e_ + k, left, d, stepped)
                                                      : StepEdgesOut(isa_, s_ + k, e_ + k, left, d, stepped);
            // An edge stepping from e - 1 to e flips columns cx - e and cx + e.
            for (int32_t i = 0; i < steps; ++i) {
                FlipOne(cx_ - stepped[i]);
                FlipOne(cx_ + stepped[i]);
            }
            while (k0_ > 0 && RingOuterD2(k0_ - 1) >= dy2) Enter(--k0_, dy2);
        } else if (dy == dy_ + 1) {
            // b^2 - dy^2 shrinks by 2 dy - 1: rings the row no longer meets go, edges step in.
            const int32_t d = int32_t(2 * dy - 1);
            for (; k0_ < kTop_ && RingOuterD2(k0_) < dy2; ++k0_) Move(e_[k0_] + 1, 0);
            for (int64_t k = k0_; k < kTop_; ++k) {
                int32_t s = s_[k] - d, e = e_[k];
                if (s + 2 * e + 1 < 0) {
                    const int32_t t = e + 1;
                    do s += 2 * e-- + 1;
                    while (s + 2 * e + 1 < 0);
                    e_[k] = e;
                    Move(t, e + 1);
                }
                s_[k] = s;
            }
        } else {
            std::fill(std::begin(luma_), std::end(luma_), 0);
            edgeT_ = 0;
            k0_ = RingOf(dy2);
            for (int64_t k = k0_; k < kTop_; ++k) Enter(k, dy2);
        }
        if (edgeOver_) Move(edgeT_, xDisc + 1), edgeT_ = xDisc + 1;
        dy_ = dy;
    }

private:
    // Ring k met at dy^2: its edge by a root.
    void Enter(int64_t k, int64_t dy2) {
        const int64_t d = RingOuterD2(k) - dy2, e = FloorSqrt(d);
        e_[k] = int32_t(e);
        s_[k] = int32_t(d - (e + 1) * (e + 1));
        Move(0, e + 1);
    }
    // The pair of changes at cx - t + 1 and cx + t (none for t = 0) moved to u.
    void Move(int64_t t, int64_t u) {
        const int64_t lo = std::min(t, u), hi = std::max(t, u);
        Flip(cx_ + std::max<int64_t>(lo, 1), cx_ + std::max<int64_t>(hi, 1));
        Flip(cx_ - hi + 1, cx_ - lo + 1);
    }
    // Column p flipped (if in [0, width)).
    void FlipOne(int64_t p) {
        if (uint64_t(p) < uint64_t(width_)) luma_[p >> 6] ^= uint64_t(1) << (p & 63);
    }
    void Flip(int64_t a, int64_t b) {
        a = std::clamp<int64_t>(a, 0, width_);
        b = std::clamp<int64_t>(b, 0, width_);
        FlipBits(luma_, a, b);
    }

    int64_t cx_;
    int32_t width_;
    int64_t kTop_;
    bool edgeOver_;
    Isa isa_;
    int64_t dy_ = -2, k0_ = 0, edgeT_ = 0;
    int32_t e_[kRings], s_[kRings];
    uint64_t luma_[kCols / 64 + 2];
};

// The columns of a row that meets the disc where the picture changes, left
// to right and unclipped: where the disc begins if its outermost ring there
// shows `over`; every boundary between two rings on the way in to ring
// k0 across the centre and out again (neighbouring rings
// always differ); and the column after the disc if its outermost ring on the
// right shows `over`. Rings wholly past the row's ends are not visited.
template <typename Flip>
void ForEachFlip(const RingRow &ring, int32_t width, Flip &&flip) {
    const int64_t cx = ring.cx, k0 = ring.k0;
    const int64_t xl = std::min<int64_t>(ring.xDisc, cx), xr = std::min<int64_t>(ring.xDisc, width - 1 - cx);
    const int64_t kl = ring.RingAt(xl), kr = xr == xl ? kl : xr >= 0 ? ring.RingAt(xr) : k0;
    if (ring.Over(kl)) flip(cx - ring.Last(kl));
    for (int64_t k = kl; k > k0; --k) flip(cx - ring.Last(k - 1));
    for (int64_t k = k0; k < kr; ++k) flip(cx + ring.Last(k) + 1);
    if (ring.Over(kr)) flip(cx + ring.xDisc + 1);
}

// The same for one side of the centre column, whose mask the other side
// mirrors: the x (0 ... reach + 1) where the picture changes, ascending, for
// the rings out to the one at `reach` (0 <= reach <= xDisc).
template <typename Flip>
void ForEachSideFlip(const RingRow &ring, int64_t reach, Flip &&flip) {
    const int64_t kx = ring.RingAt(reach);
    if (ring.Over(ring.k0)) flip(0);
    for (int64_t k = ring.k0; k < kx; ++k) flip(ring.Last(k) + 1);
    if (ring.Over(kx)) flip(ring.xDisc + 1);
}

}  // namespace efx
