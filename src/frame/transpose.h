// Transposed block copies: dst row r, column c = src row c, column r.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_TRANSPOSE_SSE2 1
#endif

namespace efx {

// Any rows x cols block, one sample at a time: dst (r, c) = src (c, r) for
// r < rows, c < cols.
inline void TransposeBlock(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch, int32_t rows,
                           int32_t cols) {
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) dst[r * dstPitch + c] = src[c * srcPitch + r];
}

// A 16 x 16 block: four rounds of interleaving (bytes, pairs, quads, halves)
// where SSE2 is there, the plain loop elsewhere.
inline void Transpose16x16(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch) {
#if defined(EFX_TRANSPOSE_SSE2)
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * srcPitch));
    // b[2i], b[2i+1]: columns 0-7 and 8-15 of rows 2i, 2i+1, interleaved by byte.
    for (int i = 0; i < 8; ++i) {
        b[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    // a[4g + q]: columns 4q ... 4q + 3 of rows 4g ... 4g + 3.
    for (int g = 0; g < 4; ++g) {
        a[4 * g + 0] = _mm_unpacklo_epi16(b[4 * g + 0], b[4 * g + 2]);
        a[4 * g + 1] = _mm_unpackhi_epi16(b[4 * g + 0], b[4 * g + 2]);
        a[4 * g + 2] = _mm_unpacklo_epi16(b[4 * g + 1], b[4 * g + 3]);
        a[4 * g + 3] = _mm_unpackhi_epi16(b[4 * g + 1], b[4 * g + 3]);
    }
    // b[8h + 2q + k]: columns 4q + 2k, 4q + 2k + 1 of rows 8h ... 8h + 7.
    for (int h = 0; h < 2; ++h)
        for (int q = 0; q < 4; ++q) {
            b[8 * h + 2 * q + 0] = _mm_unpacklo_epi32(a[8 * h + q], a[8 * h + 4 + q]);
            b[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(a[8 * h + q], a[8 * h + 4 + q]);
        }
    // Column 2p and 2p + 1 of all sixteen rows.
    for (int p = 0; p < 8; ++p) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (2 * p) * dstPitch), _mm_unpacklo_epi64(b[p], b[8 + p]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (2 * p + 1) * dstPitch),
                         _mm_unpackhi_epi64(b[p], b[8 + p]));
    }
#else
    TransposeBlock(src, srcPitch, dst, dstPitch, 16, 16);
#endif
}

// The part of a 16 x 16 transpose above the diagonal: dst (r, c) = src (c, r)
// for c > r; dst (r, c) for c <= r is left as it is (read and written back).
inline void Transpose16x16Above(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch) {
#if defined(EFX_TRANSPOSE_SSE2)
    alignas(16) uint8_t t[16 * 16];
    Transpose16x16(src, srcPitch, t, 16);
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int r = 0; r < 16; ++r) {
        const __m128i above = _mm_cmpgt_epi8(iota, _mm_set1_epi8(char(r)));
        __m128i *o = reinterpret_cast<__m128i *>(dst + r * dstPitch);
        const __m128i row = _mm_load_si128(reinterpret_cast<const __m128i *>(t + 16 * r));
        _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(above, row), _mm_andnot_si128(above, _mm_loadu_si128(o))));
    }
#else
    for (int r = 0; r < 16; ++r)
        for (int c = r + 1; c < 16; ++c) dst[r * dstPitch + c] = src[c * srcPitch + r];
#endif
}

// `count` tiles side by side in 16 source rows, each into its own 16 rows of
// dst: dst (r, c) = src (c, r) for r < 16 count, c < 16. The AVX2 path
// transposes two tiles at once, one in each 128-bit lane.
void TransposeTiles(Isa isa, const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch,
                    int32_t count);

}  // namespace efx
