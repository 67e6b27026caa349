// blind: the band layout for the band heights worth checking, the writes of
// the top band that land on row 0, the all-`to` thresholds and the shaped
// position written back.
#include <gtest/gtest.h>

#include <vector>

#include "frame/shaping.h"
#include "support/row_frames.h"

namespace efx::test {
namespace {

constexpr int kBlind = 9;

// The shaped percentage of a position, as blind draws with it.
double Percent(double position, double duration) {
    return (Smoothstep(SineEase(position, duration), duration) / duration) * 100.0;
}

// A position whose shaped percentage lies in [lo, hi) (the curve rises
// monotonically over 0 ... duration).
double PositionForPercent(double lo, double hi, double duration) {
    double a = 0.0, b = duration;
    const double target = (lo + hi) / 2;
    for (int k = 0; k < 200; ++k) {
        const double m = (a + b) / 2;
        (Percent(m, duration) < target ? a : b) = m;
    }
    return a;
}

TEST(Blind, BandsFromTheBottom) {
    const Src F = Src::From, T = Src::To;
    struct Case {
        const char *what;
        int32_t h;
        double lo, hi;  // shaped percentage window
        std::vector<Segment> luma, chroma;
    };
    const Case cases[] = {
        {"P = 50: A = 240, B = 120", 480, 50, 50,
         {{0, 119, T, 0}, {120, 239, F, 120}, {240, 359, T, 240}, {360, 479, F, 360}},
         {{0, 59, T, 0}, {60, 119, F, 60}, {120, 179, T, 120}, {180, 239, F, 180}}},
        // The top band's rows above the frame end with `to` on row 0.
        {"A = 372, B = 288", 480, 22.35, 22.45, {{0, 0, T, 0}, {1, 107, F, 1}, {108, 191, T, 108}, {192, 479, F, 192}},
         {{0, 0, T, 0}, {1, 53, F, 1}, {54, 95, T, 54}, {96, 239, F, 96}}},
        // H - 1 = 480 is a multiple of A = 240: one more band starts at row 0
        // and all its writes land there; its last is a `to` row.
        {"walk reaching r = 0", 481, 50, 50,
         {{0, 120, T, 0}, {121, 240, F, 121}, {241, 360, T, 241}, {361, 480, F, 361}},
         {{0, 60, T, 0}, {61, 120, F, 61}, {121, 180, T, 121}, {181, 240, F, 181}}},
        // A = 10, B = 9 on 11 rows: luma row 0 takes the last write (k = 9, a
        // `to` row), chroma row 0 the last even row (k = 8, a `from` row).
        {"chroma row 0 from the last even row", 11, 3, 6, {{0, 1, T, 0}, {2, 10, F, 2}}, {{0, 5, F, 0}}},
        {"A = 0 below 99.999", 480, 99.8, 99.99, {{0, 479, T, 0}}, {{0, 239, T, 0}}},
        {"above 99.999", 480, 99.9995, 100, {{0, 479, T, 0}}, {{0, 239, T, 0}}},
        {"H = 1 at P = 0", 1, 0, 0, {{0, 0, F, 0}}, {{0, 0, F, 0}}},
        {"H = 1 past P = 0", 1, 0.001, 1, {{0, 0, T, 0}}, {{0, 0, T, 0}}},
    };
    const double duration = 100.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double position = c.lo == c.hi ? c.lo : PositionForPercent(c.lo, c.hi, duration);
        const double p = Percent(position, duration);
        if (c.lo == c.hi) {
            ASSERT_EQ(p, c.lo);
        } else {
            ASSERT_GE(p, c.lo);
            ASSERT_LT(p, c.hi);
        }
        Scene s(Frame420(20, c.h, 3), uint64_t(c.h) * 31 + uint64_t(c.lo));
        const TransProgress after = s.Run(kBlind, duration, position);
        EXPECT_EQ(after.position, Smoothstep(SineEase(position, duration), duration));
        ExpectSegments(s, 0, c.luma);
        ExpectSegments(s, 1, c.chroma);
        ExpectSegments(s, 2, c.chroma);
        EXPECT_TRUE(s.SourcesUntouched());
        EXPECT_TRUE(s.AllGuardsIntact());
    }
}

// Position 0 is one band of `from`; with duration 100, position 95 is already
// past 99.999 % and the frame is `to`, as is the end and anything past it.
TEST(Blind, Ends) {
    struct Case {
        double position;
        Src shows;
    } cases[] = {{0, Src::From}, {-5, Src::From}, {95, Src::To}, {100, Src::To}, {250, Src::To}};
    for (int32_t h : {480, 481, 7, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "H " << h << " position " << c.position);
            Scene s(Frame420(9, h, 2), uint64_t(h) + 5);
            s.Run(kBlind, 100.0, c.position);
            ExpectSegments(s, 0, {{0, h - 1, c.shows, 0}});
            ExpectSegments(s, 1, {{0, (h + 1) / 2 - 1, c.shows, 0}});
            ExpectSegments(s, 2, {{0, (h + 1) / 2 - 1, c.shows, 0}});
        }
    }
    EXPECT_GT(Percent(95, 100), 99.999);
}

// The shaped position is stored before drawing, also when nothing is drawn,
// and a second call shapes the stored value again.
TEST(Blind, WritesTheShapedPositionBack) {
    for (auto [w, h] : {std::pair{16, 8}, std::pair{16, 0}, std::pair{0, 8}, std::pair{16, -2}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Scene s({w, h, 20, 11, 11}, 3);
        TransProgress p = MakeProgress(10.0, 2.5);
        GetTransInfo(kBlind)->proc(s.out.Frame(), s.from.Frame(), s.to.Frame(), &p);
        EXPECT_EQ(p.position, 0.23259016495794274);
        EXPECT_EQ(p.duration, 10.0);
        GetTransInfo(kBlind)->proc(s.out.Frame(), s.from.Frame(), s.to.Frame(), &p);
        EXPECT_LT(p.position, 1e-6);
        EXPECT_GT(p.position, 0.0);
        if (w <= 0 || h <= 0) {
            EXPECT_TRUE(s.out.SameBytes(s.refOut)) << "an empty frame is not drawn";
        }
    }
}

}  // namespace
}  // namespace efx::test
