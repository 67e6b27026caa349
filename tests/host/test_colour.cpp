// The host's RGB <-> YUV code: reference colours, round trips, odd edges,
// pitches.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "host/core/colour.h"

namespace {

using host::Matrix;

struct Yuv {
    int y, u, v;
};

Yuv OnePixel(int r, int g, int b, Matrix m) {
    const uint8_t rgb[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
    uint8_t y, u, v;
    host::RgbToYuv(rgb, 3, 3, &y, 1, &u, 1, &v, 1, 1, 1, false, m);
    return {y, u, v};
}

// Video-range values of the primaries as BT.601 and BT.709 tables give them.
TEST(Colour, ReferenceColours) {
    const struct {
        int r, g, b;
        Matrix m;
        Yuv want;
    } cases[] = {
        {0, 0, 0, Matrix::Bt601, {16, 128, 128}},       {255, 255, 255, Matrix::Bt601, {235, 128, 128}},
        {255, 0, 0, Matrix::Bt601, {82, 90, 240}},      {0, 255, 0, Matrix::Bt601, {145, 54, 34}},
        {0, 0, 255, Matrix::Bt601, {41, 240, 110}},     {255, 0, 0, Matrix::Bt709, {63, 102, 240}},
        {0, 255, 0, Matrix::Bt709, {173, 42, 26}},      {0, 0, 255, Matrix::Bt709, {32, 240, 118}},
        {255, 255, 255, Matrix::Bt709, {235, 128, 128}},
    };
    for (const auto &c : cases) {
        const Yuv got = OnePixel(c.r, c.g, c.b, c.m);
        EXPECT_NEAR(got.y, c.want.y, 1) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(got.u, c.want.u, 1) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(got.v, c.want.v, 1) << c.r << "," << c.g << "," << c.b;
    }
}

// Every video-range grey survives YUV -> RGB -> YUV unchanged, and RGB ->
// YUV -> RGB moves no channel by more than a few levels.
TEST(Colour, RoundTrips) {
    for (Matrix m : {Matrix::Bt601, Matrix::Bt709}) {
        for (int g = 16; g <= 235; ++g) {
            const uint8_t y = uint8_t(g), u = 128, v = 128;
            uint8_t rgb[4];
            host::YuvToRgb(&y, 1, &u, 1, &v, 1, rgb, 4, 4, 1, 1, true, m);
            EXPECT_EQ(rgb[3], 255);
            const Yuv back = OnePixel(rgb[0], rgb[1], rgb[2], m);
            EXPECT_EQ(back.y, g);
            EXPECT_EQ(back.u, 128);
            EXPECT_EQ(back.v, 128);
        }
        std::mt19937 rng(7);
        int worst = 0;
        for (int i = 0; i < 20000; ++i) {
            const uint8_t rgb[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            uint8_t y, u, v, out[3];
            host::RgbToYuv(rgb, 3, 3, &y, 1, &u, 1, &v, 1, 1, 1, true, m);
            host::YuvToRgb(&y, 1, &u, 1, &v, 1, out, 3, 3, 1, 1, true, m);
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(out[k]) - int(rgb[k])));
        }
        EXPECT_LE(worst, 4);
    }
}

// 4:2:0 chroma is the mean of its block; at an odd right and bottom edge the
// block is cut, and the corner sample is that pixel's own chroma. Nothing is
// written past a row or below the last row.
TEST(Colour, OddEdgesAndPitches) {
    const int w = 5, h = 3, rgbPitch = 5 * 4 + 3;
    std::vector<uint8_t> rgb(size_t(rgbPitch * h));
    std::mt19937 rng(3);
    for (auto &b : rgb) b = uint8_t(rng());
    const int yp = 8, cp = 5;
    std::vector<uint8_t> y(size_t(yp * (h + 1)), 0xEE), u(size_t(cp * 3), 0xEE), v(size_t(cp * 3), 0xEE);
    host::RgbToYuv(rgb.data(), rgbPitch, 4, y.data(), yp, u.data(), cp, v.data(), cp, w, h, false, Matrix::Bt601);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < yp; ++c) {
            if (c < w) EXPECT_EQ(y[size_t(r * yp + c)], OnePixel(rgb[size_t(r * rgbPitch + c * 4)], rgb[size_t(r * rgbPitch + c * 4 + 1)], rgb[size_t(r * rgbPitch + c * 4 + 2)], Matrix::Bt601).y);
            else EXPECT_EQ(y[size_t(r * yp + c)], 0xEE) << "past the luma row";
        }
    for (int c = 0; c < yp; ++c) EXPECT_EQ(y[size_t(h * yp + c)], 0xEE) << "below the last row";
    // The corner block (row 2, column 4) holds one pixel.
    const uint8_t *corner = &rgb[size_t(2 * rgbPitch + 4 * 4)];
    const Yuv one = OnePixel(corner[0], corner[1], corner[2], Matrix::Bt601);
    EXPECT_EQ(u[size_t(1 * cp + 2)], one.u);
    EXPECT_EQ(v[size_t(1 * cp + 2)], one.v);
    // A flat 2x2 block gives its colour's chroma.
    std::vector<uint8_t> flat(2 * 2 * 3);
    for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 200, flat[i + 1] = 40, flat[i + 2] = 90;
    uint8_t fy[4], fu, fv;
    host::RgbToYuv(flat.data(), 6, 3, fy, 2, &fu, 1, &fv, 1, 2, 2, false, Matrix::Bt709);
    const Yuv want = OnePixel(200, 40, 90, Matrix::Bt709);
    EXPECT_EQ(fu, want.u);
    EXPECT_EQ(fv, want.v);
    for (int c = 3; c < cp; ++c) EXPECT_EQ(u[size_t(c)], 0xEE) << "past the chroma row";
    for (int c = 0; c < cp; ++c) EXPECT_EQ(u[size_t(2 * cp + c)], 0xEE) << "below the chroma rows";
}

TEST(Colour, MatrixFollowsHeight) {
    EXPECT_EQ(host::MatrixForHeight(576), Matrix::Bt601);
    EXPECT_EQ(host::MatrixForHeight(719), Matrix::Bt601);
    EXPECT_EQ(host::MatrixForHeight(720), Matrix::Bt709);
    EXPECT_EQ(host::MatrixForHeight(2160), Matrix::Bt709);
}

}  // namespace
