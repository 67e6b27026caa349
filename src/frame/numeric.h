// Numeric conventions shared by every transition: truncation toward zero that
// never invokes undefined behaviour, "rounded" as trunc(x + 0.5), and the
// progress values a procedure draws with.
#pragma once

#include <cmath>
#include <cstdint>

#include "erasefx/erasefx.h"

namespace efx {

// trunc(x) toward zero, saturating at the int32 limits; NaN becomes 0.
inline int32_t TruncInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// trunc(x + 0.5): halves round up for x >= 0, and -1.5 < x < 0.5 gives 0.
inline int32_t RoundHalfUp(double x) { return TruncInt(x + 0.5); }

// 64-bit variant for values that may legitimately exceed the int32 range.
inline int64_t TruncInt64(double x) {
    if (!(x == x)) return 0;
    if (x >= 9223372036854775807.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// Integer clamp.
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct Progress {
    double duration;
    double position;
};

// Durations above kHugeDuration are drawn with duration and position both
// multiplied by kHugeScale: a power of two, so both stay exact and every
// ratio and quotient is unchanged, while products such as width x position
// (up to 2^31 x 2^768) stay finite instead of overflowing to infinity.
inline constexpr double kHugeDuration = 0x1p512;
inline constexpr double kHugeScale = 0x1p-256;

// The duration and position a procedure draws with. Inside the host contract
// (duration > 0 and finite, 0 <= position <= duration) they are the record's
// own values, bit for bit (scaled as above for durations beyond 2^512).
// Outside it:
//   - a duration that is NaN, infinite, 0 or negative: the transition has no
//     length and shows its end state, as (duration 1, position 1);
//   - a NaN position is the start (0);
//   - a position below 0 or above duration is clamped to the nearer end.
inline Progress EffectiveProgress(const TransProgress &rec) {
    double d = rec.duration;
    if (!(d > 0.0) || !std::isfinite(d)) return {1.0, 1.0};
    double p = rec.position;
    if (!(p == p) || p < 0.0) p = 0.0;
    if (p > d) p = d;
    if (d > kHugeDuration) {
        d *= kHugeScale;
        p *= kHugeScale;
    }
    return {d, p};
}

}  // namespace efx
