/*
 * Draws two still test pictures, A with colour bars under a grid and B with rings on a
 * checkerboard. Each takes its geometry from the picture's own size and computes every base colour
 * from the pixel position alone. Overlays follow the base paint, and the label comes last so that
 * nothing covers it.
 */
#include "host/builtin.h"

#include <algorithm>
#include <cstdint>

#include "host/draw.h"

namespace host {

namespace {

// Largest r with r*r <= n.
int64_t ISqrt(int64_t n) {
    if (n <= 0) return 0;
    // Works in base four, one result bit per step, without floating point. For n = 10, bit starts
    // at 4, r becomes 4 and then 3, and 3 is returned.
    int64_t r = 0, bit = int64_t(1) << 62;
    while (bit > n) bit >>= 2;
    while (bit) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

// A boxed letter in the top-left corner saying which picture this is.
void Label(Picture &pic, const char *text, Yuv ink, Yuv paper) {
    // The lower bound keeps the letter visible in tiny pictures; at height 1080 the scale is 20.
    const int scale = std::max(1, pic.height / 54);
    const int pad = scale * 2;
    const int w = TextWidth(text, scale) + 2 * pad, h = kGlyphHeight * scale + 2 * pad;
    const int at = std::max(1, pic.height / 30);
    FillRect(pic, at, at, w, h, paper);
    DrawText(pic, at + pad, at + pad, scale, text, ink);
}

}  // namespace

void DrawBuiltinA(Picture &pic, bool hd) {
    const int w = pic.width, h = pic.height;
    // 75 % bars, reverse castellations, then a grey ramp.
    const Yuv bars[7] = {FromRgb(191, 191, 191, hd), FromRgb(191, 191, 0, hd), FromRgb(0, 191, 191, hd),
                         FromRgb(0, 191, 0, hd),     FromRgb(191, 0, 191, hd), FromRgb(191, 0, 0, hd),
                         FromRgb(0, 0, 191, hd)};
    const Yuv black = FromRgb(0, 0, 0, hd);
    const Yuv castle[7] = {bars[6], black, bars[4], black, bars[2], black, bars[0]};
    Yuv ramp[8];
    for (int i = 0; i < 8; ++i) ramp[i] = FromRgb(i * 255 / 7, i * 255 / 7, i * 255 / 7, hd);
    const int barEnd = h * 2 / 3, castleEnd = h * 3 / 4;
    Paint(pic, [&](int x, int y) {
        // The 64-bit product cannot overflow, and x below w keeps the index within 0 to 6.
        if (y < barEnd) return bars[int64_t(x) * 7 / std::max(w, 1)];
        if (y < castleEnd) return castle[int64_t(x) * 7 / std::max(w, 1)];
        return ramp[int64_t(x) * 8 / std::max(w, 1)];
    });
    // A grid of thin dark lines, 16 cells across.
    const int cell = std::max(4, w / 16), line = std::max(1, h / 540);
    const Yuv grid = FromRgb(24, 24, 24, hd);
    // The minimum cell of 4 guarantees that the loop advances. Rows reuse the width's cell, so
    // cells are square.
    for (int x = cell; x < w; x += cell) FillRect(pic, x - line / 2, 0, line, h, grid);
    for (int y = cell; y < h; y += cell) FillRect(pic, 0, y - line / 2, w, line, grid);
    Label(pic, "A", FromRgb(255, 255, 255, hd), black);
}

void DrawBuiltinB(Picture &pic, bool hd) {
    const int w = pic.width, h = pic.height;
    const Yuv checkA = FromRgb(230, 120, 30, hd), checkB = FromRgb(40, 60, 110, hd);
    const Yuv ringA = FromRgb(250, 250, 235, hd), ringB = FromRgb(200, 20, 60, hd);
    const int cell = std::max(2, h / 8);
    const int64_t cx = w / 2, cy = h / 2;
    const int64_t ringWidth = std::max(2, h / 18);
    const int64_t radius = int64_t(std::min(w, h)) * 9 / 20;
    Paint(pic, [&](int x, int y) {
        const int64_t dx = x - cx, dy = y - cy;
        const int64_t d = ISqrt(dx * dx + dy * dy);
        // At 1920 x 1080 the radius is 486 and the bands are 60 wide, so the ninth is cut to 6
        // pixels.
        if (d < radius) return (d / ringWidth) % 2 == 0 ? ringA : ringB;
        return ((x / cell) + (y / cell)) % 2 == 0 ? checkA : checkB;
    });
    Label(pic, "B", FromRgb(0, 0, 0, hd), FromRgb(255, 255, 255, hd));
}

}  // namespace host
