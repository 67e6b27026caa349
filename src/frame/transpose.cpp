/*
 * Transposes a strip of 16x16 byte tiles: tiles side by side in the source come out stacked in the
 * destination, so the byte at row r, column c lands at row c, column r. Paths other than Sse2 take
 * tiles in pairs where the build allows it, and Transpose16x16 does the rest.
 */
#include "frame/transpose.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_TRANSPOSE_AVX2 1
#endif

namespace efx {
namespace {

#if defined(EFX_TRANSPOSE_AVX2)
// Two tiles, source columns 0-15 and 16-31: Transpose16x16's four rounds of
// interleaving on both lanes at once; lane 0 gives dst rows 0-15, lane 1 rows 16-31.
EFX_AVX2_FUNCTION void TransposeTilePairAvx2(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst,
                                             ptrdiff_t dstPitch) {
    __m256i a[16], b[16];
    for (int i = 0; i < 16; ++i) a[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i * srcPitch));
    for (int i = 0; i < 8; ++i) {
        // Unpacks stay inside a 128-bit lane, which keeps the two tiles apart. Per lane, b[2i] now
        // pairs rows 2i and 2i + 1 over columns 0-7, b[2i + 1] over columns 8-15.
        b[2 * i] = _mm256_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[2 * i + 1] = _mm256_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    for (int g = 0; g < 4; ++g) {
        a[4 * g + 0] = _mm256_unpacklo_epi16(b[4 * g + 0], b[4 * g + 2]);
        a[4 * g + 1] = _mm256_unpackhi_epi16(b[4 * g + 0], b[4 * g + 2]);
        a[4 * g + 2] = _mm256_unpacklo_epi16(b[4 * g + 1], b[4 * g + 3]);
        a[4 * g + 3] = _mm256_unpackhi_epi16(b[4 * g + 1], b[4 * g + 3]);
    }
    for (int h = 0; h < 2; ++h)
        for (int q = 0; q < 4; ++q) {
            // Register 8h + p of b ends up with columns 2p and 2p + 1 of rows 8h to 8h + 7.
            b[8 * h + 2 * q + 0] = _mm256_unpacklo_epi32(a[8 * h + q], a[8 * h + 4 + q]);
            b[8 * h + 2 * q + 1] = _mm256_unpackhi_epi32(a[8 * h + q], a[8 * h + 4 + q]);
        }
    uint8_t *hi = dst + 16 * dstPitch;
    for (int p = 0; p < 8; ++p) {
        // Joining the upper and lower eight rows completes a column: p = 3 gives columns 6 and 7,
        // plus 22 and 23 in lane 1.
        const __m256i even = _mm256_unpacklo_epi64(b[p], b[8 + p]), odd = _mm256_unpackhi_epi64(b[p], b[8 + p]);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (2 * p) * dstPitch), _mm256_castsi256_si128(even));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (2 * p + 1) * dstPitch), _mm256_castsi256_si128(odd));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(hi + (2 * p) * dstPitch), _mm256_extracti128_si256(even, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(hi + (2 * p + 1) * dstPitch), _mm256_extracti128_si256(odd, 1));
    }
}

EFX_AVX2_FUNCTION void TransposeTilesAvx2(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch,
                                          int32_t count) {
    int32_t b = 0;
    for (; b + 2 <= count; b += 2) TransposeTilePairAvx2(src + 16 * b, srcPitch, dst + 16 * b * dstPitch, dstPitch);
    // An odd last tile goes alone, since a pair would read 16 columns and write 16 rows too many.
    // With count = 5, tile 4 reads from column 64 and writes from row 64.
    if (b < count) Transpose16x16(src + 16 * b, srcPitch, dst + 16 * b * dstPitch, dstPitch);
}
#endif

}  // namespace

void TransposeTiles(Isa isa, const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch,
                    int32_t count) {
#if defined(EFX_TRANSPOSE_AVX2)
    if (isa != Isa::Sse2) return TransposeTilesAvx2(src, srcPitch, dst, dstPitch, count);
#endif
    (void)isa;
    for (int32_t b = 0; b < count; ++b) Transpose16x16(src + 16 * b, srcPitch, dst + 16 * b * dstPitch, dstPitch);
}

}  // namespace efx
