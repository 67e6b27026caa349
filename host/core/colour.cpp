#include "host/core/colour.h"

#include <algorithm>

namespace host {

namespace {

// Fixed-point coefficients of the video-range matrices: x256 forward, x65536
// back. The luma scale back (76284, not the nearer 76310) makes every
// video-range grey come back to itself through RGB.
struct Forward {
    int yr, yg, yb, ur, ug, ub, vr, vg, vb;
};
struct Inverse {
    int y, rv, gu, gv, bu;
};

constexpr Forward kForward601{66, 129, 25, -38, -74, 112, 112, -94, -18};
constexpr Forward kForward709{47, 157, 16, -26, -86, 112, 112, -102, -10};  // each chroma row sums to 0
constexpr Inverse kInverse601{76284, 104597, -25675, -53279, 132201};
constexpr Inverse kInverse709{76284, 117489, -13975, -34925, 138438};

inline uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

inline uint8_t LumaOf(const Forward &f, int r, int g, int b) {
    return Clamp255(((f.yr * r + f.yg * g + f.yb * b + 128) >> 8) + 16);
}

// Chroma from a sum of n RGB samples (n = 1, 2 or 4), rounded once; the
// arithmetic shift floors negative sums too.
inline void ChromaOf(const Forward &f, int r, int g, int b, int n, uint8_t &u, uint8_t &v) {
    const int shift = n == 4 ? 10 : n == 2 ? 9 : 8;
    const int half = 1 << (shift - 1);
    u = Clamp255(((f.ur * r + f.ug * g + f.ub * b + half) >> shift) + 128);
    v = Clamp255(((f.vr * r + f.vg * g + f.vb * b + half) >> shift) + 128);
}

}  // namespace

void RgbToYuv(const uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, uint8_t *y, ptrdiff_t yPitch, uint8_t *u,
              ptrdiff_t uPitch, uint8_t *v, ptrdiff_t vPitch, int width, int height, bool fullChroma, Matrix m) {
    const Forward &f = m == Matrix::Bt709 ? kForward709 : kForward601;
    const int bpp = bytesPerPixel;
    for (int r = 0; r < height; ++r) {
        const uint8_t *s = rgb + rgbPitch * r;
        uint8_t *yr = y + yPitch * r;
        for (int c = 0; c < width; ++c) yr[c] = LumaOf(f, s[c * bpp], s[c * bpp + 1], s[c * bpp + 2]);
        if (fullChroma) {
            uint8_t *ur = u + uPitch * r, *vr = v + vPitch * r;
            for (int c = 0; c < width; ++c) ChromaOf(f, s[c * bpp], s[c * bpp + 1], s[c * bpp + 2], 1, ur[c], vr[c]);
        }
    }
    if (fullChroma) return;
    for (int r = 0; r < height; r += 2) {
        const uint8_t *s0 = rgb + rgbPitch * r;
        const uint8_t *s1 = r + 1 < height ? s0 + rgbPitch : nullptr;
        uint8_t *ur = u + uPitch * (r / 2), *vr = v + vPitch * (r / 2);
        for (int c = 0; c < width; c += 2) {
            int sr = 0, sg = 0, sb = 0, n = 0;
            for (const uint8_t *row : {s0, s1}) {
                if (!row) continue;
                for (int k = c; k < std::min(c + 2, width); ++k) {
                    sr += row[k * bpp];
                    sg += row[k * bpp + 1];
                    sb += row[k * bpp + 2];
                    ++n;
                }
            }
            // A block has 4, 2 (an odd edge) or 1 (the odd corner) samples.
            ChromaOf(f, sr, sg, sb, n, ur[c / 2], vr[c / 2]);
        }
    }
}

void YuvToRgb(const uint8_t *y, ptrdiff_t yPitch, const uint8_t *u, ptrdiff_t uPitch, const uint8_t *v,
              ptrdiff_t vPitch, uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, int width, int height,
              bool fullChroma, Matrix m) {
    const Inverse &k = m == Matrix::Bt709 ? kInverse709 : kInverse601;
    const int bpp = bytesPerPixel;
    for (int r = 0; r < height; ++r) {
        const uint8_t *yr = y + yPitch * r;
        const int cr = fullChroma ? r : r / 2;
        const uint8_t *ur = u + uPitch * cr, *vr = v + vPitch * cr;
        uint8_t *d = rgb + rgbPitch * r;
        for (int c = 0; c < width; ++c) {
            const int cc = fullChroma ? c : c / 2;
            const int yy = k.y * (yr[c] - 16) + 32768, uu = ur[cc] - 128, vv = vr[cc] - 128;
            d[c * bpp] = Clamp255((yy + k.rv * vv) >> 16);
            d[c * bpp + 1] = Clamp255((yy + k.gu * uu + k.gv * vv) >> 16);
            d[c * bpp + 2] = Clamp255((yy + k.bu * uu) >> 16);
            if (bpp == 4) d[c * bpp + 3] = 255;
        }
    }
}

}  // namespace host
