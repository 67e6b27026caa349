// The shaded mirror of a roll band: a run of luma read backwards from a
// column, a per-column offset added, the sum held to the luma limits.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_BAND_MIRROR_SSE2 1
#endif

namespace efx {

// dst[j] = clamp(src[-j] + h[j], lo, hi) for j in [0, n), one sample at a time.
inline void ShadedMirrorPixels(const uint8_t *src, uint8_t *dst, const int16_t *h, int32_t n, int32_t lo,
                               int32_t hi) {
    for (int32_t j = 0; j < n; ++j) {
        int32_t v = src[-j] + h[j];
        v = v > hi ? hi : v;
        v = v < lo ? lo : v;
        dst[j] = static_cast<uint8_t>(v);
    }
}

// The same in 16-sample blocks, the last one overlapping the one before it;
// below 16 samples one at a time. A block reads src[-k - 15 ... -k] before it
// stores dst[k ...], so `dst` may start at `src`, as in a frame drawn in place.
inline void ShadedMirror(const uint8_t *src, uint8_t *dst, const int16_t *h, int32_t n, int32_t lo, int32_t hi) {
#if defined(EFX_BAND_MIRROR_SSE2)
    if (n < 16) return ShadedMirrorPixels(src, dst, h, n, lo, hi);
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(int16_t(lo)), high = _mm_set1_epi16(int16_t(hi));
    auto block = [&](int32_t k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src - k - 15));
        // Bytes reversed: dwords, then the words of each dword, then the bytes of each word.
        x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
        x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
        __m128i a = _mm_add_epi16(_mm_unpacklo_epi8(x, zero), _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + k)));
        __m128i b =
            _mm_add_epi16(_mm_unpackhi_epi8(x, zero), _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + k + 8)));
        a = _mm_min_epi16(_mm_max_epi16(a, low), high);
        b = _mm_min_epi16(_mm_max_epi16(b, low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), _mm_packus_epi16(a, b));
    };
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) block(k);
    if (k < n) block(n - 16);
#else
    ShadedMirrorPixels(src, dst, h, n, lo, hi);
#endif
}

}  // namespace efx
