#include "frame/push_rows.h"

#include <algorithm>

#include "frame/planes.h"
#include "frame/short_copy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_PUSH_ROWS_AVX2 1
#endif

namespace efx {
namespace {

// Hides a mask from the optimizer, which would otherwise split a loop at the
// place the mask changes and so bring back the branch it replaces.
inline void OpaqueMask(uintptr_t &m) {
#if defined(__GNUC__)
    __asm__("" : "+r"(m));
#endif
}

// Where the blocks of one row pushed by d are read: a block of `size` bytes
// at j from `to` while it lies below d, else from `from` shifted by d, chosen
// by a mask rather than a branch (where a row's blocks change picture no
// predictor learns). No block starts more than size - 1 bytes before its
// row, so that a read reaches at most that far into the row above.
struct RowBlocks {
    RowBlocks(const uint8_t *from, const uint8_t *to, ptrdiff_t d, ptrdiff_t size)
        : fromAt(reinterpret_cast<uintptr_t>(from) - uintptr_t(d)),
          toOff(reinterpret_cast<uintptr_t>(to) - fromAt),
          lastTo(d - size) {}
    const uint8_t *At(ptrdiff_t j) const {
        uintptr_t m = uintptr_t(0) - uintptr_t(j <= lastTo);
        OpaqueMask(m);
        return reinterpret_cast<const uint8_t *>(fromAt + (toOff & m) + uintptr_t(j));
    }
    uintptr_t fromAt, toOff;
    ptrdiff_t lastTo;  // blocks starting at or below it are all `to`
};

// The rows in order, each as its two runs, by `run(src, dst, n)`.
template <typename Run>
inline void EachRun(const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out, ptrdiff_t outPitch,
                    int32_t len, int32_t rows, const int32_t *pushes, int32_t rowsPerPush, Run run) {
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t d = pushes[rowsPerPush == 2 ? r >> 1 : r];
        const ptrdiff_t s = r * srcPitch, o = r * outPitch;
        run(to + s, out + o, size_t(d));
        run(from + s, out + o + d, size_t(len - d));
    }
}

#if defined(EFX_STREAM_SSE2)
// 64 bytes from src to dst in four 16-byte moves, the stores aligned or not.
template <bool kAligned>
inline void Copy64Sse2(const uint8_t *src, uint8_t *dst) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * k));
    for (int k = 0; k < 4; ++k) {
        if (kAligned) {
            _mm_store_si128(reinterpret_cast<__m128i *>(dst + 16 * k), v[k]);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16 * k), v[k]);
        }
    }
}

// A row of len >= 64 bytes that has a row above it, with no branch on d:
// 64-byte blocks (the first and last unaligned, the ones between aligned to
// out's lines), each from the one picture it starts in, then the `to` bytes
// of the block that holds d written again over it.
inline void PushRowSse2(const uint8_t *from, const uint8_t *to, uint8_t *out, ptrdiff_t len, ptrdiff_t d) {
    const RowBlocks src(from, to, d, 64);
    Copy64Sse2<false>(src.At(0), out);
    ptrdiff_t j = 64 - ptrdiff_t(reinterpret_cast<uintptr_t>(out) & 63);
    for (; j + 64 <= len; j += 64) Copy64Sse2<true>(src.At(j), out + j);
    if (j < len) Copy64Sse2<false>(src.At(len - 64), out + len - 64);
    if (d >= 64) {
        Copy64Sse2<false>(to + d - 64, out + d - 64);
    } else {
        CopyBytes(to, out, size_t(d) & 63);  // 0 <= d < 64
    }
}

// Rows above it are long enough for the library's wider copies to pay for
// the two calls a row.
constexpr int32_t kLongestSse2Row = 1024;

// The first row, rows below 64 bytes and rows above kLongestSse2Row as two
// runs each, the others by PushRowSse2.
void PushSse2(const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out, ptrdiff_t outPitch,
              int32_t len, int32_t rows, const int32_t *pushes, int32_t rowsPerPush) {
    const int32_t runRows = len < 64 || len > kLongestSse2Row ? rows : 1;
    EachRun(from, to, srcPitch, out, outPitch, len, runRows, pushes, rowsPerPush, CopyBytes);
    for (int32_t r = runRows; r < rows; ++r)
        PushRowSse2(from + r * srcPitch, to + r * srcPitch, out + r * outPitch, len,
                    pushes[rowsPerPush == 2 ? r >> 1 : r]);
}
#endif

#if defined(EFX_PUSH_ROWS_AVX2)
#define EFX_PUSH_ROWS_TARGET512 __attribute__((target("avx512f,avx512bw,avx2,bmi2")))

EFX_AVX2_FUNCTION inline __m256i Load32(const uint8_t *src) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
}

// 64 bytes from src to dst in two 32-byte moves, the stores aligned or not.
template <bool kAligned>
EFX_AVX2_FUNCTION inline void Copy64(const uint8_t *src, uint8_t *dst) {
    const __m256i a = Load32(src), b = Load32(src + 32);
    if (kAligned) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(dst), a);
        _mm256_store_si256(reinterpret_cast<__m256i *>(dst + 32), b);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), b);
    }
}

// A row of len >= 64 bytes that has a row above it, with no branch on d:
// 64-byte blocks (the first and last unaligned, the ones between aligned to
// out's lines), each from the one picture it starts in, then the `to` bytes
// of the block that holds d written again over it.
EFX_AVX2_FUNCTION inline void PushRowAvx2(const uint8_t *from, const uint8_t *to, uint8_t *out, ptrdiff_t len,
                                          ptrdiff_t d) {
    const RowBlocks src(from, to, d, 64);
    Copy64<false>(src.At(0), out);
    ptrdiff_t j = 64 - ptrdiff_t(reinterpret_cast<uintptr_t>(out) & 63);
    for (; j + 64 <= len; j += 64) Copy64<true>(src.At(j), out + j);
    if (j < len) Copy64<false>(src.At(len - 64), out + len - 64);
    if (d >= 64) {
        Copy64<false>(to + d - 64, out + d - 64);
    } else {
        CopyBytes(to, out, size_t(d) & 63);  // 0 <= d < 64
    }
}

// The first row and rows below 64 bytes as two runs each, the others by
// PushRowAvx2.
EFX_AVX2_FUNCTION void PushAvx2(const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out,
                                ptrdiff_t outPitch, int32_t len, int32_t rows, const int32_t *pushes,
                                int32_t rowsPerPush) {
    const int32_t runRows = len < 64 ? rows : 1;
    EachRun(from, to, srcPitch, out, outPitch, len, runRows, pushes, rowsPerPush, CopyBytes);
    for (int32_t r = runRows; r < rows; ++r)
        PushRowAvx2(from + r * srcPitch, to + r * srcPitch, out + r * outPitch, len,
                    pushes[rowsPerPush == 2 ? r >> 1 : r]);
}

// A row of len >= 64 bytes that has a row above it, with no branch on d:
// the 64-byte lines of out it covers, each from the one picture its block
// starts in (the partial lines at either end by masked stores), then the
// `to` bytes of the block holding d written again by one masked store.
EFX_PUSH_ROWS_TARGET512 inline void PushRowAvx512(const uint8_t *from, const uint8_t *to, uint8_t *out,
                                                  ptrdiff_t len, ptrdiff_t d) {
    const RowBlocks src(from, to, d, 64);
    _mm512_storeu_si512(out, _mm512_loadu_si512(src.At(0)));
    ptrdiff_t j = 64 - ptrdiff_t(reinterpret_cast<uintptr_t>(out) & 63);
    for (; j + 64 <= len; j += 64) _mm512_store_si512(out + j, _mm512_loadu_si512(src.At(j)));
    if (j < len) _mm512_storeu_si512(out + len - 64, _mm512_loadu_si512(src.At(len - 64)));
    const ptrdiff_t p = std::max<ptrdiff_t>(d - 64, 0);
    const __mmask64 m = __mmask64(_bzhi_u64(~uint64_t(0), unsigned(d - p)));
    _mm512_mask_storeu_epi8(out + p, m, _mm512_maskz_loadu_epi8(m, to + p));
}

// The first row and rows below 64 bytes as two runs each, the others by
// PushRowAvx512.
__attribute__((target("avx512f,avx512bw,avx2,bmi2"), flatten)) void PushAvx512(
    const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out, ptrdiff_t outPitch, int32_t len,
    int32_t rows, const int32_t *pushes, int32_t rowsPerPush) {
    const int32_t runRows = len < 64 ? rows : 1;
    EachRun(from, to, srcPitch, out, outPitch, len, runRows, pushes, rowsPerPush, CopyBytes);
    for (int32_t r = runRows; r < rows; ++r)
        PushRowAvx512(from + r * srcPitch, to + r * srcPitch, out + r * outPitch, len,
                      pushes[rowsPerPush == 2 ? r >> 1 : r]);
}
#endif

}  // namespace

void PushRowsRight(Isa isa, const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out,
                   ptrdiff_t outPitch, int32_t len, int32_t rows, const int32_t *pushes, int32_t rowsPerPush,
                   bool stream) {
    if (len <= 0 || rows <= 0) return;
    // Streamed rows as two runs each, every line of a run past the caches
    // but its partial ones, its source prefetched two rows on.
    if (stream)
        return EachRun(from, to, srcPitch, out, outPitch, len, rows, pushes, rowsPerPush,
                       [ahead = 2 * srcPitch](const uint8_t *src, uint8_t *dst, size_t n) {
                           StreamWholeLines(src, dst, n, ahead);
                       });
    static_cast<void>(isa);
#if defined(EFX_PUSH_ROWS_AVX2)
    if (isa == Isa::Avx512) return PushAvx512(from, to, srcPitch, out, outPitch, len, rows, pushes, rowsPerPush);
    if (isa == Isa::Avx2) return PushAvx2(from, to, srcPitch, out, outPitch, len, rows, pushes, rowsPerPush);
#endif
#if defined(EFX_STREAM_SSE2)
    PushSse2(from, to, srcPitch, out, outPitch, len, rows, pushes, rowsPerPush);
#else
    EachRun(from, to, srcPitch, out, outPitch, len, rows, pushes, rowsPerPush, CopyBytes);
#endif
}

}  // namespace efx
