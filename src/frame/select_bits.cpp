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

namespace {

// The pair's select by moving its bits to whole words and selecting each plane's rows.
void SelectPairByRows(Isa isa, const uint64_t *bits, size_t p, size_t n, const SelectRow *luma, int lumaRows,
                      const SelectRow *chroma, int chromaRows) {
    uint64_t words[kSelectPairCols / 64 + 2], half[kSelectPairCols / 128 + 2];
    const size_t count = (n + 63) / 64;
    for (size_t w = 0; w <= count; ++w) words[w] = BitsFrom(bits, p + 64 * w);
    SelectBitsRows(isa, words, n, luma, lumaRows);
    if (chromaRows == 0) return;
    const size_t cn = (n + 1) / 2;
    const int32_t halfWords = int32_t((cn + 63) / 64);
    EvenBits(isa, words, half, halfWords);
    half[halfWords] = 0;
    SelectBitsRows(isa, half, cn, chroma, chromaRows);
}

// 64 bits of the mask from bit s of word w on (0 <= s < 64), without a branch on s.
[[maybe_unused]] inline uint64_t WordAt(const uint64_t *bits, size_t w, unsigned s) {
    return (bits[w] >> s) | ((bits[w + 1] << 1) << (63 - s));
}

#if defined(EFX_SELECT_BITS_SSE2)
// 64 mask bits as four 16-byte masks of 0 or 0xFF (bits 0-15, 16-31, ...), the bytes spread by unpacks.
struct Masks64 {
    __m128i v[4];
};
inline Masks64 SpreadBits64(uint64_t m) {
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&m)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&m)));
    const __m128i lo = _mm_unpacklo_epi16(x, x), hi = _mm_unpackhi_epi16(x, x);  // each byte four times
    Masks64 r;
    r.v[0] = _mm_unpacklo_epi32(lo, lo);
    r.v[1] = _mm_unpackhi_epi32(lo, lo);
    r.v[2] = _mm_unpacklo_epi32(hi, hi);
    r.v[3] = _mm_unpackhi_epi32(hi, hi);
    for (__m128i &v : r.v) v = _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
    return r;
}

// The even bytes of two 16-byte masks as one: the chroma mask of 32 luma columns.
inline __m128i EvenBytes(__m128i lo, __m128i hi) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_packus_epi16(_mm_and_si128(lo, low), _mm_and_si128(hi, low));
}

// 16 columns from column k of a row by a 16-byte mask.
inline void Blend16Sse2(const SelectRow &row, size_t k, __m128i m) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.a + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.b + k));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row.dst + k), _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)));
}

template <int L>
inline void LumaStepSse2(const Masks64 &m, const SelectRow *luma, size_t k) {
    for (int r = 0; r < L; ++r)
        for (int h = 0; h < 4; ++h) Blend16Sse2(luma[r], k + 16 * size_t(h), m.v[h]);
}

template <int C>
inline void ChromaStepSse2(const Masks64 &m, const SelectRow *chroma, size_t c) {
    const __m128i lo = EvenBytes(m.v[0], m.v[1]), hi = EvenBytes(m.v[2], m.v[3]);
    for (int r = 0; r < C; ++r) {
        Blend16Sse2(chroma[r], c, lo);
        Blend16Sse2(chroma[r], c + 16, hi);
    }
}

// The pair's rows by 16-byte selects, 64 luma columns and 32 chroma columns a step from one mask word; the
// chroma masks are the luma masks' even bytes, and the last step moves left onto the one before.
template <int L, int C>
void SelectPairSse2(const uint64_t *bits, size_t p, size_t n, const SelectRow *luma, const SelectRow *chroma) {
    const unsigned s = unsigned(p & 63);
    const size_t w0 = p >> 6;
    size_t k = 0;
    for (; k + 64 <= n; k += 64) {
        const Masks64 m = SpreadBits64(WordAt(bits, w0 + k / 64, s));
        LumaStepSse2<L>(m, luma, k);
        if (C > 0) ChromaStepSse2<C>(m, chroma, k / 2);
    }
    if (k == n) return;
    const size_t last = n - 64, c = (n + 1) / 2 - 32;
    const Masks64 m = SpreadBits64(WordAt(bits, (p + last) >> 6, unsigned((p + last) & 63)));
    LumaStepSse2<L>(m, luma, last);
    if (C == 0) return;
    // An odd n puts the last chroma step one luma column right of the last luma step.
    ChromaStepSse2<C>(2 * c == last ? m : SpreadBits64(WordAt(bits, (p + 2 * c) >> 6, unsigned((p + 2 * c) & 63))),
                      chroma, c);
}

using PairKernelSse2 = void (*)(const uint64_t *, size_t, size_t, const SelectRow *, const SelectRow *);

PairKernelSse2 PairKernelSse2Of(int lumaRows, int chromaRows) {
    if (lumaRows == 2 && chromaRows == 4) return SelectPairSse2<2, 4>;
    if (lumaRows == 2 && chromaRows == 0) return SelectPairSse2<2, 0>;
    if (lumaRows == 1 && chromaRows == 2) return SelectPairSse2<1, 2>;
    if (lumaRows == 1 && chromaRows == 0) return SelectPairSse2<1, 0>;
    return nullptr;
}
#endif

#if defined(EFX_SELECT_BITS_AVX2)

// The even bits of 128 mask bits from bit q on, as 64 chroma bits.
__attribute__((target("avx2,bmi2"))) inline uint64_t EvenBitsAt(const uint64_t *bits, size_t q) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const size_t w = q >> 6;
    const unsigned s = unsigned(q & 63);
    return _pext_u64(WordAt(bits, w, s), kEven) | (_pext_u64(WordAt(bits, w + 1, s), kEven) << 32);
}

// A pair's rows through one path's steps: 128 luma columns and 64 chroma
// columns a step, the last step ending at the rows' ends over columns already
// written with the same bytes. Inlined into each path's kernel, which carries
// the path's target.
template <typename Steps, int L, int C>
__attribute__((always_inline)) inline void PairSteps(const uint64_t *bits, size_t p, size_t n, const SelectRow *luma,
                                                    const SelectRow *chroma) {
    const unsigned s = unsigned(p & 63);
    const size_t w0 = p >> 6;
    size_t k = 0;
    for (; k + 128 <= n; k += 128) {
        Steps::template Luma<L>(bits, w0 + k / 64, s, luma, k);
        if (C > 0) Steps::template Chroma<C>(bits, p + k, chroma, k / 2);
    }
    if (k == n) return;
    const size_t last = n - 128, c = (n + 1) / 2 - 64;
    Steps::template Luma<L>(bits, (p + last) >> 6, unsigned((p + last) & 63), luma, last);
    if (C > 0) Steps::template Chroma<C>(bits, p + 2 * c, chroma, c);
}

#define EFX_PAIR_TARGET512 __attribute__((target("avx512f,avx512bw,avx2,bmi2"), flatten))

// A step of the 64-byte masked blends.
struct Steps512 {
    // 128 luma columns from column k of L rows by the mask words from word w of bits (at bit s).
    template <int L>
    EFX_PAIR_TARGET512 static void Luma(const uint64_t *bits, size_t w, unsigned s, const SelectRow *luma, size_t k) {
        const uint64_t m0 = WordAt(bits, w, s), m1 = WordAt(bits, w + 1, s);
        for (int r = 0; r < L; ++r) {
            const uint8_t *a = luma[r].a + k, *b = luma[r].b + k;
            const __m512i a0 = _mm512_loadu_si512(a), b0 = _mm512_loadu_si512(b);
            const __m512i a1 = _mm512_loadu_si512(a + 64), b1 = _mm512_loadu_si512(b + 64);
            _mm512_storeu_si512(luma[r].dst + k, _mm512_mask_blend_epi8(__mmask64(m0), b0, a0));
            _mm512_storeu_si512(luma[r].dst + k + 64, _mm512_mask_blend_epi8(__mmask64(m1), b1, a1));
        }
    }
    // 64 chroma columns from column c of C rows by the even bits from luma bit q.
    template <int C>
    EFX_PAIR_TARGET512 static void Chroma(const uint64_t *bits, size_t q, const SelectRow *chroma, size_t c) {
        const __mmask64 m = __mmask64(EvenBitsAt(bits, q));
        for (int r = 0; r < C; ++r) {
            const __m512i a = _mm512_loadu_si512(chroma[r].a + c), b = _mm512_loadu_si512(chroma[r].b + c);
            _mm512_storeu_si512(chroma[r].dst + c, _mm512_mask_blend_epi8(m, b, a));
        }
    }
};

// The pair's rows by 64-byte masked blends.
template <int L, int C>
EFX_PAIR_TARGET512 void SelectPair512(const uint64_t *bits, size_t p, size_t n, const SelectRow *luma,
                                      const SelectRow *chroma) {
    PairSteps<Steps512, L, C>(bits, p, n, luma, chroma);
}

// 32 mask bits as 32 bytes of 0 or 0xFF.
EFX_AVX2_FUNCTION inline __m256i SpreadBits32(uint32_t m) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(int(m)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit);
}

// 64 columns from column k of a row by a 64-bit mask, as two 32-byte blends.
EFX_AVX2_FUNCTION inline void Blend64Avx2(const SelectRow &row, size_t k, __m256i lo, __m256i hi) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.a + k));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.b + k));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.a + k + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.b + k + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(row.dst + k), _mm256_blendv_epi8(b0, a0, lo));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(row.dst + k + 32), _mm256_blendv_epi8(b1, a1, hi));
}

// A step of the 32-byte blends of the bits spread to bytes.
struct StepsAvx2 {
    template <int L>
    EFX_AVX2_FUNCTION static void Luma(const uint64_t *bits, size_t w, unsigned s, const SelectRow *luma, size_t k) {
        for (size_t h = 0; h < 2; ++h) {
            const uint64_t m = WordAt(bits, w + h, s);
            const __m256i lo = SpreadBits32(uint32_t(m)), hi = SpreadBits32(uint32_t(m >> 32));
            for (int r = 0; r < L; ++r) Blend64Avx2(luma[r], k + 64 * h, lo, hi);
        }
    }
    template <int C>
    EFX_AVX2_FUNCTION static void Chroma(const uint64_t *bits, size_t q, const SelectRow *chroma, size_t c) {
        const uint64_t m = EvenBitsAt(bits, q);
        const __m256i lo = SpreadBits32(uint32_t(m)), hi = SpreadBits32(uint32_t(m >> 32));
        for (int r = 0; r < C; ++r) Blend64Avx2(chroma[r], c, lo, hi);
    }
};

// The same by 32-byte blends of the bits spread to bytes.
template <int L, int C>
EFX_AVX2_FUNCTION void SelectPairAvx2(const uint64_t *bits, size_t p, size_t n, const SelectRow *luma,
                                      const SelectRow *chroma) {
    PairSteps<StepsAvx2, L, C>(bits, p, n, luma, chroma);
}

using PairKernel = void (*)(const uint64_t *, size_t, size_t, const SelectRow *, const SelectRow *);

PairKernel PairKernelOf(Isa isa, int lumaRows, int chromaRows) {
    const bool wide = isa == Isa::Avx512;
    if (lumaRows == 2 && chromaRows == 4) return wide ? SelectPair512<2, 4> : SelectPairAvx2<2, 4>;
    if (lumaRows == 2 && chromaRows == 0) return wide ? SelectPair512<2, 0> : SelectPairAvx2<2, 0>;
    if (lumaRows == 1 && chromaRows == 2) return wide ? SelectPair512<1, 2> : SelectPairAvx2<1, 2>;
    if (lumaRows == 1 && chromaRows == 0) return wide ? SelectPair512<1, 0> : SelectPairAvx2<1, 0>;
    return nullptr;
}
#endif

}  // namespace

void SelectBitsPair(Isa isa, const uint64_t *bits, size_t p, size_t n, const SelectRow *luma, int lumaRows,
                    const SelectRow *chroma, int chromaRows) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa != Isa::Sse2 && n >= 128)
        if (const PairKernel kernel = PairKernelOf(isa, lumaRows, chromaRows))
            return kernel(bits, p, n, luma, chroma);
#endif
#if defined(EFX_SELECT_BITS_SSE2)
    if (isa == Isa::Sse2 && n >= 64)
        if (const PairKernelSse2 kernel = PairKernelSse2Of(lumaRows, chromaRows)) return kernel(bits, p, n, luma, chroma);
#endif
    SelectPairByRows(isa, bits, p, n, luma, lumaRows, chroma, chromaRows);
}

namespace {

#if defined(EFX_SELECT_BITS_AVX2)
// The steps by 16-lane masked adds, the stepped edges packed by a register compress (its store form is slow on
// some CPUs) and stored whole.
__attribute__((target("avx512f,avx512bw,avx2,bmi2,popcnt"))) int32_t StepEdges512(int32_t *s, int32_t *e,
                                                                                 int32_t count, int32_t d,
                                                                                 int32_t *stepped) {
    const __m512i vd = _mm512_set1_epi32(d), one = _mm512_set1_epi32(1), zero = _mm512_setzero_si512();
    int32_t steps = 0;
    for (int32_t k = 0; k < count; k += 16) {
        const __mmask16 live = __mmask16(count - k >= 16 ? 0xFFFF : (1u << (count - k)) - 1);
        __m512i vs = _mm512_add_epi32(_mm512_maskz_loadu_epi32(live, s + k), vd);
        __m512i ve = _mm512_maskz_loadu_epi32(live, e + k);
        const __mmask16 c = _mm512_mask_cmpge_epi32_mask(live, vs, zero);
        ve = _mm512_mask_add_epi32(ve, c, ve, one);
        vs = _mm512_mask_sub_epi32(vs, c, vs, _mm512_add_epi32(_mm512_add_epi32(ve, ve), one));
        _mm512_mask_storeu_epi32(s + k, live, vs);
        _mm512_mask_storeu_epi32(e + k, live, ve);
        _mm512_storeu_si512(stepped + steps, _mm512_maskz_compress_epi32(c, ve));
        steps += _mm_popcnt_u32(c);
    }
    return steps;
}

// The same 8 edges a step in 32-bit lanes, the stepped ones packed by a permute whose indices come from the
// compare's bits by a bit deposit and extract.
EFX_AVX2_FUNCTION int32_t StepEdgesAvx2(int32_t *s, int32_t *e, int32_t count, int32_t d, int32_t *stepped) {
    const __m256i vd = _mm256_set1_epi32(d), one = _mm256_set1_epi32(1), none = _mm256_set1_epi32(-1);
    int32_t steps = 0, k = 0;
    for (; k + 8 <= count; k += 8) {
        __m256i vs = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + k)), vd);
        __m256i ve = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(e + k));
        const __m256i c = _mm256_cmpgt_epi32(vs, none);  // s >= 0
        ve = _mm256_sub_epi32(ve, c);
        vs = _mm256_sub_epi32(vs, _mm256_and_si256(c, _mm256_add_epi32(_mm256_add_epi32(ve, ve), one)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(s + k), vs);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(e + k), ve);
        const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(c)));
        const uint64_t lanes = _pdep_u64(bits, 0x0101010101010101ull) * 0xFF;
        const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(_pext_u64(0x0706050403020100ull, lanes))));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(stepped + steps), _mm256_permutevar8x32_epi32(ve, order));
        steps += __builtin_popcount(bits);
    }
    return steps + StepEdges(s + k, e + k, count - k, d, stepped + steps);
}
#endif

}  // namespace

int32_t StepEdgesOut(Isa isa, int32_t *s, int32_t *e, int32_t count, int32_t d, int32_t *stepped) {
#if defined(EFX_SELECT_BITS_AVX2)
    if (isa == Isa::Avx512) return StepEdges512(s, e, count, d, stepped);
    if (isa == Isa::Avx2) return StepEdgesAvx2(s, e, count, d, stepped);
#endif
    (void)isa;
    return StepEdges(s, e, count, d, stepped);
}

}  // namespace efx
