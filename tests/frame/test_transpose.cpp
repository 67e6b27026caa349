// The 16 x 16 transpose of a tile against the sample-by-sample loop, and the
// bytes past the tile left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/transpose.h"
#include "support/frames.h"

namespace efx::test {
namespace {

TEST(Transpose, WholeTilesMatchTheSampleLoop) {
    SplitMix rng(16);
    for (ptrdiff_t srcPitch : {16, 17, 40}) {
        std::vector<uint8_t> src(size_t(srcPitch) * 16), a(16 * 23, 0xEE), b(16 * 23, 0xEE);
        for (auto &v : src) v = rng.Byte();
        Transpose16x16(src.data(), srcPitch, a.data(), 23);
        TransposeBlock(src.data(), srcPitch, b.data(), 23, 16, 16);
        EXPECT_EQ(a, b) << srcPitch;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) ASSERT_EQ(a[size_t(r) * 23 + size_t(c)], src[size_t(c) * size_t(srcPitch) + size_t(r)]);
        for (int r = 0; r < 16; ++r)
            for (int c = 16; c < 23; ++c) ASSERT_EQ(a[size_t(r) * 23 + size_t(c)], 0xEE) << "past the tile";
    }
}

}  // namespace
}  // namespace efx::test
