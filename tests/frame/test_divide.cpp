// FixedDivisor: the exact truncating quotient by multiplication, over the
// whole numerator range it is built for.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/divide.h"

namespace efx::test {
namespace {

TEST(FixedDivisor, MatchesDivision) {
    for (uint32_t d : {1u, 2u, 3u, 7u, 8u, 12u, 20u, 28u, 136u, 204u, 238u, 271u, 331u}) {
        const FixedDivisor div(d, 17);
        for (int32_t n = -(1 << 17) + 1; n < (1 << 17); ++n) ASSERT_EQ(div.Trunc(n), n / int32_t(d)) << n << "/" << d;
    }
}

}  // namespace
}  // namespace efx::test
