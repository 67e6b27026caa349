// CopyBytes: exactly the n bytes of the run, for every length around the
// thresholds of its fixed-size moves, at every alignment of a 16-byte line.
#include <gtest/gtest.h>

#include <vector>

#include "frame/short_copy.h"
#include "support/frames.h"

namespace efx::test {
namespace {

TEST(ShortCopy, CopiesExactlyTheRun) {
    SplitMix rng(42);
    for (size_t n = 0; n <= 200; ++n)
        for (size_t offset = 0; offset < 16; ++offset) {
            std::vector<uint8_t> src(n + 64), dst(n + 64), before;
            for (auto &b : src) b = rng.Byte();
            for (auto &b : dst) b = rng.Byte();
            before = dst;
            CopyBytes(src.data() + offset, dst.data() + 32, n);
            for (size_t k = 0; k < dst.size(); ++k) {
                const bool inside = k >= 32 && k < 32 + n;
                ASSERT_EQ(dst[k], inside ? src[offset + k - 32] : before[k]) << "n " << n << " byte " << k;
            }
        }
}

}  // namespace
}  // namespace efx::test
