#include "frame/select_bits.h"

#include <algorithm>

#include "frame/select_mask.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_SELECT_BITS_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_SELECT_BITS_AVX2 1
#endif

namespace efx {
namespace {

inline void SelectScalar(const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst, size_t n) {
    for (size_t k = 0; k < n; ++k) dst[k] = (bits[k >> 6] >> (k & 63)) & 1 ? a[k] : b[k];
}

#if defined(EFX_SELECT_BITS_SSE2)
// 16 mask bits as 16 bytes of 0 or 0xFF.
inline __m128i ExpandBits16(uint32_t m, __m128i bit) {
    __m128i v = _mm_cvtsi32_si128(int(m));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);  // byte 0 of m eight times, then byte 1
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

// mask[k] = 0xFF where bit k is set, else 0, for k < n rounded up to 16.
void SpreadSse2(const uint64_t *bits, uint8_t *mask, size_t n) {
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (size_t k = 0; k < n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(mask + k),
                         ExpandBits16(uint32_t(bits[k >> 6] >> (k & 63)) & 0xFFFF, bit));
}

// 16-byte blocks, the last one overlapping the one before it; below 16 bytes one by one.
void SelectSse2(const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst, size_t n) {
    if (n < 16) return SelectScalar(a, b, bits, dst, n);
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (size_t k = 0;; k += 16) {
        if (k + 16 > n) k = n - 16;
        const __m128i m = ExpandBits16(uint32_t(BitsFrom(bits, k)) & 0xFFFF, bit);
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                         _mm_or_si128(_mm_and_si128(m, va), _mm_andnot_si128(m, vb)));
        if (k + 16 >= n) break;
    }
}
#else
void SelectSse2(const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst, size_t n) {
    SelectScalar(a, b, bits, dst, n);
}

void SpreadSse2(const uint64_t *bits, uint8_t *mask, size_t n) {
    for (size_t k = 0; k < ((n + 15) & ~size_t(15)); ++k) mask[k] = (bits[k >> 6] >> (k & 63)) & 1 ? 0xFF : 0;
}
#endif

#if defined(EFX_SELECT_BITS_AVX2)
// mask[k] = 0xFF where bit k is set, else 0, for k < n rounded up to 32.
EFX_AVX2_FUNCTION void SpreadAvx2(const uint64_t *bits, uint8_t *mask, size_t n) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    for (size_t k = 0; k < n; k += 32) {
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(int(uint32_t(bits[k >> 6] >> (k & 63)))), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(mask + k), _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit));
    }
}

// 32-byte blocks, the last one overlapping the one before it; below 32 bytes the 16-byte path.
EFX_AVX2_FUNCTION void SelectAvx2(const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst,
                                  size_t n) {
    if (n < 32) return SelectSse2(a, b, bits, dst, n);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    for (size_t k = 0;; k += 32) {
        if (k + 32 > n) k = n - 32;
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(int(uint32_t(BitsFrom(bits, k)))), spread);
        const __m256i m = _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit);
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + k));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), _mm256_blendv_epi8(vb, va, m));
        if (k + 32 >= n) break;
    }
}

// 64-byte blocks, each blended by its word of the mask, the last one by a
// masked load and store of the bytes left.
__attribute__((target("avx512f,avx512bw,avx2,bmi2"))) void SelectAvx512(const uint8_t *a, const uint8_t *b,
                                                                        const uint64_t *bits, uint8_t *dst,
                                                                        size_t n) {
    size_t k = 0;
    for (; k + 64 <= n; k += 64) {
        const __m512i va = _mm512_loadu_si512(a + k), vb = _mm512_loadu_si512(b + k);
        _mm512_storeu_si512(dst + k, _mm512_mask_blend_epi8(__mmask64(bits[k >> 6]), vb, va));
    }
    if (k == n) return;
    const __mmask64 left = __mmask64(~uint64_t(0) >> (64 - (n - k)));
    const __m512i va = _mm512_maskz_loadu_epi8(left, a + k), vb = _mm512_maskz_loadu_epi8(left, b + k);
    _mm512_mask_storeu_epi8(dst + k, left, _mm512_mask_blend_epi8(__mmask64(bits[k >> 6]), vb, va));
}

#endif

}  // namespace

#if defined(EFX_SELECT_BITS_AVX2)
namespace {
EFX_AVX2_FUNCTION void EvenBitsBmi2(const uint64_t *bits, uint64_t *half, int32_t halfWords) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    for (int32_t k = 0; k < halfWords; ++k)
        half[k] = _pext_u64(bits[2 * k], kEven) | (_pext_u64(bits[2 * k + 1], kEven) << 32);
}
}  // namespace
#endif

#if defined(EFX_SELECT_BITS_AVX2)
namespace {
// Four words of bits from bit q on (q >= 0): each word and the next shifted across.
EFX_AVX2_FUNCTION inline __m256i BitsFrom4(const uint64_t *bits, int64_t q) {
    const uint64_t *w = bits + (q >> 6);
    const __m128i s = _mm_cvtsi32_si128(int(q & 63)), t = _mm_cvtsi32_si128(int(64 - (q & 63)));
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + 1));
    return _mm256_or_si256(_mm256_srl_epi64(lo, s), _mm256_sll_epi64(hi, t));  // a shift by 64 gives 0
}

// The 256 bits of v in the opposite order.
EFX_AVX2_FUNCTION inline __m256i Reverse256(__m256i v) {
    const __m256i bytes = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
                                           0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i low = _mm256_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15, 0, 8, 4, 12, 2, 10,
                                         6, 14, 1, 9, 5, 13, 3, 11, 7, 15);
    const __m256i high = _mm256_slli_epi16(low, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    v = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0x1B), bytes);
    return _mm256_or_si256(_mm256_shuffle_epi8(high, _mm256_and_si256(v, nibble)),
                           _mm256_shuffle_epi8(low, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
}

EFX_AVX2_FUNCTION void MirrorBitsAvx2(const uint64_t *side, int64_t c, uint64_t *bits, int32_t words) {
    const int32_t left = int32_t(std::min<int64_t>(c / 64, words));  // words wholly left of bit c
    int32_t w = 0;
    for (; w + 4 <= left; w += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bits + w), Reverse256(BitsFrom4(side, c - 64 * w - 255)));
    MirrorWords(side, c, bits, w, std::min(words, left + 1));
    for (w = left + 1; w + 4 <= words; w += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bits + w), BitsFrom4(side, 64 * int64_t(w) - c));
    MirrorWords(side, c, bits, std::max(w, left + 1), words);
}
}  // namespace
#endif

void MirrorBits(Isa isa, const uint64_t *side, int64_t c, uint64_t *bits, int32_t words) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa != Isa::Sse2) return MirrorBitsAvx2(side, c, bits, words);
#endif
    (void)isa;
    MirrorBits(side, c, bits, words);
}

void EvenBits(Isa isa, const uint64_t *bits, uint64_t *half, int32_t halfWords) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa != Isa::Sse2) return EvenBitsBmi2(bits, half, halfWords);
#endif
    (void)isa;
    EvenBits(bits, half, halfWords);
}

void SelectBits(Isa isa, const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst, size_t n) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa == Isa::Avx512) return SelectAvx512(a, b, bits, dst, n);
    if (isa == Isa::Avx2) return SelectAvx2(a, b, bits, dst, n);
#endif
    (void)isa;
    SelectSse2(a, b, bits, dst, n);
}

namespace {

void Spread(Isa isa, const uint64_t *bits, uint8_t *mask, size_t n) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa != Isa::Sse2) return SpreadAvx2(bits, mask, n);
#endif
    (void)isa;
    SpreadSse2(bits, mask, n);
}

}  // namespace

void SelectBitsRows(Isa isa, const uint64_t *bits, size_t n, const SelectRow *rows, int count) {
    // Pieces of whole words; a piece too short for the 16-byte select joins the one before it.
    constexpr size_t kPiece = 1024;
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa == Isa::Avx512) {
        for (int r = 0; r < count; ++r)
            SelectAvx512(rows[r].a, rows[r].b, bits, rows[r].dst, n);
        return;
    }
#endif
    if (n < 16) {
        for (int r = 0; r < count; ++r) SelectBits(isa, rows[r].a, rows[r].b, bits, rows[r].dst, n);
        return;
    }
    alignas(32) uint8_t mask[kPiece + 64];
    for (size_t k = 0; k < n;) {
        size_t len = std::min(kPiece, n - k);
        if (n - k - len < 16) len = n - k;
        Spread(isa, bits + k / 64, mask, len);
        for (int r = 0; r < count; ++r) SelectBytes(isa, rows[r].a + k, rows[r].b + k, mask, rows[r].dst + k, len);
        k += len;
    }
}

}  // namespace efx
