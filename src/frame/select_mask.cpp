/*
 * Selects bytes from two rows through a byte mask, by 32-byte blends on any path but Sse2 where
 * the build has them, else by the inline 16-byte version.
 */
#include "frame/select_mask.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_SELECT_AVX2 1
#endif

namespace efx {
namespace {

#if defined(EFX_SELECT_AVX2)
// 32-byte blocks, the last one overlapping the one before it; below 32 bytes
// the 16-byte path.
__attribute__((target("avx2"))) void SelectAvx2(const uint8_t *a, const uint8_t *b, const uint8_t *mask,
                                                uint8_t *dst, size_t n) {
    if (n < 32) return SelectBytes(a, b, mask, dst, n);
    for (size_t k = 0;; k += 32) {
        // Steps back so the last block ends at n: for n = 40 the blocks start at 0 and 8.
        if (k + 32 > n) k = n - 32;
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mask + k));
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + k));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + k));
        // The blend looks only at each mask byte's top bit, whereas the 16-byte path mixes bit by
        // bit, so the two agree on mask bytes of 0 and 255.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), _mm256_blendv_epi8(vb, va, m));
        if (k + 32 >= n) break;
    }
}
#endif

}  // namespace

void SelectBytes(Isa isa, const uint8_t *a, const uint8_t *b, const uint8_t *mask, uint8_t *dst, size_t n) {
#if defined(EFX_SELECT_AVX2)
    if (isa != Isa::Sse2) return SelectAvx2(a, b, mask, dst, n);
#endif
    (void)isa;
    SelectBytes(a, b, mask, dst, n);
}

}  // namespace efx
