// The rings of "TrCirque": ring k (k = 1, 2, ...) holds the pixels whose
// distance d from the centre has b_k < d <= b_(k+1), b_k = (k^2 - k + 2)/2
// (1, 2, 4, 7, 11, ...), so ring k is k pixels wide; the test is done on
// integer squares. d2 <= 1 (the centre and its four neighbours) is ring 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/numeric.h"

namespace efx {

// b_k = (k^2 - k + 2)/2.
inline int64_t RingBoundary(int64_t k) { return (k * k - k + 2) / 2; }

// Outer squared-distance bound of ring k: b_(k+1)^2 (1 for ring 0).
inline int64_t RingOuterD2(int64_t k) {
    const int64_t b = RingBoundary(k + 1);
    return b * b;
}

// The ring of squared distance d2, by trying k = 1, 2, 3, ... in turn until
// d2 <= b_(k+1)^2.
inline int32_t RingNumber(int64_t d2) {
    if (d2 <= 1) return 0;
    int64_t k = 1;
    while (d2 > RingOuterD2(k)) ++k;
    return int32_t(k);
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

// RingNumber without the search: d2 <= b_(k+1)^2 exactly when
// 1 + k(k+1)/2 >= ceil(sqrt(d2)), so k is the smallest with
// k(k+1)/2 >= ceil(sqrt(d2)) - 1.
inline int32_t RingOf(int64_t d2) {
    if (d2 <= 1) return 0;
    const int64_t n = FloorSqrt(d2 - 1);  // ceil(sqrt(d2)) - 1
    int64_t k = (FloorSqrt(8 * n + 1) - 1) / 2;  // largest k with k(k+1)/2 <= n
    if (k * (k + 1) / 2 < n) ++k;
    return int32_t(k);
}

}  // namespace efx
