#include "frame/shade.h"

namespace efx {
namespace {

// The sign is taken off before the multiply and put back after it, so the
// loop vectorises in 32-bit lanes.
inline void CurlPixels(uint8_t *p, int32_t n, const uint32_t *scale) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t a = int32_t(p[k]) - 16;
        const int32_t q = int32_t((uint32_t(a < 0 ? -a : a) * scale[k]) >> 24);
        const int32_t v = (a < 0 ? -q : q) + 16;
        p[k] = uint8_t(v > 235 ? 235 : v);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define EFX_SHADE_AVX2 1
EFX_AVX2_FUNCTION void CurlPixelsAvx2(uint8_t *p, int32_t n, const uint32_t *scale) { CurlPixels(p, n, scale); }
#endif

}  // namespace

void CurlScales(int32_t F, int32_t n, uint32_t *scale) {
    for (int32_t t = 1; t <= n; ++t) scale[t - 1] = uint32_t(((int64_t(4 * t) << 24) + F - 1) / F);
}

void CurlShade(Isa isa, uint8_t *p, int32_t n, const uint32_t *scale) {
#if defined(EFX_SHADE_AVX2)
    if (isa != Isa::Sse2) return CurlPixelsAvx2(p, n, scale);
#endif
    (void)isa;
    CurlPixels(p, n, scale);
}

}  // namespace efx
