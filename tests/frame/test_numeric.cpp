// The progress values a procedure draws with, for records outside the host
// contract, and shaping at durations so small or large that D*D leaves the
// range of a double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/numeric.h"
#include "frame/shaping.h"
#include "support/catalogue.h"
#include "support/frames.h"
#include "erasefx/erasefx.h"

namespace efx::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

TEST(ProgressPolicy, EffectiveProgressTable) {
    struct Row {
        double duration, position, d, p;
    } rows[] = {
        {10, 4, 10, 4},           {10, 0, 10, 0},          {10, 10, 10, 10},        // inside: unchanged
        {10, -3, 10, 0},          {10, -kInf, 10, 0},      {10, -1e300, 10, 0},     // below 0: the start
        {10, 25, 10, 10},         {10, kInf, 10, 10},      {10, 1e300, 10, 10},     // beyond: the end
        {10, kNaN, 10, 0},        {kDenorm, kDenorm, kDenorm, kDenorm},             // NaN: the start
        {0, 5, 1, 1},             {-0.0, 0, 1, 1},         {-2, -1, 1, 1},          // no length: the end
        {kNaN, 0.5, 1, 1},        {kInf, 3, 1, 1},         {-kInf, kNaN, 1, 1},
        // Beyond 2^512 both are scaled by 2^-256, exactly.
        {1e300, 2e300, 1e300 * 0x1p-256, 1e300 * 0x1p-256}, {0x1p600, 0x1p599, 0x1p344, 0x1p343},
        {0x1p512, 0x1p511, 0x1p512, 0x1p511},
    };
    for (const Row &r : rows) {
        const Progress pr = EffectiveProgress(MakeProgress(r.duration, r.position));
        EXPECT_EQ(pr.duration, r.d) << r.duration << " " << r.position;
        EXPECT_EQ(pr.position, r.p) << r.duration << " " << r.position;
    }
}

// Without the normalised form Smoothstep would divide by a D*D of 0 (or of
// infinity) here; the ends stay exact and the middle stays in range.
TEST(ProgressPolicy, ShapingAtExtremeDurations) {
    for (Shaping s : {Shaping::SineThenSmooth, Shaping::Smooth, Shaping::Bounce})
        for (double d : {kDenorm, 1e-310, 1e-200, 1e-163, 1e155, 1e300, std::numeric_limits<double>::max()}) {
            TransProgress start = MakeProgress(d, 0), end = MakeProgress(d, d), mid = MakeProgress(d, d / 4);
            ShapeProgress(&start, s);
            ShapeProgress(&end, s);
            ShapeProgress(&mid, s);
            EXPECT_EQ(start.position, 0.0) << d;
            EXPECT_NEAR(end.position, d, d * 1e-15) << d;
            EXPECT_TRUE(std::isfinite(mid.position) && mid.position >= 0 && mid.position <= d) << d << " " << mid.position;
        }
    // A normal duration still takes the literal curve, bit for bit.
    TransProgress rec = MakeProgress(10, 2.5);
    ShapeProgress(&rec, Shaping::SineThenSmooth);
    EXPECT_EQ(rec.position, Smoothstep(SineEase(2.5, 10), 10));
}

// A huge duration with the position half-way: width x position would overflow
// to infinity unscaled and draw the end; scaled, the wipe edge is mid-frame.
TEST(ProgressPolicy, HugeDurationsKeepTheirFractions) {
    TestFrame from(1000, 2, 0), to(1000, 2, 0), out(1000, 2, 0);
    from.FillConstant(10, 20, 30);
    to.FillConstant(200, 210, 220);
    for (double d : {1e306, 0x1p1000, std::numeric_limits<double>::max()}) {
        TransProgress p = MakeProgress(d, d * 0.5);
        RowNamed("erase").proc(out.Frame(), from.Frame(), to.Frame(), &p);
        EXPECT_EQ(out.Y().At(0, 499), 200) << d;
        EXPECT_EQ(out.Y().At(0, 500), 10) << d;
    }
    // The shaping rows write back in the record's own unit.
    TransProgress rec = MakeProgress(1e306, 0.25e306);
    ShapeProgress(&rec, Shaping::Smooth);
    EXPECT_NEAR(rec.position / 1e306, 0.15625, 1e-15);
}

}  // namespace
}  // namespace efx::test
