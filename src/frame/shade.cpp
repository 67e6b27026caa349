#include "frame/shade.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_SHADE_SSE2 1
#endif

namespace efx {
namespace {

constexpr int kCurlShift = 21;

// The sign is taken off before the multiply and put back after it, so the
// loop vectorises in 32-bit lanes.
inline void CurlPixels(uint8_t *p, int32_t n, const uint32_t *scale) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t a = int32_t(p[k]) - 16;
        const int32_t q = int32_t((uint32_t(a < 0 ? -a : a) * scale[k]) >> kCurlShift);
        const int32_t v = (a < 0 ? -q : q) + 16;
        p[k] = uint8_t(v > 235 ? 235 : v);
    }
}

#if defined(EFX_SHADE_SSE2)
// |a| m for eight 16-bit |a| <= 239 and four multipliers m <= 2^21 at a
// time, without a 32-bit multiply: with m = 256h + l it is
// (128|a|)(2h) + |a| l, one multiply-add of 16-bit pairs per four lanes.
inline __m128i CurlProducts(__m128i ua, const uint32_t *scale) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(scale));
    const __m128i pairs = _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(m, 8), 1),
                                       _mm_slli_epi32(_mm_and_si128(m, _mm_set1_epi32(255)), 16));
    return _mm_srli_epi32(_mm_madd_epi16(ua, pairs), kCurlShift);
}

// Eight samples (16-bit) of the curl.
inline __m128i CurlEight(__m128i v, const uint32_t *scale) {
    const __m128i a = _mm_sub_epi16(v, _mm_set1_epi16(16));
    const __m128i sign = _mm_srai_epi16(a, 15);
    const __m128i ua = _mm_sub_epi16(_mm_xor_si128(a, sign), sign);
    const __m128i shifted = _mm_slli_epi16(ua, 7);
    const __m128i lo = CurlProducts(_mm_unpacklo_epi16(shifted, ua), scale);
    const __m128i hi = CurlProducts(_mm_unpackhi_epi16(shifted, ua), scale + 4);
    const __m128i q = _mm_packs_epi32(lo, hi);
    const __m128i r = _mm_add_epi16(_mm_sub_epi16(_mm_xor_si128(q, sign), sign), _mm_set1_epi16(16));
    return _mm_min_epi16(r, _mm_set1_epi16(235));
}

// Sixteen samples a block by multiply-adds, the rest as CurlPixels.
inline void CurlPixelsSse2(uint8_t *p, int32_t n, const uint32_t *scale) {
    const __m128i zero = _mm_setzero_si128();
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const __m128i lo = CurlEight(_mm_unpacklo_epi8(v, zero), scale + k);
        const __m128i hi = CurlEight(_mm_unpackhi_epi8(v, zero), scale + k + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + k), _mm_packus_epi16(lo, hi));
    }
    CurlPixels(p + k, n - k, scale + k);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define EFX_SHADE_AVX2 1
EFX_AVX2_FUNCTION void CurlPixelsAvx2(uint8_t *p, int32_t n, const uint32_t *scale) { CurlPixels(p, n, scale); }
#endif

}  // namespace

void CurlScales(int32_t F, int32_t n, uint32_t *scale) {
    for (int32_t t = 1; t <= n; ++t) scale[t - 1] = uint32_t(((int64_t(4 * t) << kCurlShift) + F - 1) / F);
}

void CurlShade(Isa isa, uint8_t *p, int32_t n, const uint32_t *scale) {
#if defined(EFX_SHADE_AVX2)
    if (isa != Isa::Sse2) return CurlPixelsAvx2(p, n, scale);
#endif
    (void)isa;
#if defined(EFX_SHADE_SSE2)
    CurlPixelsSse2(p, n, scale);
#else
    CurlPixels(p, n, scale);
#endif
}

}  // namespace efx
