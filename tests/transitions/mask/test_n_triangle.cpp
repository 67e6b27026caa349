// nTriangle: the teeth half way, the gap that rounding leaves at the start,
// two-column teeth on narrow frames, and rendering in place.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

using Sites = std::vector<std::pair<int32_t, int32_t>>;

// The band of `to` in column m of a tooth, [top, bottom], as the rows that
// show `to`; empty when top > bottom.
struct Band {
    int32_t top, bottom;
};

TEST(NTriangle, TeethAtHalfway) {
    // toothW 4, rise 1.25: the same band in every tooth. Width 35 has
    // trunc(3.5) = 3, odd, so toothW is 4 there too and the last tooth
    // (columns 32 ... 34) is three columns wide.
    const Band bands[] = {{0, 4}, {1, 5}, {3, 7}, {4, 8}};
    for (auto [w, extra] : {std::pair{40, 0}, std::pair{35, 5}}) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        MaskFixture f(w, 10, extra);
        f.Run("nTriangle", 10, 5);
        f.ExpectMask([&](int32_t i, int32_t j) {
            const Band &b = bands[j % 4];
            return i >= b.top && i <= b.bottom;
        });
    }
}

// The same rounding at the start: toothW 14 and rise 61/14, so 7 * rise lies
// just below 30.5 and row 30 of column 7 of every tooth shows `to`.
TEST(NTriangle, StartRoundingGap) {
    MaskFixture f(130, 61, 0);
    f.Run("nTriangle", 10, 0);
    Sites expected;
    for (int32_t j = 7; j < 130; j += 14) expected.emplace_back(30, j);
    EXPECT_EQ(f.ToSites(), expected);
    f.ExpectUntouched();
}

// Frames narrower than 10 columns use teeth 2 columns wide, the narrowest the
// rule gives to wider frames: such a frame shows what the first columns of a
// 10-column frame show.
TEST(NTriangle, NarrowFramesUseTwoColumnTeeth) {
    {
        // 8x10 at half way: rise 2.5; m = 0 shows `to` in rows 0 ... 4, m = 1 in 3 ... 7.
        MaskFixture f(8, 10, 1);
        f.Run("nTriangle", 10, 5);
        f.ExpectMask([](int32_t i, int32_t j) { return j % 2 == 0 ? i <= 4 : (i >= 3 && i <= 7); });
    }
    for (int32_t w = 1; w <= 9; ++w)
        for (int32_t h : {1, 7, 10, 33})
            for (double fraction : {0.0, 0.2, 0.5, 0.77, 1.0}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << fraction);
                MaskFixture wide(10, h, 0);
                wide.Run("nTriangle", 1, fraction);
                MaskFixture f(w, h, 3);
                f.Run("nTriangle", 1, fraction);
                f.ExpectMask([&](int32_t i, int32_t j) { return wide.ShowsTo(i, j); });
                if (HasFatalFailure()) return;
            }
}

// Rendered in place, into `from` or into `to`, a frame shows what it shows
// drawn into separate planes, for fractions where either picture covers
// most of a tooth's row.
TEST(NTriangle, InPlaceMatchesSeparatePlanes) {
    for (double fraction : {0.1, 0.3, 0.5, 0.7, 0.9})
        for (bool intoFrom : {true, false}) {
            SCOPED_TRACE(testing::Message() << "at " << fraction << (intoFrom ? " into from" : " into to"));
            MaskFixture f(97, 40, 3);
            f.Run("nTriangle", 1, fraction);
            TestFrame &shared = intoFrom ? f.from : f.to;
            TransProgress p = MakeProgress(1, fraction);
            RowNamed("nTriangle").proc(shared.Frame(), f.from.Frame(), f.to.Frame(), &p);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(VisibleEqual(shared, f.out, k)) << "plane " << k;
        }
}

}  // namespace
}  // namespace efx::test
