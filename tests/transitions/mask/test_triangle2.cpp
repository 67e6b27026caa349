// Triangle2: the copy path through the slow start, the flattened end with its
// one apex pixel, the star half way, the write-back on every path.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/shaping.h"
#include "support/mask_fixture.h"
#include "support/triangle_membership.h"
#include "transitions/mask/triangles.h"

namespace efx::test {
namespace {

struct Fixture : MaskFixture {
    Fixture(int32_t w, int32_t h, int32_t extra) : MaskFixture(w, h, extra, uint64_t(w) * 977 + uint64_t(h)) {
        MarkPadding(from, 0x3C);  // a block copy of `from` shows in out's padding
    }
    // Runs the row (from, to and the guard bands untouched); checks the shaped
    // position written back and returns it.
    double Run(double duration, double position) {
        const TransProgress p = RunShaped("Triangle2", duration, position);
        EXPECT_EQ(p.position, Smoothstep(SineEase(position, duration), duration));
        EXPECT_EQ(p.duration, duration);
        return p.position;
    }
    // The per-pixel path: `from` where the four triangles hold.
    testing::AssertionResult Triangles(int32_t insetX, int32_t insetY) {
        const int32_t cx = (out.Width() + 1) / 2, cy = (out.Height() + 1) / 2;
        return PictureIs(out, from, to,
                         [&](int32_t i, int32_t j) { return !InFourTriangles(i, j, insetX, insetY, cx, cy); });
    }
};

// Below a shaped fraction of 0.001 (position fraction about 0.1427) `from` is
// copied whole, padding included; just past it the per-pixel pass runs with
// both insets 0 and leaves the padding of `out` alone.
TEST(Triangle2, CopyPathUntilTheShapedFractionReachesAThousandth) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        bool copy;
    } rows[] = {
        {20, 12, 5, 100, 0, true},   {33, 17, 3, 100, 2, true},   // p about 0.00000083
        {24, 16, 7, 10, 1.4, true},  {7, 5, 1, 1, 0.1427, true},  // 0.14 gives 0.000895
        {24, 16, 7, 100, 15, false}, {7, 5, 1, 1, 0.1428, false}, // 0.15 gives 0.00133
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position << " of " << r.duration);
        Fixture f(r.w, r.h, r.extra);
        const double p = f.Run(r.duration, r.position);
        EXPECT_EQ(p / r.duration < 0.001, r.copy) << p;
        if (r.copy) {
            EXPECT_TRUE(f.out.SameBytes(f.from));
        } else {
            EXPECT_TRUE(f.Triangles(0, 0));
            EXPECT_TRUE(f.out.PaddingIntact());
        }
    }
}

// At the end the triangles are flat: every pixel shows `to` but (0, cx), the
// top test's apex, with the chroma sample (0, cx/2) when cx is even.
TEST(Triangle2, EndKeepsTheTopApexPixel) {
    struct Row {
        int32_t w, h, extra, cx;
    } rows[] = {{20, 12, 3, 10}, {21, 13, 0, 11}, {2, 2, 1, 1}, {64, 48, 9, 32}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        Fixture f(r.w, r.h, r.extra);
        EXPECT_EQ(f.Run(100, 100), 100.0);
        EXPECT_TRUE(PictureIs(f.out, f.from, f.to, [&](int32_t i, int32_t j) { return !(i == 0 && j == r.cx); }));
        EXPECT_TRUE(f.out.PaddingIntact());
    }
    Fixture f(20, 12, 2);
    f.Run(100, 100);
    EXPECT_EQ(f.out.Y().At(0, 10), f.from.Y().At(0, 10));
    EXPECT_EQ(f.out.U().At(0, 5), f.from.U().At(0, 5));
    EXPECT_EQ(f.out.V().At(0, 5), f.from.V().At(0, 5));
}

// 24x16 half way: insets 6 and 4. Row 0 is all `from`, the centre row shows
// `to` in columns 6 ... 18, and the apexes (4, 12) and (12, 12) show `from`
// inside the star.
TEST(Triangle2, HalfWayStar) {
    Fixture f(24, 16, 5);
    f.Run(100, 50);
    EXPECT_TRUE(f.Triangles(6, 4));
    for (int32_t j = 0; j < 24; ++j) {
        EXPECT_EQ(f.out.Y().At(0, j), f.from.Y().At(0, j)) << j;
        EXPECT_EQ(f.out.Y().At(8, j), (j >= 6 && j <= 18 ? f.to : f.from).Y().At(8, j)) << j;
    }
    EXPECT_EQ(f.out.Y().At(4, 12), f.from.Y().At(4, 12));
    EXPECT_EQ(f.out.Y().At(12, 12), f.from.Y().At(12, 12));
    EXPECT_EQ(f.out.Y().At(4, 11), f.to.Y().At(4, 11));
    EXPECT_TRUE(f.out.PaddingIntact());
}

// An empty frame draws nothing, but the shaped position is still written back.
TEST(Triangle2, EmptyFramesStillWriteBack) {
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        for (double position : {2.5, 0.0}) {
            Fixture f(10, 10, 3);
            f.out.Frame()->width = w;
            f.out.Frame()->height = h;
            const Snapshot before(f.out);
            const double p = f.Run(10, position);
            EXPECT_EQ(p, position == 2.5 ? 0.23259016495794274 : 0.0);
            EXPECT_TRUE(before.Same(f.out));
        }
    }
}

}  // namespace
}  // namespace efx::test
