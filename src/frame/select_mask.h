// Per-byte selection between two rows by a mask painted from runs: a row
// segment where the picture changes every few bytes is written with one
// select pass instead of many short copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define EFX_SELECT_MASK_SSE2 1
#endif

namespace efx {

// mask[p0 ... p1 - 1] = v for a run painted left to right among others: it
// stores whole 16-byte blocks and always at least 64 bytes, so up to 63 bytes
// past p1 are overwritten too, for the next run (or the buffer's slack) to
// take back.
inline void PaintRun(uint8_t *mask, size_t p0, size_t p1, uint8_t v) {
#if defined(EFX_SELECT_MASK_SSE2)
    const __m128i b = _mm_set1_epi8(char(v));
    __m128i *m = reinterpret_cast<__m128i *>(mask + p0);
    _mm_storeu_si128(m, b);
    _mm_storeu_si128(m + 1, b);
    _mm_storeu_si128(m + 2, b);
    _mm_storeu_si128(m + 3, b);
    for (size_t q = p0 + 64; q < p1; q += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(mask + q), b);
#else
    for (size_t q = p0; q < p0 + 64 || q < p1; ++q) mask[q] = v;
#endif
}

// half[c] = mask[2c] for c < (n + 1)/2 rounded up to 16: the mask of the even
// columns, as chroma follows them. `mask` must hold n rounded up to 32 bytes.
inline void EvenMask(const uint8_t *mask, uint8_t *half, size_t n) {
    const size_t h = (n + 1) / 2;
#if defined(EFX_SELECT_MASK_SSE2)
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (size_t c = 0; c < h; c += 16) {
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + 2 * c));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + 2 * c + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(half + c),
                         _mm_packus_epi16(_mm_and_si128(m0, low), _mm_and_si128(m1, low)));
    }
#else
    for (size_t c = 0; c < ((h + 15) & ~size_t(15)); ++c) half[c] = mask[2 * c];
#endif
}

// dst[k] = mask[k] ? a[k] : b[k] for k < n, n >= 16; the last block overlaps
// the one before it, so nothing past n is read or written.
inline void SelectBytes(const uint8_t *a, const uint8_t *b, const uint8_t *mask, uint8_t *dst, size_t n) {
#if defined(EFX_SELECT_MASK_SSE2)
    auto block = [&](size_t k) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + k));
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                         _mm_or_si128(_mm_and_si128(m, va), _mm_andnot_si128(m, vb)));
    };
    size_t k = 0;
    for (; k + 16 <= n; k += 16) block(k);
    if (k < n) block(n - 16);
#else
    for (size_t k = 0; k < n; ++k) dst[k] = uint8_t((a[k] & mask[k]) | (b[k] & ~mask[k]));
#endif
}

// SelectBytes with the whole 64-byte lines of `dst` stored past the caches
// (non-temporal), n >= 16; the bytes before the first and after the last
// whole line are plain stores (a plain block at either end may reach into
// its neighbouring streamed line). A call that streams ends with
// _mm_sfence() (StreamFence in short_copy.h).
inline void SelectLines(const uint8_t *a, const uint8_t *b, const uint8_t *mask, uint8_t *dst, size_t n) {
#if defined(EFX_SELECT_MASK_SSE2)
    const size_t head = (64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63;
    if (head + 64 > n) return SelectBytes(a, b, mask, dst, n);
    if (head > 0) SelectBytes(a, b, mask, dst, head < 16 ? 16 : head);
    size_t k = head;
    for (; k + 64 <= n; k += 64)
        for (size_t q = k; q < k + 64; q += 16) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + q));
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + q));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + q));
            _mm_stream_si128(reinterpret_cast<__m128i *>(dst + q),
                             _mm_or_si128(_mm_and_si128(m, va), _mm_andnot_si128(m, vb)));
        }
    if (k < n) {
        const size_t at = n - k < 16 ? n - 16 : k;
        SelectBytes(a + at, b + at, mask + at, dst + at, n - at);
    }
#else
    SelectBytes(a, b, mask, dst, n);
#endif
}

// SelectBytes on the instruction-set path `isa` (32-byte blocks from AVX2 on).
void SelectBytes(Isa isa, const uint8_t *a, const uint8_t *b, const uint8_t *mask, uint8_t *dst, size_t n);

}  // namespace efx
