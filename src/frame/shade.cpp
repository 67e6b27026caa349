#include "frame/shade.h"

namespace efx {
namespace {

// The sign is taken off before the division and put back after it, so the
// loop vectorises (32 x 32 -> 64-bit multiplies).
inline void CurlPixels(uint8_t *p, int32_t n, const FixedDivisor byF) {
    for (int32_t t = 1; t <= n; ++t) {
        const int32_t num = 4 * t * (int32_t(p[t - 1]) - 16);
        const int32_t q = int32_t(byF.Floor(uint32_t(num < 0 ? -num : num)));
        const int32_t v = (num < 0 ? -q : q) + 16;
        p[t - 1] = uint8_t(v > 235 ? 235 : v);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define EFX_SHADE_AVX2 1
__attribute__((target("avx2"), flatten)) void CurlPixelsAvx2(uint8_t *p, int32_t n, const FixedDivisor byF) {
    CurlPixels(p, n, byF);
}
#endif

}  // namespace

void CurlShade(Isa isa, uint8_t *p, int32_t n, const FixedDivisor &byF) {
#if defined(EFX_SHADE_AVX2)
    if (isa != Isa::Sse2) return CurlPixelsAvx2(p, n, byF);
#endif
    (void)isa;
    CurlPixels(p, n, byF);
}

}  // namespace efx
