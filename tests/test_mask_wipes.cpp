// erase_slide, bar, 4Triangle and nTriangle: the worked examples, the end
// states, out-of-range progress and empty frames; padding, guard bands and
// the two inputs unchanged throughout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

const char *const kRows[] = {"erase_slide", "bar", "4Triangle", "nTriangle"};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- all four

TEST(MaskWipes, EndStates) {
    struct Size {
        int32_t w, h, extra;
    };
    const Size sizes[] = {{1, 1, 0}, {2, 2, 3}, {20, 12, 0}, {21, 12, 5}, {33, 17, 1}, {5, 40, 2}, {64, 48, 7}, {131, 3, 0}};
    for (const char *name : kRows)
        for (const Size &s : sizes)
            for (double d : {100.0, 7.0, 1.0}) {
                SCOPED_TRACE(testing::Message() << name << " " << s.w << "x" << s.h << " duration " << d);
                MaskFixture end(s.w, s.h, s.extra);
                end.Run(name, d, d);
                end.ExpectMask([](int32_t, int32_t) { return true; });
                // At the start only 4Triangle with an odd width shows `to` (its sliver gap).
                if (std::strcmp(name, "4Triangle") == 0 && s.w % 2 == 1 && s.w > 1) continue;
                MaskFixture start(s.w, s.h, s.extra);
                start.Run(name, d, 0.0);
                start.ExpectMask([](int32_t, int32_t) { return false; });
            }
}

// Progress outside the host contract is clamped: before the start is the
// start, past the end or a duration without length is the end.
TEST(MaskWipes, ProgressOutOfRange) {
    struct Case {
        double duration, position;
        bool end;
    } cases[] = {
        {10, 25, true}, {10, 1e300, true}, {10, kInf, true}, {10, -0.5, false}, {10, -kInf, false},
        {10, kNaN, false}, {0, 5, true},   {-3, 1, true},    {kNaN, 1, true},   {kInf, 1, true},
    };
    for (const char *name : kRows)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << name << " duration " << c.duration << " position " << c.position);
            MaskFixture f(40, 18, 3);
            f.Run(name, c.duration, c.position);
            f.ExpectMask([&](int32_t, int32_t) { return c.end; });
        }
}

TEST(MaskWipes, EmptyFramesWriteNothing) {
    for (const char *name : kRows)
        for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -3},
                            std::pair{INT32_MIN, 6}}) {
            SCOPED_TRACE(testing::Message() << name << " " << w << "x" << h);
            MaskFixture f(10, 10, 2);
            MaskFixture untouched(10, 10, 2);
            f.out.Frame()->width = w;
            f.out.Frame()->height = h;
            f.Run(name, 10, 5);
            EXPECT_TRUE(f.out.SameBytes(untouched.out));
            f.ExpectUntouched();
        }
}

// ---------------------------------------------------------------- erase_slide

// Luma column j < T shows column width - T + j of `to`; chroma column c with
// 2c < T shows chroma column (width - T + 2c)/2 of `to`.
void ExpectSlide(const MaskFixture &f, int32_t t) {
    const int32_t w = f.out.Width(), s = w - t;
    for (int32_t i = 0; i < f.out.Height(); ++i)
        for (int32_t j = 0; j < w; ++j)
            ASSERT_EQ(f.out.Y().At(i, j), j < t ? f.to.Y().At(i, s + j) : f.from.Y().At(i, j)) << i << "," << j;
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; r < f.out.Plane(k).Shape().rows; ++r)
            for (int32_t c = 0; c < f.out.Plane(k).Shape().cols; ++c)
                ASSERT_EQ(f.out.Plane(k).At(r, c),
                          2 * c < t ? f.to.Plane(k).At(r, (s + 2 * c) / 2) : f.from.Plane(k).At(r, c))
                    << "plane " << k << " " << r << "," << c;
    f.ExpectUntouched();
}

TEST(EraseSlide, EdgeAndShift) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        int32_t t;
    } rows[] = {
        {50, 20, 7, 10, 5, 25},   // S = 25: columns 0 ... 24 hold columns 25 ... 49 of `to`
        {33, 9, 4, 33, 4, 4},     // S = 29, odd
        {50, 7, 0, 50, 3, 3},     // odd T with an even width: S = 47, chroma shift 23
        {50, 6, 1, 10, 0, 0},     // all `from`
        {49, 5, 2, 10, 10, 49},   // S = 0: all `to`
        {1, 3, 0, 10, 5, 1},      // trunc(1.0): the single column slides in
        {1, 3, 0, 10, 4.99, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position << "/" << r.duration);
        MaskFixture f(r.w, r.h, r.extra);
        f.Run("erase_slide", r.duration, r.position);
        ExpectSlide(f, r.t);
    }
}

TEST(EraseSlide, OddShiftChromaColumns) {
    // Width 33, T = 4, S = 29: chroma columns 0 and 1 take columns 14 and 15
    // of `to`, chroma column 2 (luma column 4) takes `from`.
    MaskFixture f(33, 6, 3);
    f.Run("erase_slide", 33, 4);
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(f.out.Plane(k).At(r, 0), f.to.Plane(k).At(r, 14));
            EXPECT_EQ(f.out.Plane(k).At(r, 1), f.to.Plane(k).At(r, 15));
            EXPECT_EQ(f.out.Plane(k).At(r, 2), f.from.Plane(k).At(r, 2));
        }
    ExpectSlide(f, 4);
}

// At position = duration the slide must be complete (T = width, S = 0) and
// read `to` in place, for awkward durations whose quotient is inexact.
TEST(EraseSlide, EndStaysInsideToRows) {
    for (double d : {0.1, 0.3, 1.0 / 3.0, 7.0, 1e-9, 3e-300, 1e300, 12345.678})
        for (int32_t w = 1; w <= 130; ++w) {
            MaskFixture f(w, 3, 1);
            f.Run("erase_slide", d, d);
            SCOPED_TRACE(testing::Message() << "width " << w << " duration " << d);
            ExpectSlide(f, w);
            if (HasFatalFailure()) return;
        }
}

// ---------------------------------------------------------------- bar

TEST(Bar, StaircaseEdges) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        int32_t edges[3];  // `to` columns [0, edge) of bands 0, 1, 2
    } rows[] = {
        {80, 70, 5, 10, 4, {77, 45, 13}},        // N = 192, T = trunc(77.3)
        {64, 48, 0, 128, 95.5, {64, 64, 0}},     // T = 96: complete from 95.5/128 on
        {64, 48, 3, 128, 95.4, {64, 63, 0}},     // T = 95: the last column of band 1 still `from`
        {64, 48, 0, 128, 32.4, {32, 0, 0}},      // T = 32: band 1 not started
        {64, 48, 0, 128, 33, {33, 1, 0}},        // T = 33: band 1 starts
        {10, 70, 2, 10, 5, {10, 10, 0}},         // N = 128, T = 64: band 2 (6 rows) has R = 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position << "/" << r.duration);
        MaskFixture f(r.w, r.h, r.extra);
        f.Run("bar", r.duration, r.position);
        f.ExpectMask([&](int32_t i, int32_t j) { return j < r.edges[i / 32]; });
    }
}

// ---------------------------------------------------------------- 4Triangle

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

// ---------------------------------------------------------------- nTriangle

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
