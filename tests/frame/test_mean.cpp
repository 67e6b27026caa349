// RunningMeanOfFour and its wide form on every path the CPU has: every lane
// of the vector loops and the tails against the formula, over lengths that
// end inside a vector and over all four-sample combinations of the values
// where the division by 3 and the packing are closest to their limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/isa.h"
#include "frame/mean.h"
#include "frame/resample.h"

namespace efx::test {
namespace {

int Expected(int e0, int e1, int o0, int o1) { return (o1 + 3 * ((o0 + 2 * ((e1 + e0) >> 1)) / 3)) >> 2; }

TEST(RunningMeanOfFour, EveryLengthAndOffset) {
    uint32_t seed = 12345;
    const auto next = [&] { return uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (int32_t n = 0; n <= 70; ++n) {
        for (int32_t off = 0; off < 3; ++off) {
            std::vector<uint8_t> e0(n + off), e1(n + off), o0(n + off), o1(n + off), dst(n + off + 1, 0xA5);
            for (int32_t i = 0; i < n + off; ++i) e0[i] = next(), e1[i] = next(), o0[i] = next(), o1[i] = next();
            RunningMeanOfFour(e0.data() + off, e1.data() + off, o0.data() + off, o1.data() + off, dst.data() + off, n);
            for (int32_t i = 0; i < off; ++i) ASSERT_EQ(dst[i], 0xA5) << "before, n " << n;
            for (int32_t i = off; i < n + off; ++i)
                ASSERT_EQ(int(dst[i]), Expected(e0[i], e1[i], o0[i], o1[i])) << "n " << n << " i " << i;
            ASSERT_EQ(dst[n + off], 0xA5) << "past the end, n " << n;
        }
    }
}

TEST(RunningMeanOfFour, AllCombinationsOfEdgeValues) {
    const uint8_t values[] = {0, 1, 2, 3, 127, 128, 129, 253, 254, 255};
    std::vector<uint8_t> e0, e1, o0, o1;
    for (uint8_t a : values)
        for (uint8_t b : values)
            for (uint8_t c : values)
                for (uint8_t d : values) e0.push_back(a), e1.push_back(b), o0.push_back(c), o1.push_back(d);
    std::vector<uint8_t> dst(e0.size());
    RunningMeanOfFour(e0.data(), e1.data(), o0.data(), o1.data(), dst.data(), int32_t(dst.size()));
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(int(dst[i]), Expected(e0[i], e1[i], o0[i], o1[i])) << int(e0[i]) << " " << int(e1[i]) << " "
                                                                     << int(o0[i]) << " " << int(o1[i]);
}

TEST(RunningMeanOfFour, WideFormOnEveryPath) {
    const uint8_t values[] = {0, 1, 2, 3, 127, 128, 129, 253, 254, 255};
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        uint32_t seed = 99;
        const auto next = [&] { return values[(seed = seed * 1664525u + 1013904223u) >> 28 & 7]; };
        for (int32_t n = 0; n <= 140; ++n) {
            std::vector<uint8_t> e0(n + 1), e1(n + 1), o0(n + 1), o1(n + 1), dst(n + 2, 0xA5);
            for (int32_t i = 0; i <= n; ++i) e0[i] = next(), e1[i] = next(), o0[i] = next(), o1[i] = next();
            const bool done = RunningMeanOfFourWide(isa, e0.data() + 1, e1.data() + 1, o0.data() + 1, o1.data() + 1,
                                                    dst.data() + 1, n);
            // The AVX paths take every run of 16 or more (AVX-512 below 32 by its AVX2 form).
            const int32_t step = isa == Isa::Sse2 ? 1 << 30 : 16;
            ASSERT_EQ(done, n >= step) << "n " << n;
            ASSERT_EQ(dst[0], 0xA5) << "before, n " << n;
            ASSERT_EQ(dst[n + 1], 0xA5) << "past the end, n " << n;
            for (int32_t i = 1; i <= n; ++i)
                ASSERT_EQ(int(dst[i]), done ? Expected(e0[i], e1[i], o0[i], o1[i]) : 0xA5) << "n " << n << " i " << i;
        }
    }
}

}  // namespace
}  // namespace efx::test
