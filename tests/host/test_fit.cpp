// Fitting a picture into a frame: where it lands, with even offsets.
#include <gtest/gtest.h>

#include "host/core/fit.h"

namespace {

using host::Fit;
using host::Placement;

TEST(Fit, Placements) {
    const struct {
        int sw, sh;
        double sar;
        int dw, dh;
        Fit fit;
        Placement want;
    } cases[] = {
        // Same aspect: the whole frame whatever the mode.
        {320, 180, 1.0, 1920, 1080, Fit::Pad, {0, 0, 320, 180, 0, 0, 1920, 1080}},
        {320, 180, 1.0, 1920, 1080, Fit::Crop, {0, 0, 320, 180, 0, 0, 1920, 1080}},
        // Wide into 5:4: letterbox, 405 rounded to the even 406.
        {1920, 1080, 1.0, 720, 576, Fit::Pad, {0, 0, 1920, 1080, 0, 84, 720, 406}},
        // 4:3 into 16:9: pillarbox, or the middle 360 rows cropped.
        {640, 480, 1.0, 1920, 1080, Fit::Pad, {0, 0, 640, 480, 240, 0, 1440, 1080}},
        {640, 480, 1.0, 1920, 1080, Fit::Crop, {0, 60, 640, 360, 0, 0, 1920, 1080}},
        // Wide into 4:3 cropped: the middle 853.33 -> 854 columns.
        {1280, 640, 1.0, 640, 480, Fit::Crop, {212, 0, 854, 640, 0, 0, 640, 480}},
        // Anamorphic 16:9 PAL (sample aspect 64/45) fills a 16:9 frame.
        {720, 576, 64.0 / 45.0, 1920, 1080, Fit::Pad, {0, 0, 720, 576, 0, 0, 1920, 1080}},
        // Stretch and unknown sample aspects.
        {640, 480, 1.0, 1920, 1080, Fit::Stretch, {0, 0, 640, 480, 0, 0, 1920, 1080}},
        {640, 480, 0.0, 1920, 1080, Fit::Pad, {0, 0, 640, 480, 240, 0, 1440, 1080}},
        // An odd frame keeps its full odd size where the picture spans it.
        {100, 10, 1.0, 33, 33, Fit::Pad, {0, 0, 100, 10, 0, 14, 33, 4}},
    };
    for (const auto &c : cases) {
        const Placement p = host::PlaceFit(c.sw, c.sh, c.sar, c.dw, c.dh, c.fit);
        const Placement &w = c.want;
        EXPECT_EQ(p.srcX, w.srcX) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.srcY, w.srcY) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.srcW, w.srcW) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.srcH, w.srcH) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.dstX, w.dstX) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.dstY, w.dstY) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.dstW, w.dstW) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
        EXPECT_EQ(p.dstH, w.dstH) << c.sw << "x" << c.sh << " " << host::FitName(c.fit);
    }
}

TEST(Fit, Names) {
    for (Fit f : {Fit::Pad, Fit::Crop, Fit::Stretch}) {
        Fit back;
        std::string error;
        ASSERT_TRUE(host::ParseFit(host::FitName(f), back, error));
        EXPECT_EQ(back, f);
    }
    Fit f;
    std::string error;
    EXPECT_FALSE(host::ParseFit("letterbox", f, error));
    EXPECT_NE(error.find("pad, crop or stretch"), std::string::npos);
}

}  // namespace
