// 4Triangle: the worked examples, the seams at a shift of 3 and the gap that
// rounding leaves at the start.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

using Sites = std::vector<std::pair<int32_t, int32_t>>;

TEST(FourTriangle, WorkedExamples) {
    // Odd width at the start: the right half is a column narrower, so its two
    // triangles leave a sliver gap, and A overlaps C.
    {
        MaskFixture f(21, 12, 3);
        f.Run("4Triangle", 10, 0);
        EXPECT_EQ(f.ToSites(), (Sites{{1, 12}, {2, 13}, {3, 14}, {8, 18}, {9, 19}, {10, 20}}));
        f.ExpectUntouched();
    }
    // 43 * 0.1 / 0.1 falls a hair below 43, so shift is 21, one short of
    // splitX = 22, and two pixels of the triangles remain.
    {
        MaskFixture f(43, 12, 0);
        f.Run("4Triangle", 0.1, 0.1);
        std::set<std::pair<int32_t, int32_t>> fromSites;
        for (int32_t i = 0; i < 12; ++i)
            for (int32_t j = 0; j < 43; ++j)
                if (!f.ShowsTo(i, j)) fromSites.emplace(i, j);
        EXPECT_EQ(fromSites, (std::set<std::pair<int32_t, int32_t>>{{0, 22}, {11, 0}}));
        f.ExpectUntouched();
    }
}

TEST(FourTriangle, SeamsAtShift3) {
    // 20x12 at 25 %: slope 1.2, shift 3, splitX 10. Row 0: `to` in 0 ... 3
    // and 11 ... 13, column 10 is `from` by the left half's upper triangle
    // reaching into the right half. Row 11: `to` in 7 ... 9 and 17 ... 19.
    MaskFixture f(20, 12, 4);
    f.Run("4Triangle", 100, 25);
    for (auto [i, to] : {std::pair<int32_t, std::set<int32_t>>{0, {0, 1, 2, 3, 11, 12, 13}},
                         std::pair<int32_t, std::set<int32_t>>{11, {7, 8, 9, 17, 18, 19}}})
        for (int32_t j = 0; j < 20; ++j) EXPECT_EQ(f.ShowsTo(i, j), to.count(j) == 1) << i << "," << j;
    // Chroma follows the even luma sites of the even rows.
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; r < 6; ++r)
            for (int32_t c = 0; c < 10; ++c)
                EXPECT_EQ(f.out.Plane(k).At(r, c), (f.ShowsTo(2 * r, 2 * c) ? f.to : f.from).Plane(k).At(r, c))
                    << "plane " << k << " " << r << "," << c;
    f.ExpectUntouched();
}

// At the start the bounds of the two triangles of a half meet only in exact
// arithmetic: with 28x61, 7 * slope rounds to just below 30.5, so neither
// triangle claims row 30 of columns 7 and 21, which show `to`.
TEST(FourTriangle, StartRoundingGap) {
    MaskFixture f(28, 61, 2);
    f.Run("4Triangle", 10, 0);
    EXPECT_EQ(f.ToSites(), (Sites{{30, 7}, {30, 21}}));
    f.ExpectUntouched();
}

}  // namespace
}  // namespace efx::test
