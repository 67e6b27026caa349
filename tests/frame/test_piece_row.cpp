// CopySitePieces on every path against CopySiteColumns: random pieces of every
// length around the block sizes (0 ... 200 luma columns), from two pictures,
// on even and odd rows; bytes outside the pieces, and 64 bytes past each
// row, keep their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/isa.h"
#include "frame/piece_row.h"
#include "frame/planes.h"
#include "support/rng.h"

namespace efx::test {
namespace {

// One row of three planes, each its drawn bytes and 64 more.
struct RowBuffers {
    std::vector<uint8_t> y, u, v;
    Planes planes;
    RowBuffers(int32_t width, SplitMix &rng) : y(size_t(width) + 64), u(size_t(ChromaCols(width)) + 64), v(u.size()) {
        for (auto *p : {&y, &u, &v})
            for (auto &b : *p) b = rng.Byte();
        planes = {y.data(), u.data(), v.data()};
    }
};

TEST(PieceRow, EveryPathCopiesExactlyThePieces) {
    SplitMix rng(2024);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int trial = 0; trial < 3000; ++trial) {
            const int32_t width = 1 + int32_t(rng.Below(trial < 1500 ? 200 : 2000));
            RowBuffers a(width, rng), b(width, rng), got(width, rng);
            RowBuffers want = got;
            want.planes = {want.y.data(), want.u.data(), want.v.data()};
            // Pieces left to right with gaps between some of them, from either picture.
            SitePiece pieces[12];
            int count = 0;
            for (int32_t at = 0; at < width && count < 12;) {
                const int32_t j0 = at + int32_t(rng.Below(3) == 0 ? rng.Below(8) : 0);
                const int32_t j1 = std::min<int32_t>(width, j0 + int32_t(rng.Below(rng.Below(2) ? 140 : 600)));
                pieces[count++] = {rng.Below(2) ? &a.planes : &b.planes, std::min(j0, width), j1};
                at = std::max(j1, j0);
            }
            const SiteRow r{0, 0, rng.Below(2) == 0, width, ChromaCols(width)};
            for (int k = 0; k < count; ++k) CopySiteColumns(*pieces[k].src, want.planes, r, pieces[k].j0, pieces[k].j1);
            CopySitePieces(isa, pieces, count, got.planes, r);
            ASSERT_EQ(got.y, want.y) << "width " << width << " trial " << trial;
            ASSERT_EQ(got.u, want.u) << "width " << width << " trial " << trial;
            ASSERT_EQ(got.v, want.v) << "width " << width << " trial " << trial;
        }
    }
}

}  // namespace
}  // namespace efx::test
