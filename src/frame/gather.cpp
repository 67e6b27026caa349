/*
 * Gathers bytes through a column map, one row or several rows at a time, in blocks of 16 with a
 * scalar tail. The two entry points at the end pick a path from `isa`. The SSE2 path tries each
 * block as shifted loads and falls back to a scalar loop. The AVX2 path turns a block's columns
 * into byte offsets for shuffles, and hands blocks that fail its span or limit test to those same
 * two steps. No state is kept between calls.
 */
#include "frame/gather.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define EFX_GATHER_SSE2 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
// The same condition guards the AVX2 answers of IsaSupported, so a build without these functions
// does not report that path as supported.
#define EFX_GATHER_AVX2 1
#endif

namespace efx {
namespace {

// Reads exactly the bytes the map names, so it needs no `limit`. That makes it the fallback near a
// row's end and the tail for the last 0 to 15 columns.
inline void GatherScalar(const uint8_t *src, const int32_t *idx, uint8_t *dst, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        dst[i] = src[idx[i]];
        dst[i + 1] = src[idx[i + 1]];
        dst[i + 2] = src[idx[i + 2]];
        dst[i + 3] = src[idx[i + 3]];
    }
    for (; i < n; ++i) dst[i] = src[idx[i]];
}

#if defined(EFX_GATHER_SSE2)
// Bit i set where idx[i] - i equals `shift` (i < 16).
inline unsigned ShiftMask(const int32_t *idx, int32_t shift) {
    const __m128i s = _mm_set1_epi32(shift);
    __m128i eq[4];
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(idx + 4 * q));
        const __m128i iota = _mm_setr_epi32(4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3);
        eq[q] = _mm_cmpeq_epi32(_mm_sub_epi32(v, iota), s);
    }
    // Each compare lane is 0 or -1, which signed saturation keeps while narrowing to bytes, so
    // lane i ends up as bit i.
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(eq[0], eq[1]), _mm_packs_epi32(eq[2], eq[3]))));
}

// One block of 16 as one or two shifted loads; false when the map is neither.
inline bool GatherShifted16(const uint8_t *src, ptrdiff_t limit, const int32_t *idx, uint8_t *dst) {
    const int32_t base = idx[0], d = idx[15] - base - 15;
    // The load below takes 16 bytes whatever the map says, so it must end by `limit`.
    if (base + 16 > limit) return false;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + base));
    if (d == 0 && ShiftMask(idx, base) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), a);
        return true;
    }
    // The second load starts one byte to either side of the first, so both ends are checked again:
    // d = -1 could start before the row, d = 1 could run past `limit`. A block with d = 0 that
    // failed the mask test also leaves here.
    if ((d != 1 && d != -1) || base + d < 0 || base + d + 16 > limit) return false;
    // For columns 100 ... 107 then 109 ... 116, base is 100 and d is 116 - 100 - 15 = 1. `first`
    // is 0x00FF and `second` 0xFF00, so lanes 0 to 7 come from the load at 100 and the rest from
    // the one at 101.
    const unsigned first = ShiftMask(idx, base), second = ShiftMask(idx, base + d);
    // The first shift on a prefix, the second on the rest.
    if ((first | second) != 0xFFFF || (first & (first + 1)) != 0) return false;
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + base + d));
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int count = 0;
    for (unsigned m = first; m & 1; m >>= 1) ++count;
    const __m128i keep = _mm_cmplt_epi8(lanes, _mm_set1_epi8(char(count)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, b)));
    return true;
}

void GatherSse2(const uint8_t *src, ptrdiff_t limit, const int32_t *idx, uint8_t *dst, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
        if (!GatherShifted16(src, limit, idx + i, dst + i)) GatherScalar(src, idx + i, dst + i, 16);
    GatherScalar(src, idx + i, dst + i, n - i);
}
#else
// Targets without SSE2 (WebAssembly, for one): a plain loop.
void GatherSse2(const uint8_t *src, ptrdiff_t, const int32_t *idx, uint8_t *dst, int32_t n) {
    GatherScalar(src, idx, dst, n);
}
#endif

#if defined(EFX_GATHER_AVX2)
// The offsets of 16 columns from the block's first one, packed to bytes.
__attribute__((target("avx2"))) inline __m128i BlockOffsets(const int32_t *idx, int32_t base) {
    const __m256i b = _mm256_set1_epi32(base);
    const __m256i lo = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(idx)), b);
    const __m256i hi = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(idx + 8)), b);
    // packs work within 128-bit lanes: order the 16 offsets back.
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
}

// Blocks of 16 whose columns lie within 32 bytes: two loads and two byte
// shuffles by the columns' offsets from the block's first one.
__attribute__((target("avx2"))) void GatherAvx2(const uint8_t *src, ptrdiff_t limit, const int32_t *idx,
                                                uint8_t *dst, int32_t n) {
    int32_t i = 0;
    const __m128i fifteen = _mm_set1_epi8(15), sixteen = _mm_set1_epi8(16);
    for (; i + 16 <= n; i += 16) {
        const int32_t base = idx[i];
        if (idx[i + 15] - base >= 32 || base + 32 > limit) {
            // A block too near `limit` for 32 bytes can still pass here, since a shifted load
            // needs only 16.
            if (!GatherShifted16(src, limit, idx + i, dst + i)) GatherScalar(src, idx + i, dst + i, 16);
            continue;
        }
        const __m128i off = BlockOffsets(idx + i, base);
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + base));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + base + 16));
        // Offsets 16 ... 31 index the second load, 0 ... 15 the first; a set
        // top bit zeroes a lane of a shuffle.
        const __m128i inSecond = _mm_cmpgt_epi8(off, fifteen);
        // Offset 20 becomes 0xFF here and gives 0, while 20 - 16 = 4 picks byte 4 of the second
        // load. Offset 5 picks byte 5 here, and 5 - 16 is negative, so the other shuffle gives 0.
        // The OR then joins the halves.
        const __m128i r0 = _mm_shuffle_epi8(first, _mm_or_si128(off, inSecond));
        const __m128i r1 = _mm_shuffle_epi8(second, _mm_sub_epi8(off, sixteen));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_or_si128(r0, r1));
    }
    GatherScalar(src, idx + i, dst + i, n - i);
}

__attribute__((target("avx2"))) void GatherManyAvx2(const uint8_t *const *srcs, int count, ptrdiff_t limit,
                                                    const int32_t *idx, uint8_t *const *dsts, int32_t n) {
    int32_t i = 0;
    const __m128i fifteen = _mm_set1_epi8(15), sixteen = _mm_set1_epi8(16);
    for (; i + 16 <= n; i += 16) {
        const int32_t base = idx[i];
        if (idx[i + 15] - base >= 32 || base + 32 > limit) {
            for (int k = 0; k < count; ++k)
                if (!GatherShifted16(srcs[k], limit, idx + i, dsts[k] + i))
                    GatherScalar(srcs[k], idx + i, dsts[k] + i, 16);
            continue;
        }
        const __m128i off = BlockOffsets(idx + i, base);
        // Both shuffle controls depend on the map alone, so they are built before the loop over
        // rows, and each row costs two loads, two shuffles and a store.
        const __m128i inFirst = _mm_or_si128(off, _mm_cmpgt_epi8(off, fifteen));
        const __m128i inSecond = _mm_sub_epi8(off, sixteen);
        for (int k = 0; k < count; ++k) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(srcs[k] + base));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(srcs[k] + base + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dsts[k] + i),
                             _mm_or_si128(_mm_shuffle_epi8(first, inFirst), _mm_shuffle_epi8(second, inSecond)));
        }
    }
    for (int k = 0; k < count; ++k) GatherScalar(srcs[k], idx + i, dsts[k] + i, n - i);
}
#endif

}  // namespace

void GatherBytesMany(Isa isa, const uint8_t *const *srcs, int count, ptrdiff_t limit, const int32_t *idx,
                     uint8_t *const *dsts, int32_t n) {
#if defined(EFX_GATHER_AVX2)
    // Avx512 takes this path too. The CPU is not checked here, so `isa` must be one it runs.
    if (isa != Isa::Sse2) return GatherManyAvx2(srcs, count, limit, idx, dsts, n);
#endif
    for (int k = 0; k < count; ++k) GatherBytes(isa, srcs[k], limit, idx, dsts[k], n);
}

void GatherBytes(Isa isa, const uint8_t *src, ptrdiff_t limit, const int32_t *idx, uint8_t *dst, int32_t n) {
#if defined(EFX_GATHER_AVX2)
    if (isa != Isa::Sse2) return GatherAvx2(src, limit, idx, dst, n);
#endif
    (void)isa;
    GatherSse2(src, limit, idx, dst, n);
}

}  // namespace efx
