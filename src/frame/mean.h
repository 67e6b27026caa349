// The running mean of four byte rows taken one after another, the fourth row
// weighted as the last of four: dst[i] = (o1 + 3 ((o0 + 2 ((e1 + e0) >> 1)) / 3)) >> 2.
#pragma once

#include <cstdint>

#include "frame/divide.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace efx {

#if defined(__SSE2__) || defined(_M_X64)
// The mean per 16-bit lane of e0, e1, o0, o1 (each at most 255): the division
// by 3 of x <= 765 as the high half of x * 21846, which equals floor(x / 3) there.
inline __m128i RunningMeanOfFourLanes(__m128i e0, __m128i e1, __m128i o0, __m128i o1) {
    const __m128i t = _mm_srli_epi16(_mm_add_epi16(e0, e1), 1);
    const __m128i u = _mm_mulhi_epu16(_mm_add_epi16(o0, _mm_add_epi16(t, t)), _mm_set1_epi16(21846));
    return _mm_srli_epi16(_mm_add_epi16(o1, _mm_add_epi16(u, _mm_add_epi16(u, u))), 2);
}

// The same of pixel pairs held as byte pairs per 16-bit lane (first pixel in
// the low byte): the even row's pair e and the odd row's o.
inline __m128i RunningMeanOfPairs(__m128i e, __m128i o) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    return RunningMeanOfFourLanes(_mm_and_si128(e, low), _mm_srli_epi16(e, 8), _mm_and_si128(o, low),
                                  _mm_srli_epi16(o, 8));
}
#endif

// dst[i] for i < n from e0[i], e1[i], o0[i], o1[i] (16-bit lanes: no
// intermediate exceeds 1020).
inline void RunningMeanOfFour(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1,
                              uint8_t *dst, int32_t n) {
    int32_t i = 0;
#if defined(__wasm_simd128__)
    // Eight lanes at a time: the division by 3 of x <= 765 as the rounded Q15
    // product (x - 1) * ceil(2^15 / 3), which equals floor(x / 3) on that range.
    const v128_t third = wasm_i16x8_splat(10923), one = wasm_i16x8_splat(1), three = wasm_i16x8_splat(3);
    for (; i + 8 <= n; i += 8) {
        const v128_t t = wasm_u16x8_shr(wasm_i16x8_add(wasm_u16x8_load8x8(e0 + i), wasm_u16x8_load8x8(e1 + i)), 1);
        const v128_t x = wasm_i16x8_add(wasm_u16x8_load8x8(o0 + i), wasm_i16x8_shl(t, 1));
        const v128_t u = wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(x, one), third);
        const v128_t m = wasm_u16x8_shr(wasm_i16x8_add(wasm_u16x8_load8x8(o1 + i), wasm_i16x8_mul(u, three)), 2);
        wasm_v128_store64_lane(dst + i, wasm_u8x16_narrow_i16x8(m, m), 0);
    }
#elif defined(__SSE2__)
    // Sixteen lanes at a time, in two halves of eight.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(e0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(e1 + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o0 + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o1 + i));
        const __m128i lo = RunningMeanOfFourLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero),
                                _mm_unpacklo_epi8(d, zero));
        const __m128i hi = RunningMeanOfFourLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero),
                                _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const uint16_t t = uint16_t((e1[i] + e0[i]) >> 1);
        const uint16_t u = DivideBy3(uint16_t(o0[i] + 2 * t));
        dst[i] = uint8_t((o1[i] + 3 * u) >> 2);
    }
}

}  // namespace efx
