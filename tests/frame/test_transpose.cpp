// The 16 x 16 transpose of a tile against the sample-by-sample loop, and the
// bytes past the tile left alone; its part above the diagonal; tiles side by
// side on each instruction-set path.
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

// Above the diagonal only: the diagonal, below it and past the tile keep
// their bytes.
TEST(Transpose, AboveTheDiagonalLeavesTheRest) {
    SplitMix rng(17);
    for (ptrdiff_t srcPitch : {16, 17, 40}) {
        std::vector<uint8_t> src(size_t(srcPitch) * 16), dst(16 * 23);
        for (auto &v : src) v = rng.Byte();
        for (auto &v : dst) v = rng.Byte();
        const std::vector<uint8_t> before = dst;
        Transpose16x16Above(src.data(), srcPitch, dst.data(), 23);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 23; ++c) {
                const size_t at = size_t(r) * 23 + size_t(c);
                const uint8_t want = c > r && c < 16 ? src[size_t(c) * size_t(srcPitch) + size_t(r)] : before[at];
                ASSERT_EQ(dst[at], want) << "pitch " << srcPitch << " row " << r << " column " << c;
            }
    }
}

// Several tiles side by side, on each path, against the sample loop.
TEST(Transpose, TilesSideBySideOnEveryPath) {
    SplitMix rng(18);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        for (int32_t count = 1; count <= 5; ++count) {
            const ptrdiff_t srcPitch = 16 * count + 3, dstPitch = 21;
            std::vector<uint8_t> src(size_t(srcPitch) * 16), a(size_t(dstPitch) * 16 * size_t(count), 0xEE), b(a);
            for (auto &v : src) v = rng.Byte();
            TransposeTiles(isa, src.data(), srcPitch, a.data(), dstPitch, count);
            TransposeBlock(src.data(), srcPitch, b.data(), dstPitch, 16 * count, 16);
            ASSERT_EQ(a, b) << IsaName(isa) << " count " << count;
        }
    }
}

}  // namespace
}  // namespace efx::test
