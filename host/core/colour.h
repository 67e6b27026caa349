// RGB <-> video-range YUV, the one colour code of every front-end (CLI,
// adapters, bindings, browser): plain integer arithmetic, the same bytes on
// every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

enum class Matrix { Bt601, Bt709 };

// BT.709 for HD pictures (720 rows and more), BT.601 below.
inline Matrix MatrixForHeight(int height) { return height >= 720 ? Matrix::Bt709 : Matrix::Bt601; }

// Packed RGB (bytesPerPixel 3: R, G, B; 4: R, G, B, A with A ignored) to
// three planes. fullChroma false: 4:2:0, each chroma sample from the mean RGB
// of its 2x2 block (fewer at an odd right or bottom edge); true: 4:4:4.
void RgbToYuv(const uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, uint8_t *y, ptrdiff_t yPitch, uint8_t *u,
              ptrdiff_t uPitch, uint8_t *v, ptrdiff_t vPitch, int width, int height, bool fullChroma, Matrix m);

// Three planes to packed RGB (bytesPerPixel 3) or RGBA with alpha 255 (4).
// 4:2:0 chroma covers its 2x2 block (nearest sample).
void YuvToRgb(const uint8_t *y, ptrdiff_t yPitch, const uint8_t *u, ptrdiff_t uPitch, const uint8_t *v,
              ptrdiff_t vPitch, uint8_t *rgb, ptrdiff_t rgbPitch, int bytesPerPixel, int width, int height,
              bool fullChroma, Matrix m);

}  // namespace host
