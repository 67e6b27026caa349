// Planning one host-side step: exact ends, reverse, easing, mirrored planes.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/core/motion.h"

namespace {

using host::Mirror;
using host::Motion;
using host::PlanStep;
using host::Step;

// Covers the step from a raw time to what the host must do: copy an input or render at a fraction,
// perhaps with the inputs exchanged. PlanStep picks the copies from the raw time, so time 0 is A
// and time 1 is B even when the motion is reversed. In between, the curve gives the fraction,
// which is held to 0 to 1. Mirroring is tested apart, on a bare plane and on its option names.
TEST(Motion, EndsAreTheInputsWhateverTheCurveOrDirection) {
    for (bool reverse : {false, true}) {
        Motion m;
        m.reverse = reverse;
        std::string error;
        ASSERT_TRUE(host::ParseEasing("cubic-bezier(0.3,-0.8,0.7,1.8)", m.ease, error));
        EXPECT_EQ(PlanStep(m, 0.0).ends, Step::Ends::CopyA);
        EXPECT_EQ(PlanStep(m, -1.0).ends, Step::Ends::CopyA);
        EXPECT_EQ(PlanStep(m, 1.0).ends, Step::Ends::CopyB);
        EXPECT_EQ(PlanStep(m, 1.5).ends, Step::Ends::CopyB);
        for (double t = 0.05; t < 1.0; t += 0.05) {
            const Step s = PlanStep(m, t);
            EXPECT_EQ(s.ends, Step::Ends::Render);
            EXPECT_GE(s.fraction, 0.0);  // an overshooting curve is held to the plug-in's range
            EXPECT_LE(s.fraction, 1.0);
            EXPECT_EQ(s.swap, reverse);
        }
    }
}

// Easing comes before the reversal: ease-in at 0.5 gives 0.25, and the reversed step is 1 - 0.25 =
// 0.75. Reversing the time first would give 0.25 again.
TEST(Motion, ReverseRunsTheEasedPositionBackwardsOnExchangedInputs) {
    Motion fwd, back;
    std::string error;
    ASSERT_TRUE(host::ParseEasing("ease-in", fwd.ease, error));
    back.ease = fwd.ease;
    back.reverse = true;
    EXPECT_DOUBLE_EQ(PlanStep(fwd, 0.5).fraction, 0.25);
    EXPECT_DOUBLE_EQ(PlanStep(back, 0.5).fraction, 0.75);
    EXPECT_FALSE(PlanStep(fwd, 0.5).swap);
    EXPECT_TRUE(PlanStep(back, 0.5).swap);
}

TEST(Motion, MirrorPlaneFlipsExactlyAndRespectsPitches) {
    // Width 5 with source pitch 7 and target pitch 9 makes a mix-up of the three show.
    const int w = 5, h = 3;
    std::vector<uint8_t> src(size_t(7 * h)), dst(size_t(9 * h), 0xEE);
    // Each byte encodes its place as row * 10 + column, padding included. A flip over the pitch
    // instead of the width would put 6, not 4, at the start of row 0.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < 7; ++c) src[size_t(r * 7 + c)] = uint8_t(r * 10 + c);
    host::MirrorPlane(src.data(), 7, dst.data(), 9, w, h, Mirror::Horizontal);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) EXPECT_EQ(dst[size_t(r * 9 + c)], r * 10 + (w - 1 - c));
        for (int c = w; c < 9; ++c) EXPECT_EQ(dst[size_t(r * 9 + c)], 0xEE) << "past the row";
    }
    // Rows trade places while columns stay, so target row 0 now reads 20 to 24.
    host::MirrorPlane(src.data(), 7, dst.data(), 9, w, h, Mirror::Vertical);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) EXPECT_EQ(dst[size_t(r * 9 + c)], (h - 1 - r) * 10 + c);
}

TEST(Motion, MirrorNames) {
    const struct {
        const char *text;
        Mirror m;
    } ok[] = {{"none", Mirror::None}, {"h", Mirror::Horizontal}, {"horizontal", Mirror::Horizontal},
              {"v", Mirror::Vertical}, {"vertical", Mirror::Vertical}};
    // Short and long spellings must give the same value.
    for (const auto &c : ok) {
        Mirror m = Mirror::None;
        std::string error;
        EXPECT_TRUE(host::ParseMirror(c.text, m, error)) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
    }
    Mirror m;
    std::string error;
    // The refused text leaves only the message to check; m is not read afterwards.
    EXPECT_FALSE(host::ParseMirror("x", m, error));
    EXPECT_NE(error.find("h (horizontal)"), std::string::npos);
}

}  // namespace
