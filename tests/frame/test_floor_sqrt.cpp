// The roots taken together: floor(sqrt(square - d)) for each entry, at the
// squares and their neighbours up to the 2^52 the doubles hold exactly, for
// every count (the pairs and the odd one left).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/floor_sqrt.h"

namespace efx::test {
namespace {

int64_t PlainFloorSqrt(int64_t n) {
    int64_t s = 0;
    for (int64_t step = int64_t(1) << 26; step > 0; step >>= 1)
        if ((s + step) * (s + step) <= n) s += step;
    return s;
}

TEST(FloorSqrt, DifferencesAroundEverySquareScale) {
    std::vector<double> squares;
    for (int64_t s : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), int64_t(46340), int64_t(46341),
                      int64_t(1) << 20, (int64_t(1) << 26) - 1})
        for (int64_t delta : {-1, 0, 1})
            if (s * s + delta >= 0 && s * s + delta < (int64_t(1) << 52)) squares.push_back(double(s * s + delta));
    std::sort(squares.begin(), squares.end());
    squares.erase(std::unique(squares.begin(), squares.end()), squares.end());
    // Ascending, so from a k0 whose difference is not negative none is.
    for (double d : {0.0, 1.0, 5.0})
        for (int32_t k0 = 0; k0 < 8; ++k0) {
            if (squares[size_t(k0)] < d) continue;
            for (int32_t k1 = k0; k1 <= int32_t(squares.size()); ++k1) {
                std::vector<int32_t> out(squares.size(), -7);
                FloorSqrtOfDifferences(squares.data(), d, out.data(), k0, k1);
                for (int32_t k = 0; k < int32_t(squares.size()); ++k) {
                    const int64_t want = k < k0 || k >= k1 ? -7 : PlainFloorSqrt(int64_t(squares[size_t(k)] - d));
                    ASSERT_EQ(out[size_t(k)], want) << "entry " << k << " of [" << k0 << ", " << k1 << ")";
                }
            }
        }
}

}  // namespace
}  // namespace efx::test
