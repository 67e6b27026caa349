// The adapter's parameters and ends: reverse, mirror and ease as the
// host-side core composes them, the inputs' bytes at both ends, and the
// inputs' RGBA kept where a transition shows them unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include "host/core/ease.h"
#include "plugin.h"

namespace {

using namespace frei0r_test;

constexpr int kRows = efx::kTransitionCount;

bool IsWind(int row) { return std::string(GetTransInfo(row)->name) == "wind"; }

// A picture with what a photo has: smooth shading, fine grain, sharp edges.
Image PhotoLike(int w, int h, unsigned seed) {
    Image img(w, h);
    unsigned state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) % 21) - 10;
            const bool patch = ((x / 40) + (y / 30)) % 5 == 0;
            const double sx = x * (6.0 + seed % 3) / w, sy = y * 4.0 / h;
            const int r = int(120 + 80 * std::sin(sx + sy)) + grain + (patch ? 60 : 0);
            const int g = int(110 + 70 * std::cos(sx * 0.7 - sy)) + grain;
            const int b = int(100 + 90 * std::sin(sy * 1.3 + seed)) + grain - (patch ? 50 : 0);
            auto c = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
            img.Set(x, y, {c(r), c(g), c(b), uint8_t(200 + (state >> 28))});
        }
    return img;
}

// The picture's colours scaled into lo ... hi.
Image InRange(Image img, int lo, int hi) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgba p = img.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(lo + p[k] * (hi - lo) / 255);
            img.Set(x, y, p);
        }
    return img;
}

Image Mirrored(const Image &in, bool horizontal) {
    Image out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.Set(x, y, horizontal ? in.At(in.width - 1 - x, y) : in.At(x, in.height - 1 - y));
    return out;
}

struct Motion {
    const char *label;
    bool reverse;
    const char *mirror;
    const char *ease;
};
const Motion kMotions[] = {
    {"default", false, "none", "linear"},     {"reverse", true, "none", "linear"},
    {"horizontal", false, "horizontal", "linear"}, {"vertical", false, "v", "linear"},
    {"ease-in-out", false, "none", "ease-in-out"},  {"all", true, "h", "ease-out"},
};

std::function<void(Plugin &, f0r_instance_t)> Configure(const Motion &m) {
    return [m](Plugin &p, f0r_instance_t inst) {
        double reverse = m.reverse ? 1.0 : 0.0;
        p.setParam(inst, &reverse, 1);
        p.SetString(inst, 2, m.mirror);
        p.SetString(inst, 3, m.ease);
    };
}

class MotionEachRow : public testing::TestWithParam<int> {};
std::string RowName(const testing::TestParamInfo<int> &info) { return LowerName(info.param); }

// At and past the ends the output is the input's bytes, alpha included,
// whatever the motion.
TEST_P(MotionEachRow, EndsAreTheInputsBytes) {
    Plugin plugin(PluginPath(GetParam()));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    for (const auto &size : {std::array<int, 2>{33, 17}, std::array<int, 2>{64, 48}, std::array<int, 2>{1, 1}}) {
        const Image a = PhotoLike(size[0], size[1], 1), b = PhotoLike(size[0], size[1], 2);
        for (const Motion &m : kMotions)
            for (double pos : {-0.5, 0.0, 1.0, 1.5}) {
                const Image out = plugin.Mix(a, b, pos, Configure(m));
                EXPECT_TRUE(out.pixels == (pos <= 0.0 ? a : b).pixels)
                    << size[0] << "x" << size[1] << " " << m.label << " at " << pos;
            }
    }
    plugin.deinit();
}

// Reverse is the transition from B to A at 1 - t, a mirror is the render of
// mirrored inputs mirrored back, and ease asks for the core's curve of t: the
// same frames as the plain plug-in given those inputs and positions (at an
// even size, where mirroring the planes and the RGBA pictures agree).
TEST_P(MotionEachRow, MotionAsTheCoreComposesIt) {
    const int row = GetParam();
    if (IsWind(row)) GTEST_SKIP() << "wind draws new random pushes every call";
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    const int w = 64, h = 48;
    // No pixel of the one has the planes of the other: where both inputs do,
    // the adapter cannot tell them apart and takes the first input's pixel.
    const Image a = InRange(PhotoLike(w, h, 3), 0, 110), b = InRange(PhotoLike(w, h, 4), 140, 255);
    host::Easing inOut;
    std::string error;
    ASSERT_TRUE(host::ParseEasing("ease-in-out", inOut, error));
    for (double t : {0.2, 0.5, 0.7}) {
        SCOPED_TRACE(t);
        const Motion &reverse = kMotions[1], &horizontal = kMotions[2], &vertical = kMotions[3], &ease = kMotions[4];
        EXPECT_TRUE(plugin.Mix(a, b, t, Configure(reverse)).pixels == plugin.Mix(b, a, 1.0 - t).pixels) << "reverse";
        EXPECT_TRUE(plugin.Mix(a, b, t, Configure(horizontal)).pixels ==
                    Mirrored(plugin.Mix(Mirrored(a, true), Mirrored(b, true), t), true).pixels)
            << "horizontal";
        EXPECT_TRUE(plugin.Mix(a, b, t, Configure(vertical)).pixels ==
                    Mirrored(plugin.Mix(Mirrored(a, false), Mirrored(b, false), t), false).pixels)
            << "vertical";
        EXPECT_TRUE(plugin.Mix(a, b, t, Configure(ease)).pixels == plugin.Mix(a, b, host::Ease(inOut, t)).pixels)
            << "ease-in-out";
        EXPECT_TRUE(plugin.Mix(a, b, t, Configure(kMotions[0])).pixels == plugin.Mix(a, b, t).pixels) << "defaults";
    }
    plugin.deinit();
}

INSTANTIATE_TEST_SUITE_P(Frei0r, MotionEachRow, testing::Range(0, kRows), RowName);

// The choices read back in their canonical spelling; unknown ones and null
// leave the value as it was.
TEST(Frei0rMotion, ChoicesReadBack) {
    Plugin plugin(PluginPath(0));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    f0r_instance_t inst = plugin.construct(8, 8);
    ASSERT_NE(inst, nullptr);
    double reverse = -1;
    plugin.getParam(inst, &reverse, 1);
    EXPECT_EQ(reverse, 0.0);
    EXPECT_EQ(plugin.GetString(inst, 2), "none");
    EXPECT_EQ(plugin.GetString(inst, 3), "linear");
    const struct {
        int index;
        const char *set, *want;
    } cases[] = {{2, "h", "horizontal"}, {2, "sideways", "horizontal"}, {2, "vertical", "vertical"},
                 {2, nullptr, "vertical"}, {3, "ease-in", "ease-in"},    {3, "fast", "ease-in"},
                 {3, "ease-in-out", "ease-in-out"}};
    for (const auto &c : cases) {
        plugin.SetString(inst, c.index, c.set);
        EXPECT_EQ(plugin.GetString(inst, c.index), c.want) << (c.set ? c.set : "null");
    }
    reverse = 1.0;
    plugin.setParam(inst, &reverse, 1);
    plugin.getParam(inst, &reverse, 1);
    EXPECT_EQ(reverse, 1.0);
    plugin.destruct(inst);
    plugin.deinit();
}

struct Change {
    double mean = 0;
    int max = 0;
    double exact = 0;  // share of pixels equal to A or B in all four bytes
};

// Per pixel, the largest channel difference to the nearer of the inputs.
Change Measure(const Image &out, const Image &a, const Image &b) {
    Change c;
    size_t exact = 0;
    double sum = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int d = 255;
            for (const Image *in : {&a, &b}) {
                int dk = 0;
                for (int k = 0; k < 3; ++k) dk = std::max(dk, std::abs(int(out.At(x, y)[k]) - int(in->At(x, y)[k])));
                d = std::min(d, dk);
                exact += out.At(x, y) == in->At(x, y) && (in == &a || out.At(x, y) != a.At(x, y));
            }
            sum += d;
            c.max = std::max(c.max, d);
        }
    const double n = double(out.width) * out.height;
    c.mean = sum / n;
    c.exact = double(exact) / n;
    return c;
}

// What the adapter's colour conversion alone does to a picture.
Image RoundTrip(const Image &in) {
    const int w = in.width, h = in.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(cw) * ch), v(size_t(cw) * ch);
    libyuv::ABGRToI420(reinterpret_cast<const uint8_t *>(in.pixels.data()), w * 4, y.data(), w, u.data(), cw,
                       v.data(), cw, w, h);
    Image out(w, h);
    libyuv::I420ToABGR(y.data(), w, u.data(), cw, v.data(), cw, reinterpret_cast<uint8_t *>(out.pixels.data()), w * 4,
                       w, h);
    return out;
}

// On a photo-like picture at mid position: the wipes show every pixel but
// those of the edge column with an input's exact bytes; every row's figures
// are printed next to those of the conversion alone.
TEST(Frei0rUntouched, PhotoAtMidPosition) {
    const int w = 1280, h = 720;
    const Image a = PhotoLike(w, h, 5), b = PhotoLike(w, h, 6);
    const Change plain = Measure(RoundTrip(a), a, a);
    std::printf("conversion alone: mean %.3f, max %d, exact %.4f\n", plain.mean, plain.max, plain.exact);
    for (int row = 0; row < kRows; ++row) {
        Plugin plugin(PluginPath(row));
        ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
        plugin.init();
        const Image out = plugin.Mix(a, b, 0.5);
        const Change c = Measure(out, a, b);
        std::printf("%-15s mid position: change to the nearer input mean %.3f, max %d; exact %.4f\n",
                    GetTransInfo(row)->name, c.mean, c.max, c.exact);
        const std::string name = GetTransInfo(row)->name;
        if (name == "erase" || name == "bar") {
            // The one column where the edge splits a chroma pair mixes the two.
            EXPECT_GE(c.exact, 1.0 - 1.0 / w - 1e-9) << name;
            EXPECT_LT(c.mean, plain.mean / 10) << name;
        }
        plugin.deinit();
    }
}

}  // namespace
