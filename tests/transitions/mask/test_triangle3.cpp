// Triangle3: the apex pixel at the start, the copy windows around the bounce
// peaks, the insets on a broadcast frame, the pixels the triangles never
// cover, the write-back on every path.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "frame/shaping.h"
#include "support/mask_fixture.h"
#include "support/triangle_membership.h"
#include "transitions/mask/triangles.h"

namespace efx::test {
namespace {

struct Fixture : MaskFixture {
    Fixture(int32_t w, int32_t h, int32_t extra) : MaskFixture(w, h, extra, uint64_t(w) * 1009 + uint64_t(h)) {
        MarkPadding(to, 0xC3);  // a block copy of `to` shows in out's padding
    }
    // Runs the row (from, to and the guard bands untouched); checks the
    // written-back position and returns it.
    double Run(double duration, double position) {
        const TransProgress p = RunShaped("Triangle3", duration, position);
        EXPECT_EQ(p.position, BounceEase(position, duration));
        return p.position;
    }
    // The per-pixel path: `to` where the four triangles hold.
    testing::AssertionResult Triangles(int32_t insetX, int32_t insetY) {
        const int32_t cx = (out.Width() + 1) / 2, cy = (out.Height() + 1) / 2;
        return PictureIs(out, from, to,
                         [&](int32_t i, int32_t j) { return InFourTriangles(i, j, insetX, insetY, cx, cy); });
    }
};

// At the start the triangles are flat, yet the top apex (0, cx) already shows
// `to`, with chroma (0, cx/2) when cx is even.
TEST(Triangle3, StartShowsTheTopApexPixel) {
    for (auto [w, h, cx] : {std::tuple{20, 12, 10}, std::tuple{21, 13, 11}, std::tuple{97, 55, 49}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Fixture f(w, h, 3);
        EXPECT_EQ(f.Run(100, 0), 0.0);
        EXPECT_TRUE(PictureIs(f.out, f.from, f.to, [&](int32_t i, int32_t j) { return i == 0 && j == cx; }));
        EXPECT_TRUE(f.out.PaddingIntact());
    }
    Fixture f(20, 12, 0);
    f.Run(100, 0);
    EXPECT_EQ(f.out.Y().At(0, 10), f.to.Y().At(0, 10));
    EXPECT_EQ(f.out.U().At(0, 5), f.to.U().At(0, 5));
    EXPECT_EQ(f.out.V().At(0, 5), f.to.V().At(0, 5));
}

// Around 40 %, 80 % and at the end the shaped fraction passes 0.999 and `to`
// is copied whole, padding included; just outside those windows the
// per-pixel pass runs and leaves out's padding alone.
TEST(Triangle3, CopyWindowsAroundTheBouncePeaks) {
    struct Row {
        double position;
        bool copy;
    } rows[] = {
        {40, true},     {80, true},     {100, true},                      // p exactly 100
        {39.99, true},  {40.07, true},  {79.93, true}, {80.15, true}, {99.85, true},
        {39.97, false}, {40.09, false}, {79.91, false}, {80.17, false}, {99.83, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "position " << r.position);
        Fixture f(33, 17, 6);
        const double p = f.Run(100, r.position);
        EXPECT_EQ(p / 100 > 0.999, r.copy) << p;
        if (r.position == 40 || r.position == 80 || r.position == 100) {
            EXPECT_EQ(p, 100.0);
        }
        if (r.copy) {
            EXPECT_TRUE(f.out.SameBytes(f.to));
        } else {
            EXPECT_TRUE(f.out.PaddingIntact());
            EXPECT_FALSE(AllVisibleEqual(f.out, f.to));
        }
    }
}

// 720x576: p = 25 at 20 % gives insets 270 and 216, the trough of the first
// bounce (p = 87.5 at 60 %) 45 and 36, that of the second (p = 96.875 at 90 %)
// 11 and 9.
TEST(Triangle3, InsetsOnABroadcastFrame) {
    struct Row {
        double position, shaped;
        int32_t insetX, insetY;
    } rows[] = {{20, 25, 270, 216}, {60, 87.5, 45, 36}, {90, 96.875, 11, 9}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "position " << r.position);
        Fixture f(720, 576, 16);
        EXPECT_EQ(f.Run(100, r.position), r.shaped);
        EXPECT_TRUE(f.Triangles(r.insetX, r.insetY));
        EXPECT_FALSE(f.Triangles(r.insetX + 1, r.insetY));
        EXPECT_FALSE(f.Triangles(r.insetX, r.insetY - 1));
        EXPECT_TRUE(f.out.PaddingIntact());
    }
}

// Both insets 0 without the copy path: the 16 pixels the four triangles leave
// uncovered keep showing `from`, every other row along the diagonals.
TEST(Triangle3, UncoveredPixelsKeepFrom) {
    Fixture f(24, 16, 4);
    const double p = f.Run(100, 90);
    EXPECT_EQ(p, 96.875);
    const std::vector<std::pair<int32_t, int32_t>> uncovered = {
        {1, 1}, {1, 23}, {3, 4}, {3, 20}, {5, 7}, {5, 17}, {7, 10}, {7, 14},
        {15, 1}, {15, 23}, {13, 4}, {13, 20}, {11, 7}, {11, 17}, {9, 10}, {9, 14}};
    EXPECT_TRUE(PictureIs(f.out, f.from, f.to, [&](int32_t i, int32_t j) {
        for (auto [ui, uj] : uncovered)
            if (ui == i && uj == j) return false;
        return true;
    }));
    EXPECT_TRUE(f.out.PaddingIntact());
}

// An empty frame draws nothing, but the shaped position is still written
// back, on the copy path too.
TEST(Triangle3, EmptyFramesStillWriteBack) {
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        for (auto [position, shaped] : {std::pair{5.0, 9.0625}, std::pair{4.0, 10.0}}) {
            Fixture f(10, 10, 3);
            f.out.Frame()->width = w;
            f.out.Frame()->height = h;
            const std::vector<uint8_t> y = f.out.Y().Raw(), u = f.out.U().Raw(), v = f.out.V().Raw();
            EXPECT_EQ(f.Run(10, position), shaped);
            EXPECT_TRUE(y == f.out.Y().Raw() && u == f.out.U().Raw() && v == f.out.V().Raw());
        }
    }
}

}  // namespace
}  // namespace efx::test
