// The row-pair resampler on every path against a plain loop: random
// maps (shrinks and stretches, rows of one edge or two, of one chroma row or
// two, maps kept from pair to pair), random ranges, the
// source rows ending exactly where they may be read, and guard bands around
// every destination range left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "frame/isa.h"
#include "frame/resample.h"
#include "support/rng.h"

namespace efx::test {
namespace {

constexpr uint8_t kGuard = 0xA5;

// A source row of `limit` bytes at the very end of its buffer.
struct SourceRow {
    std::vector<uint8_t> bytes;
    const uint8_t *row;
    SourceRow(SplitMix &rng, ptrdiff_t limit) : bytes(size_t(limit)) {
        for (auto &b : bytes) b = rng.Byte();
        row = bytes.data();
    }
};

int64_t Column(int64_t x, int64_t xl, int64_t W, int64_t len) { return (x - xl) * W / len; }

struct Case {
    const char *what;
    int64_t minW, maxW;
    double minShare, maxShare;  // len / W
};

TEST(Resample, RowPairsMatchAPlainLoop) {
    const Case cases[] = {
        {"shrinks", 32, 2000, 0.52, 1.0},
        {"stretches", 32, 2000, 1.0, 1.6},
        {"either, wide frames", 2000, 8192, 0.52, 1.6},
        // Either side of 63 W = 62 len, where AVX-512 blocks read one table.
        {"near one", 64, 2000, 0.97, 1.05},
    };
    SplitMix rng(2024);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            int taken = 0;
            // Kept maps across the case's pairs (their keys tell them apart).
            auto maps = std::make_unique<ResampleMaps>();
            for (int trial = 0; trial < 150; ++trial) {
                const int64_t W = c.minW + rng.Below(uint32_t(c.maxW - c.minW + 1));
                const auto lenOf = [&] {
                    const double share = c.minShare + (c.maxShare - c.minShare) * (rng.Below(1000) / 999.0);
                    // Centred: len = W - 2 xl.
                    const int64_t xl = (W - std::max<int64_t>(1, int64_t(share * double(W)))) / 2;
                    return xl;
                };
                // A third of the pairs share one map between their rows.
                const int64_t xlE = lenOf(), xlO = rng.Below(3) == 0 ? xlE : lenOf();
                const int64_t lenE = W - 2 * xlE, lenO = W - 2 * xlO;
                const ptrdiff_t yLimit = ptrdiff_t(W + rng.Below(3) * 17);
                const ptrdiff_t cLimit = ptrdiff_t((W + 1) / 2 + rng.Below(3) * 9);
                // Pixels both rows draw: [max xs, min xe), in whole pairs.
                const int64_t lo = std::max<int64_t>({0, xlE, xlO}), hi = std::min<int64_t>({W, W - xlE, W - xlO});
                int32_t x0 = int32_t((lo + 1) & ~1), x1 = int32_t(hi & ~1);
                if (x1 - x0 > 64 && rng.Below(2)) {
                    x0 += 2 * int32_t(rng.Below(uint32_t((x1 - x0) / 4)));
                    x1 -= 2 * int32_t(rng.Below(uint32_t((x1 - x0) / 4)));
                }
                if (x1 <= x0) continue;
                // The same maps twice over new pictures: the second pair may
                // read the maps the first one kept (and the first those of
                // earlier trials, which must not match).
                for (int again = 0; again < 2; ++again) {
                    SourceRow ey(rng, yLimit), eu(rng, cLimit), ev(rng, cLimit), oy(rng, yLimit), ou(rng, cLimit),
                        ov(rng, cLimit);
                    std::vector<uint8_t> yE(size_t(W) + 64, kGuard), yO(size_t(W) + 64, kGuard);
                    std::vector<uint8_t> u(size_t(W) / 2 + 64, kGuard), v(size_t(W) / 2 + 64, kGuard);
                    // Rows of one map read one chroma row in half the pairs that share it.
                    const bool oneChroma = xlO == xlE && (trial & 2) != 0;
                    const SourceRow &oU = oneChroma ? eu : ou, &oV = oneChroma ? ev : ov;
                    const ResampleRow re{ey.row, eu.row, ev.row, xlE, lenE}, ro{oy.row, oU.row, oV.row, xlO, lenO};
                    const ResampleOut out{yE.data(), yO.data(), u.data(), v.data()};
                    const bool done = ResampleRowPair(isa, re, ro, W, yLimit, cLimit, out, x0, x1, maps.get());
                    const bool narrow = 15 * W <= 29 * lenE && 15 * W <= 29 * lenO;
                    // Windows start at even columns: the last one must reach column W - 1;
                    // rows shorter than a 33-byte window are left to the caller.
                    const ptrdiff_t lim = std::min(yLimit, 2 * cLimit);
                    const bool reach = yLimit >= 33 && cLimit >= 17 && ((lim - 32) & ~ptrdiff_t(1)) + 31 >= W - 1;
                    // The shuffling paths take every narrow map over 32 pixels or more that
                    // they can reach; SSE2 every narrow map over 16 (windows past the rows'
                    // ends pixel by pixel).
                    const bool takes = isa == Isa::Sse2 ? narrow && x1 - x0 >= 16 : narrow && reach && x1 - x0 >= 32;
                    ASSERT_EQ(done, takes) << "W " << W << " lens " << lenE << " " << lenO;
                    if (!done) {
                        for (uint8_t b : yE) ASSERT_EQ(b, kGuard);
                        continue;
                    }
                    ++taken;
                    for (int64_t x = 0; x < int64_t(yE.size()); ++x) {
                        const bool in = x >= x0 && x < x1;
                        ASSERT_EQ(yE[size_t(x)], in ? ey.row[Column(x, xlE, W, lenE)] : kGuard) << "W " << W << " x " << x;
                        ASSERT_EQ(yO[size_t(x)], in ? oy.row[Column(x, xlO, W, lenO)] : kGuard) << "W " << W << " x " << x;
                    }
                    for (int64_t s = 0; s < int64_t(u.size()); ++s) {
                        const bool in = s >= x0 / 2 && s < x1 / 2;
                        for (int plane = 0; plane < 2; ++plane) {
                            const uint8_t *e = plane ? ev.row : eu.row, *o = plane ? oV.row : oU.row;
                            const uint8_t got = (plane ? v : u)[size_t(s)];
                            if (!in) {
                                ASSERT_EQ(got, kGuard) << "sample " << s;
                                continue;
                            }
                            const int e0 = e[Column(2 * s, xlE, W, lenE) / 2], e1 = e[Column(2 * s + 1, xlE, W, lenE) / 2];
                            const int o0 = o[Column(2 * s, xlO, W, lenO) / 2], o1 = o[Column(2 * s + 1, xlO, W, lenO) / 2];
                            const int want = (o1 + 3 * ((o0 + 2 * ((e1 + e0) >> 1)) / 3)) >> 2;
                            ASSERT_EQ(got, want) << "W " << W << " sample " << s << " plane " << plane;
                        }
                    }
                }
            }
            EXPECT_GT(taken, 50);
        }
    }
}

// Maps whose 16 neighbouring columns span more than 29 source columns, ranges
// under one block, and odd widths whose rows end at their last column are
// left to the caller on every path.
TEST(Resample, RefusesWhatItCannotTake) {
    std::vector<uint8_t> src(4096, 7), dst(4096, kGuard);
    const struct {
        const char *what;
        Isa isa;
        int64_t W, len;
        int32_t x0, x1;
    } cases[] = {
        {"sse2: a shrink past 29/15", Isa::Sse2, 1024, 529, 256, 768},
        {"sse2: under 16 pixels", Isa::Sse2, 1024, 1024, 0, 14},
        {"sse2: frames over 8192", Isa::Sse2, 8194, 8194, 0, 64},
        {"a shrink past 29/15", Isa::Avx2, 1024, 529, 256, 768},
        {"under one block", Isa::Avx2, 1024, 1024, 0, 30},
        {"frames over 8192", Isa::Avx2, 8194, 8194, 0, 64},
        {"an odd width read to its last byte", Isa::Avx2, 1025, 1025, 0, 1024},
    };
    for (const auto &c : cases) {
        if (!IsaSupported(c.isa)) continue;
        const ResampleRow r{src.data(), src.data(), src.data(), (c.W - c.len) / 2, c.len};
        const ResampleOut out{dst.data(), dst.data(), dst.data(), dst.data()};
        const ptrdiff_t yLimit = c.W % 2 ? c.W : 4096;
        EXPECT_FALSE(ResampleRowPair(c.isa, r, r, c.W, yLimit, 2048, out, c.x0, c.x1)) << c.what;
        for (uint8_t b : dst) ASSERT_EQ(b, kGuard) << c.what;
    }
}

}  // namespace
}  // namespace efx::test
