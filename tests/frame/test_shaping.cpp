// The three shaping curves and the write-back of the shaped position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/numeric.h"
#include "frame/shaping.h"
#include "support/frames.h"

namespace efx::test {
namespace {

// Checks the position curves at two levels, then the number conversions of the same module. The
// curves are first called directly with a position p and a duration D, which gives plain numbers
// to compare. ShapeProgress is then run on whole records, where it overwrites the position in
// place, so one record must be shaped once per render. The last test covers rounding and
// truncation on values that do not fit the integer type.
TEST(Curves, KnownValues) {
    struct Row {
        double (*curve)(double, double);
        double p, D, expected;
    };
    // SineThenSmooth is two curves in a row, sine first. The lambda captures nothing, so it
    // converts to the plain function pointer that Row holds.
    const auto sineSmooth = [](double p, double D) { return Smoothstep(SineEase(p, D), D); };
    const Row rows[] = {
        {SineEase, 0, 10, 0},      {SineEase, 5, 10, 5},         {SineEase, 10, 10, 10},
        {sineSmooth, 2.5, 10, 0.23259016495794274},              {sineSmooth, 7.5, 10, 9.767409835042061},
        {Smoothstep, 2.5, 10, 1.5625},                           {Smoothstep, 7.5, 10, 8.4375},
        {Smoothstep, 10, 10, 10},  {BounceEase, 0, 10, 0},       {BounceEase, 2, 10, 2.5},
        {BounceEase, 4, 10, 10},   {BounceEase, 5, 10, 9.0625},  {BounceEase, 6, 10, 8.75},
        {BounceEase, 8, 10, 10},   {BounceEase, 9, 10, 9.6875},  {BounceEase, 9.99, 10, 9.99},
        {BounceEase, 10, 10, 10},  {BounceEase, 0.995, 1, 0.995},
    };
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, which leaves room for rounding inside the
    // curves.
    for (const Row &r : rows) EXPECT_DOUBLE_EQ(r.curve(r.p, r.D), r.expected) << r.p << " of " << r.D;
    // Exact where the curve's own arithmetic is exact.
    EXPECT_EQ(Smoothstep(SineEase(10, 10), 10), 10.0);
    EXPECT_EQ(BounceEase(10, 10), 10.0);
    EXPECT_EQ(Smoothstep(SineEase(0, 10), 10), 0.0);
}

TEST(Curves, BounceRuleBoundaries) {
    // Inclusive at 40 % and 80 %; the absolute 0.01 tail steps down.
    EXPECT_EQ(BounceEase(4, 10), 10.0);
    EXPECT_EQ(BounceEase(8, 10), 10.0);
    // Just below the tail the bounce is at 9.99316; from D - 0.01 = 9.99 on, the position is
    // returned as it is, hence the small drop.
    EXPECT_NEAR(BounceEase(9.989, 10), 9.9931628125, 1e-12);
    EXPECT_EQ(BounceEase(9.99, 10), 9.99);
}

TEST(WriteBack, StoresShapedPositionAndKeepsTheRest) {
    TransProgress rec = MakeProgress(10, 2.5);
    const TransProgress before = rec;
    const Progress pr = ShapeProgress(&rec, Shaping::SineThenSmooth);
    EXPECT_EQ(rec.position, 0.23259016495794274);
    EXPECT_EQ(pr.position, rec.position);
    EXPECT_EQ(rec.duration, 10.0);
    EXPECT_EQ(0, std::memcmp(rec.hostData, before.hostData, sizeof rec.hostData));
    // A second call shapes the shaped value again.
    ShapeProgress(&rec, Shaping::SineThenSmooth);
    EXPECT_NEAR(rec.position, 0.0000002, 0.0000001);
}

TEST(WriteBack, OutsideTheContractStaysFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Row {
        double duration, position, expected;
    } rows[] = {
        {10, -3, 0},   {10, 25, 10},  {10, nan, 0},  {0, 0, 1},        {-5, 1, 1},
        {nan, 1, 1},   {inf, 1, 1},   {10, inf, 10}, {1e300, 1e300, 1e300},
    };
    // The expected values are ends of the range, which the three curves share, so one table serves
    // them all. A duration that is zero, negative, NaN or infinite gives 1, even from position 0.
    for (Shaping s : {Shaping::SineThenSmooth, Shaping::Smooth, Shaping::Bounce})
        for (const Row &r : rows) {
            TransProgress rec = MakeProgress(r.duration, r.position);
            ShapeProgress(&rec, s);
            EXPECT_TRUE(std::isfinite(rec.position)) << r.duration << " " << r.position;
            // The tolerance is relative, so a row that expects 0 must give exactly 0.
            EXPECT_NEAR(rec.position, r.expected, std::abs(r.expected) * 1e-12) << r.duration << " " << r.position;
        }
    // Squaring 0.5e300 overflows a double, so this passes only if the curve works on the ratio
    // position / duration.
    TransProgress half = MakeProgress(1e300, 0.5e300);
    ShapeProgress(&half, Shaping::Smooth);
    EXPECT_NEAR(half.position / 1e300, 0.5, 1e-12);
}

TEST(Numeric, TruncationNeverUndefined) {
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.49), 2);
    EXPECT_EQ(RoundHalfUp(-0.4), 0);
    EXPECT_EQ(RoundHalfUp(-0.6), 0);
    // Half is added and the sum cut towards zero: -1.6 + 0.5 = -1.1 gives -1, not the nearest
    // integer -2.
    EXPECT_EQ(RoundHalfUp(-1.6), -1);
    EXPECT_EQ(TruncInt(std::numeric_limits<double>::quiet_NaN()), 0);
    // Converting an out-of-range double to an integer is undefined in C++, so TruncInt has to
    // saturate, and turn NaN into 0, before it casts.
    EXPECT_EQ(TruncInt(1e300), INT32_MAX);
    EXPECT_EQ(TruncInt(-1e300), INT32_MIN);
    EXPECT_EQ(TruncInt(-3.7), -3);
    EXPECT_EQ(TruncInt64(1e300), INT64_MAX);
}

}  // namespace
}  // namespace efx::test
