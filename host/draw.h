// Drawing on host pictures: colours, filled rectangles, per-sample patterns
// and a small 5x7 bitmap font with descenders. Chroma follows the top-left luma sample of its
// 2x2 block, so a 4:2:0 drawing matches the 4:4:4 one at even sites.
#pragma once

#include <cstdint>
#include <string>

#include "host/picture.h"

namespace host {

struct Yuv {
    uint8_t y, u, v;
};

// Video-range Y'CbCr of an 8-bit R'G'B' colour, BT.709 or BT.601 matrix.
// Plain double arithmetic, so every platform gets the same bytes.
Yuv FromRgb(int r, int g, int b, bool hd);

void FillRect(Picture &pic, int x, int y, int w, int h, Yuv c);

// Sets every sample from `colour(x, y)`; chroma samples take the colour of
// the top-left luma site they cover.
template <typename Fn>
void Paint(Picture &pic, Fn colour) {
    for (int y = 0; y < pic.height; ++y) {
        uint8_t *row = pic.plane[0] + size_t(y) * size_t(pic.pitch[0]);
        for (int x = 0; x < pic.width; ++x) row[x] = colour(x, y).y;
    }
    const int step = pic.layout == Layout::k444 ? 1 : 2;
    for (int r = 0; r < pic.PlaneHeight(1); ++r) {
        uint8_t *u = pic.plane[1] + size_t(r) * size_t(pic.pitch[1]);
        uint8_t *v = pic.plane[2] + size_t(r) * size_t(pic.pitch[2]);
        for (int c = 0; c < pic.PlaneWidth(1); ++c) {
            const Yuv s = colour(c * step, r * step);
            u[c] = s.u;
            v[c] = s.v;
        }
    }
}

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 8;  // seven rows and a descender
constexpr int kGlyphAdvance = 6;

// Width in samples of `text` drawn at `scale`.
int TextWidth(const std::string &text, int scale);
// Draws `text` with its top-left corner at (x, y), each font dot a
// scale x scale square; clipped to the picture.
void DrawText(Picture &pic, int x, int y, int scale, const std::string &text, Yuv colour);

}  // namespace host
