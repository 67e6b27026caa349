/*
 * Converts packed RGB or RGBA to planar video-range YUV and back in fixed-point integers. The two
 * public functions pick a coefficient set from the matrix and a template instance from the pixel
 * size, so the inner loops step by a compile-time constant. ToYuv writes luma for every row, and
 * chroma for every row in 4:4:4 or once per row pair in 4:2:0; ToRgb walks the same layout in the
 * other direction. No state is kept between calls, and the caller supplies all the planes.
 */
#include "host/core/colour.h"

#include <algorithm>

namespace host {

namespace {

// Fixed-point coefficients of the video-range matrices: x256 forward, x65536
// back. The luma scale back (76284, not the nearer 76310) makes every
// video-range grey come back to itself through RGB.
struct Forward {
    // Each luma row sums to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235. A
    // change to one coefficient must keep the sums, or greys pick up a tint and the ranges no
    // longer hold.
    int yr, yg, yb, ur, ug, ub, vr, vg, vb;
};
struct Inverse {
    // The red and blue outputs depend on one chroma plane each, green on both; hence four chroma
    // factors.
    int y, rv, gu, gv, bu;
};

constexpr Forward kForward601{66, 129, 25, -38, -74, 112, 112, -94, -18};
constexpr Forward kForward709{47, 157, 16, -26, -86, 112, 112, -102, -10};  // each chroma row sums to 0
constexpr Inverse kInverse601{76284, 104597, -25675, -53279, 132201};
constexpr Inverse kInverse709{76284, 117489, -13975, -34925, 138438};

// Forward results need no clamp: luma lies in 16 ... 235 and chroma in
// 16 ... 240 for every RGB input (the coefficients' sums bound them).
inline uint8_t LumaOf(const Forward &f, int r, int g, int b) {
    return uint8_t(((f.yr * r + f.yg * g + f.yb * b + 128) >> 8) + 16);
}

// Chroma from a sum of 1 << log2n RGB samples, rounded once; the arithmetic
// shift floors negative sums too.
inline uint8_t ChromaOf(int cr, int cg, int cb, int r, int g, int b, int log2n) {
    // The extra log2n bits divide the sum by the number of samples in the same shift that removes
    // the x256 scale. For a 2x2 block of pure blue, b is 1020 and the shift is 10: (112 * 1020 +
    // 512) >> 10 = 112, plus 128 = 240.
    const int shift = 8 + log2n;
    return uint8_t(((cr * r + cg * g + cb * b + (1 << (shift - 1))) >> shift) + 128);
}

// The inverse needs this because many YUV triples lie outside RGB: luma 255 with neutral chroma
// comes to 278 before the clamp.
inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

template <int Bpp>
void LumaRow(const Forward &f, const uint8_t *s, uint8_t *y, int width) {
    for (int c = 0; c < width; ++c) y[c] = LumaOf(f, s[c * Bpp], s[c * Bpp + 1], s[c * Bpp + 2]);
}

template <int Bpp>
void ChromaRow444(const Forward &f, const uint8_t *s, uint8_t *u, uint8_t *v, int width) {
    for (int c = 0; c < width; ++c) {
        const int r = s[c * Bpp], g = s[c * Bpp + 1], b = s[c * Bpp + 2];
        u[c] = ChromaOf(f.ur, f.ug, f.ub, r, g, b, 0);
        v[c] = ChromaOf(f.vr, f.vg, f.vb, r, g, b, 0);
    }
}

// One chroma row of 4:2:0 from luma rows s0 and s1 (s1 == s0 on an odd last
// row, then counted once: log2 of the samples drops by one).
template <int Bpp>
void ChromaRow420(const Forward &f, const uint8_t *s0, const uint8_t *s1, bool oneRow, uint8_t *u, uint8_t *v,
                  int width) {
    // rowShift is the log2 of the number of luma rows summed; a column pair adds one more.
    const int pairs = width / 2, rowShift = oneRow ? 0 : 1;
    for (int k = 0; k < pairs; ++k) {
        const int a = 2 * k * Bpp, b = a + Bpp;
        const int r = s0[a] + s0[b] + (oneRow ? 0 : s1[a] + s1[b]);
        const int g = s0[a + 1] + s0[b + 1] + (oneRow ? 0 : s1[a + 1] + s1[b + 1]);
        const int bl = s0[a + 2] + s0[b + 2] + (oneRow ? 0 : s1[a + 2] + s1[b + 2]);
        u[k] = ChromaOf(f.ur, f.ug, f.ub, r, g, bl, 1 + rowShift);
        v[k] = ChromaOf(f.vr, f.vg, f.vb, r, g, bl, 1 + rowShift);
    }
    // With width 5, pairs is 2 and column 4 is left over. It fills chroma sample 2, so a chroma
    // row needs (width + 1) / 2 samples.
    if (width & 1) {  // the odd right edge: one column
        const int a = 2 * pairs * Bpp;
        const int r = s0[a] + (oneRow ? 0 : s1[a]);
        const int g = s0[a + 1] + (oneRow ? 0 : s1[a + 1]);
        const int bl = s0[a + 2] + (oneRow ? 0 : s1[a + 2]);
        u[pairs] = ChromaOf(f.ur, f.ug, f.ub, r, g, bl, rowShift);
        v[pairs] = ChromaOf(f.vr, f.vg, f.vb, r, g, bl, rowShift);
    }
}

template <int Bpp>
void ToYuv(const uint8_t *rgb, ptrdiff_t rgbPitch, uint8_t *y, ptrdiff_t yPitch, uint8_t *u, ptrdiff_t uPitch,
           uint8_t *v, ptrdiff_t vPitch, int width, int height, bool fullChroma, const Forward &f) {
    // Pitches are signed byte distances, so a negative one walks upwards from the row the pointer
    // names.
    for (int r = 0; r < height; ++r) {
        const uint8_t *s = rgb + rgbPitch * r;
        LumaRow<Bpp>(f, s, y + yPitch * r, width);
        if (fullChroma) ChromaRow444<Bpp>(f, s, u + uPitch * r, v + vPitch * r, width);
        else if ((r & 1) == 0) {
            // With height 5, row 4 has no row below it, and s + rgbPitch would lie beyond the
            // picture. It still produces chroma row 2, so the chroma planes need (height + 1) / 2
            // rows.
            const bool oneRow = r + 1 >= height;
            ChromaRow420<Bpp>(f, s, oneRow ? s : s + rgbPitch, oneRow, u + uPitch * (r / 2), v + vPitch * (r / 2),
                              width);
        }
    }
}

template <int Bpp>
inline void PutRgb(const Inverse &k, int y, int uu, int vv, uint8_t *d) {
    // 32768 is half of the x65536 scale and makes the shift round to nearest. Luma 16 gives 0, and
    // luma 235 gives (76284 * 219 + 32768) >> 16 = 255. uu and vv must already have 128
    // subtracted.
    const int yy = k.y * (y - 16) + 32768;
    d[0] = Clamp255((yy + k.rv * vv) >> 16);
    d[1] = Clamp255((yy + k.gu * uu + k.gv * vv) >> 16);
    d[2] = Clamp255((yy + k.bu * uu) >> 16);
    if constexpr (Bpp == 4) d[3] = 255;
}

template <int Bpp>
void ToRgb(const uint8_t *y, ptrdiff_t yPitch, const uint8_t *u, ptrdiff_t uPitch, const uint8_t *v, ptrdiff_t vPitch,
           uint8_t *rgb, ptrdiff_t rgbPitch, int width, int height, bool fullChroma, const Inverse &k) {
    for (int r = 0; r < height; ++r) {
        const uint8_t *yr = y + yPitch * r;
        // In 4:2:0, luma rows 2n and 2n + 1 both read chroma row n.
        const int cr = fullChroma ? r : r / 2;
        const uint8_t *ur = u + uPitch * cr, *vr = v + vPitch * cr;
        uint8_t *d = rgb + rgbPitch * r;
        if (fullChroma) {
            for (int c = 0; c < width; ++c) PutRgb<Bpp>(k, yr[c], ur[c] - 128, vr[c] - 128, d + c * Bpp);
            continue;
        }
        // Each chroma sample covers two luma columns.
        const int pairs = width / 2;
        for (int c = 0; c < pairs; ++c) {
            const int uu = ur[c] - 128, vv = vr[c] - 128;
            PutRgb<Bpp>(k, yr[2 * c], uu, vv, d + 2 * c * Bpp);
            PutRgb<Bpp>(k, yr[2 * c + 1], uu, vv, d + (2 * c + 1) * Bpp);
        }
        // The last column of an odd width has a chroma sample to itself, at index pairs.
        if (width & 1) PutRgb<Bpp>(k, yr[width - 1], ur[pairs] - 128, vr[pairs] - 128, d + (width - 1) * Bpp);
    }
}

}  // namespace

void RgbToYuv(const uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, uint8_t *y, ptrdiff_t yPitch, uint8_t *u,
              ptrdiff_t uPitch, uint8_t *v, ptrdiff_t vPitch, int width, int height, bool fullChroma, Matrix m) {
    const Forward &f = m == Matrix::Bt709 ? kForward709 : kForward601;
    // Any pixel size other than 4 is handled as 3 bytes.
    if (bytesPerPixel == 4) ToYuv<4>(rgb, rgbPitch, y, yPitch, u, uPitch, v, vPitch, width, height, fullChroma, f);
    else ToYuv<3>(rgb, rgbPitch, y, yPitch, u, uPitch, v, vPitch, width, height, fullChroma, f);
}

void YuvToRgb(const uint8_t *y, ptrdiff_t yPitch, const uint8_t *u, ptrdiff_t uPitch, const uint8_t *v,
              ptrdiff_t vPitch, uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, int width, int height,
              bool fullChroma, Matrix m) {
    const Inverse &k = m == Matrix::Bt709 ? kInverse709 : kInverse601;
    if (bytesPerPixel == 4) ToRgb<4>(y, yPitch, u, uPitch, v, vPitch, rgb, rgbPitch, width, height, fullChroma, k);
    else ToRgb<3>(y, yPitch, u, uPitch, v, vPitch, rgb, rgbPitch, width, height, fullChroma, k);
}

}  // namespace host
