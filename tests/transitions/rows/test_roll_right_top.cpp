// roll_right_top: the crease and the page edge at the ends and half way, the
// curl darkening and its limit, the shadow, the sweep length of swapped
// sizes, degenerate frames, and the bytes it must leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "reference/reference.h"
#include "support/catalogue.h"
#include "support/frames.h"
#include "support/moved_fixture.h"

namespace efx::test {
namespace {

const TransInfo &FoldRow() { return RowNamed("roll_right_top"); }

// Full-resolution frames; with fromLuma, `from`'s luma is that constant.
struct Fixture : MovedFixture {
    TransProgress progress{};
    Fixture(int32_t w, int32_t h, int32_t extra, int fromLuma = -1)
        : MovedFixture(w, h, extra, Layout::Yuv444, uint64_t(w) * 31 + uint64_t(h)) {
        if (fromLuma >= 0) from.Y().FillConstant(uint8_t(fromLuma));
        Snap();
    }
    void Run(double duration, double position) {
        progress = MakeProgress(duration, position);
        FoldRow().proc(out.Frame(), from.Frame(), to.Frame(), &progress);
        ExpectInputsUntouched();
    }
    // Chroma of row y: `to` in columns 0 ... toLast, the flap (from at
    // (x + k0, y - k0)) up to column d - 1, the page (from in place) from d on.
    void ExpectChromaRow(int32_t y, int32_t toLast, int32_t d, int32_t k0) const {
        for (int k = 1; k < 3; ++k)
            for (int32_t x = 0; x < out.Width(); ++x) {
                const uint8_t want = x <= toLast ? to.Plane(k).At(y, x)
                                     : x < d     ? from.Plane(k).At(x + k0, y - k0)
                                                 : from.Plane(k).At(y, x);
                ASSERT_EQ(out.Plane(k).At(y, x), want) << "plane " << k << " row " << y << " column " << x;
            }
    }
};

TEST(RollRightTop, EndsShowOnePicture) {
    struct Row {
        double duration, position;
        bool toSide;
    } rows[] = {
        {100, 0, false}, {100, 100, true},  // the host's ends
        {0, 3, true},    {-2, 1, true},     // no length: the end state
        {100, 150, true}, {100, -5, false}, {100, std::nan(""), false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.position << " of " << r.duration);
        Fixture f(720, 480, 9);
        f.Run(r.duration, r.position);
        EXPECT_TRUE(AllVisibleEqual(f.out, r.toSide ? f.to : f.from));
        EXPECT_TRUE(f.out.PaddingIntact()) << "only columns 0 ... W - 1 are written";
    }
}

TEST(RollRightTop, HalfWay) {
    // 720 x 480 at half time: c = 424, d = 600, k0 = -120, F = 271, S = 20.
    Fixture f(720, 480, 6, 200);
    f.Run(100, 50);
    EXPECT_EQ(f.progress.position, 50.0);
    f.ExpectChromaRow(0, 120, 600, -120);
    f.ExpectChromaRow(100, 220, 600, -120);
    f.ExpectChromaRow(479, 599, 600, -120);
    // Curl in row 100: a uniform 200 darkens toward 16 right of the crease.
    struct Luma {
        int32_t x, v;
    } curl[] = {{221, 18}, {230, 43}, {287, 197}, {288, 200}, {400, 200}, {599, 200},
                // the shadow right of the flap's edge, m = S in every row
                {600, 0}, {601, 10}, {610, 100}, {619, 190}, {620, 200}, {719, 200}};
    for (const Luma &l : curl) EXPECT_EQ(int(f.out.Y().At(100, l.x)), l.v) << "column " << l.x;
    for (int32_t y : {0, 240, 479}) {
        EXPECT_EQ(int(f.out.Y().At(y, 600)), 0) << y;
        EXPECT_EQ(int(f.out.Y().At(y, 610)), 100) << y;
    }
    // Row 0: the crease at column 120, curl from 121.
    EXPECT_EQ(int(f.out.Y().At(0, 120)), int(f.to.Y().At(0, 120)));
    EXPECT_EQ(int(f.out.Y().At(0, 121)), 18);
    EXPECT_TRUE(f.out.PaddingIntact());
}

TEST(RollRightTop, ShadowDeepensOverItsFirstRows) {
    // 720 x 480 at 30 %: shaped 21.6, c = 183, d = 259, k0 = 221; the shadow
    // starts at row 241 (t = 0: no change) and deepens until row 261 (m = S).
    Fixture f(720, 480, 0, 200);
    f.Run(100, 30);
    struct Luma {
        int32_t y, x, v;
    } rows[] = {
        {240, 259, 200}, {241, 259, 200},                    // above, and t = 0
        {242, 259, 190}, {242, 269, 200},                    // m = 1
        {251, 259, 100}, {251, 269, 150}, {251, 278, 200},   // m = 10
        {261, 259, 0},   {261, 269, 100}, {261, 278, 190},   // m = S
        {261, 279, 200}, {479, 259, 0},   {479, 278, 190},   // past S columns; the last row
        {261, 258, 200},                                     // the flap's last column, no curl there
    };
    for (const Luma &l : rows) EXPECT_EQ(int(f.out.Y().At(l.y, l.x)), l.v) << l.y << "," << l.x;
    f.ExpectChromaRow(300, 79, 259, 221);
}

TEST(RollRightTop, SwappedSizesShareTheSweep) {
    // 640 x 480 and 480 x 640 at 30 %: Dg is the same, c = 171 and d = 242.
    for (auto [w, h] : {std::pair{640, 480}, std::pair{480, 640}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Fixture f(w, h, 4);
        f.Run(100, 30);
        const int32_t d = 242, k0 = h - d;
        for (int32_t y : {0, k0}) f.ExpectChromaRow(y, -1, 0, k0);  // untouched page
        f.ExpectChromaRow(k0 + 1, 1, d, k0);
        f.ExpectChromaRow(h - 1, d - 1, d, k0);
        f.ExpectChromaRow(k0 + 100, 100, d, k0);
    }
}

TEST(RollRightTop, CurlLimitOnNarrowFrames) {
    // W < 300: F = 136, darkened over 34 columns. 200 x 200 at half time:
    // d = 199, k0 = 1; in row 100 the crease is at column 99.
    Fixture f(200, 200, 3, 240);
    f.Run(100, 50);
    struct Luma {
        int32_t x, v;
    } rows[] = {{99, -1}, {100, 22}, {132, 233}, {133, 235}, {134, 240}, {198, 240}};
    for (const Luma &l : rows)
        EXPECT_EQ(int(f.out.Y().At(100, l.x)), l.v < 0 ? int(f.to.Y().At(100, 99)) : l.v) << l.x;
    // A luma below 16 in the curl stays below it: no lower limit.
    Fixture g(200, 200, 3, 4);
    g.Run(100, 50);
    EXPECT_EQ(int(g.out.Y().At(100, 100)), 16);  // trunc(4 * -12 / 136) = 0
    EXPECT_EQ(int(g.out.Y().At(100, 130)), 6);   // trunc(4 * 31 * -12 / 136) = -10
}

TEST(RollRightTop, DegenerateFramesDrawNothing) {
    // Empty frames, and a pitch below the width: every plane uses yPitch, so
    // rows would run past the planes. The shaped position is still stored.
    struct Row {
        int32_t w, h, yPitch;
    } rows[] = {{0, 20, 24}, {20, 0, 24}, {-3, 20, 24}, {20, -1, 24}, {20, 20, 19}, {20, 20, 0}, {20, 20, -20}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " pitch " << r.yPitch);
        Fixture f(20, 20, 4);
        f.out.Frame()->width = r.w;
        f.out.Frame()->height = r.h;
        f.out.Frame()->yPitch = r.yPitch;
        f.Run(10, 2.5);
        EXPECT_TRUE(f.out.SameBytes(f.outBefore));
        EXPECT_EQ(f.progress.position, 1.5625);
    }
}

TEST(RollRightTop, SmallFramesStayInside) {
    // Every size up to 12 x 12 with padding, through the whole sweep: no
    // byte outside columns 0 ... W - 1 is written.
    for (int32_t w = 1; w <= 12; ++w)
        for (int32_t h = 1; h <= 12; ++h)
            for (double p : {0.0, 10.0, 33.0, 50.0, 77.0, 99.0, 100.0}) {
                Fixture f(w, h, 2);
                f.Run(100, p);
                ASSERT_TRUE(f.out.PaddingIntact()) << w << "x" << h << " at " << p;
            }
}

TEST(RollRightTop, SweepsLongerThanTheInt32Square) {
    // 3 x 50000: Dg is about 35357, so 2 c^2 passes 2^31 from about 80 % on.
    // The end still shows `to` throughout, and every step matches the reference.
    const ref::Entry *entry = ref::Find("roll_right_top");
    ASSERT_NE(entry, nullptr);
    for (double p : {80.0, 90.0, 100.0}) {
        SCOPED_TRACE(p);
        Fixture f(3, 50000, 1);
        f.Run(100, p);
        TransProgress q = MakeProgress(100, p);
        TestFrame expected(3, 50000, 1, Layout::Yuv444);
        for (int k = 0; k < 3; ++k)
            for (int32_t r = 0; r < 50000; ++r)
                for (int32_t c = 0; c < 4; ++c) expected.Plane(k).At(r, c) = f.outBefore.Plane(k).At(r, c);
        entry->reference(expected.Frame(), f.from.Frame(), f.to.Frame(), &q, nullptr);
        EXPECT_TRUE(f.out.SameBytes(expected));
        if (p == 100.0) {
            EXPECT_TRUE(AllVisibleEqual(f.out, f.to));
        }
    }
}

}  // namespace
}  // namespace efx::test
