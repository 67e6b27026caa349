// Easing curves: names as CSS spells them, exact ends, known values.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host/core/ease.h"

namespace {

using host::Ease;
using host::Easing;
using host::ParseEasing;

// Takes easing curves through their text form: a spelling is parsed into an Easing, evaluated by
// Ease at a time t, and turned back into text by EasingName. Parsed is the shared first step; it
// records a failure with the parser's message but still returns, so the calling test goes on.
// Times outside 0 to 1 are held to the ends, while the values between may overshoot for a Bezier
// curve.
Easing Parsed(const char *text) {
    Easing e;
    std::string error;
    EXPECT_TRUE(ParseEasing(text, e, error)) << text << ": " << error;
    return e;
}

// The plain names are quadratic: ease-in at 0.5 is 0.5 * 0.5 = 0.25, and ease-in-out at 0.25 is 2
// * 0.0625 = 0.125. The cubic form of the latter gives 4 * 0.015625 = 0.0625.
TEST(Ease, NamedCurvesAtKnownPoints) {
    const struct {
        const char *name;
        double t, expected;
    } cases[] = {
        {"linear", 0.3, 0.3},          {"ease-in", 0.5, 0.25},          {"ease-out", 0.5, 0.75},
        {"ease-in-out", 0.25, 0.125},  {"ease-in-out", 0.75, 0.875},    {"ease-in-cubic", 0.5, 0.125},
        {"ease-out-cubic", 0.5, 0.875}, {"ease-in-out-cubic", 0.25, 0.0625}, {"ease-in-out", 0.5, 0.5},
        {"ease-in-quad", 0.5, 0.25},   {"cubic-bezier(0,0,1,1)", 0.37, 0.37},
    };
    for (const auto &c : cases) EXPECT_NEAR(Ease(Parsed(c.name), c.t), c.expected, 1e-9) << c.name << " at " << c.t;
}

TEST(Ease, EveryCurveIsExactAtTheEndsAndMonotonic) {
    const char *names[] = {"linear",        "ease-in",        "ease-out",          "ease-in-out",
                           "ease-in-cubic", "ease-out-cubic", "ease-in-out-cubic", "cubic-bezier(0.42,0,0.58,1)",
                           "cubic-bezier(0.25,0.1,0.25,1)"};
    // Only curves with y control points within 0 to 1 belong in this list; an overshooting one
    // would fail the monotonic check below.
    for (const char *n : names) {
        const Easing e = Parsed(n);
        EXPECT_EQ(Ease(e, 0.0), 0.0) << n;
        EXPECT_EQ(Ease(e, 1.0), 1.0) << n;
        EXPECT_EQ(Ease(e, -0.5), 0.0) << n;
        EXPECT_EQ(Ease(e, 7.0), 1.0) << n;
        // NaN counts as the start, so a bad time cannot spread into later arithmetic.
        EXPECT_EQ(Ease(e, std::numeric_limits<double>::quiet_NaN()), 0.0) << n;
        double prev = 0.0;
        for (int i = 1; i <= 100; ++i) {
            const double v = Ease(e, i / 100.0);
            // The slack absorbs rounding between neighbouring samples.
            EXPECT_GE(v, prev - 1e-12) << n << " at " << i;
            prev = v;
        }
    }
}

// CSS's "ease" keyword is cubic-bezier(0.25,0.1,0.25,1); at x = 0.5 it is
// about 0.8024 (the value browsers compute).
TEST(Ease, CubicBezierMatchesCss) {
    EXPECT_NEAR(Ease(Parsed("cubic-bezier(0.25,0.1,0.25,1)"), 0.5), 0.8024033877399112, 1e-6);
    // The control points mirror each other about the centre, so the curve passes through (0.5,
    // 0.5).
    EXPECT_NEAR(Ease(Parsed("cubic-bezier(0.42, 0, 0.58, 1)"), 0.5), 0.5, 1e-9);
    // Overshoot is allowed in y, as in CSS.
    EXPECT_GT(Ease(Parsed("cubic-bezier(0.3,1.6,0.7,1.6)"), 0.5), 1.0);
}

TEST(Ease, BadSpellingsAreRefusedWithTheAcceptedForms) {
    // Names are case-sensitive, x control points must lie within 0 to 1, and neither trailing text
    // nor NaN is accepted.
    for (const char *bad : {"", "ease", "Linear", "cubic-bezier(0,0,1)", "cubic-bezier(1.5,0,0.5,1)",
                            "cubic-bezier(0,0,1,1)x", "cubic-bezier(a,0,1,1)", "cubic-bezier(0,nan,1,1)"}) {
        Easing e;
        std::string error;
        EXPECT_FALSE(ParseEasing(bad, e, error)) << bad;
        EXPECT_NE(error.find("cubic-bezier(x1,y1,x2,y2)"), std::string::npos) << bad;
    }
}

TEST(Ease, NamesReadBackToTheSameCurve) {
    for (const char *n : {"linear", "ease-in", "ease-in-out-cubic", "cubic-bezier(0.1,0.7,1,0.1)"}) {
        const Easing e = Parsed(n);
        const Easing back = Parsed(host::EasingName(e).c_str());
        // Equality is exact, so EasingName has to write the control points with enough digits to
        // parse back to the same doubles.
        for (double t : {0.1, 0.33, 0.9}) EXPECT_EQ(Ease(e, t), Ease(back, t)) << n;
    }
}

}  // namespace
