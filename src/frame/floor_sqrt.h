// Many integer square roots at once: floor(sqrt(n)) of integers below 2^52,
// where the correctly rounded double root already truncates to it (sqrt(n)
// stays more than 1/(2(s + 1)) below s + 1, over half an ulp there), two
// per SSE2 instruction; the same bits on every path.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_FLOOR_SQRT_SSE2 1
#endif

namespace efx {

// out[k] = floor(sqrt(squares[k] - d)) for k in [k0, k1); every square, d and
// difference an integer in [0, 2^52), so the doubles hold them exactly.
inline void FloorSqrtOfDifferences(const double *squares, double d, int32_t *out, int32_t k0, int32_t k1) {
    int32_t k = k0;
#if defined(EFX_FLOOR_SQRT_SSE2)
    const __m128i none = _mm_setzero_si128();
    const __m128d dv = _mm_set1_pd(d);
    for (; k + 2 <= k1; k += 2) {
        const __m128d root = _mm_sqrt_pd(_mm_sub_pd(_mm_loadu_pd(squares + k), dv));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k), _mm_unpacklo_epi64(_mm_cvttpd_epi32(root), none));
    }
#endif
    for (; k < k1; ++k) out[k] = static_cast<int32_t>(std::sqrt(squares[k] - d));
}

}  // namespace efx
