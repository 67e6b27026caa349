// Copies of short byte runs without a library call: fixed-size moves that
// the compiler inlines, the last one overlapping the previous inside the run,
// so nothing before or after the run is read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define EFX_STREAM_SSE2 1
#endif

namespace efx {

// n bytes from `src` to `dst` (not overlapping each other).
inline void CopyBytes(const uint8_t *src, uint8_t *dst, size_t n) {
    if (n > 64) {
        std::memcpy(dst, src, n);
    } else if (n >= 16) {
        for (size_t k = 0; k + 16 < n; k += 16) std::memcpy(dst + k, src + k, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(dst, src, 2);
        std::memcpy(dst + n - 2, src + n - 2, 2);
    } else if (n == 1) {
        dst[0] = src[0];
    }
}

// n bytes from `src` to `dst` for a row written left to right: short runs
// in 16-byte blocks whose last one may run up to 15 bytes further, into what
// is written next, when `room` (the bytes that may be read and written from
// the start) allows it; otherwise, and for long runs, exactly.
inline void CopyBytesIntoNext(const uint8_t *src, uint8_t *dst, size_t n, size_t room) {
    if (n > 64 || ((n + 15) & ~size_t(15)) > room) {
        CopyBytes(src, dst, n);
        return;
    }
    for (size_t k = 0; k < n; k += 16) std::memcpy(dst + k, src + k, 16);
}

// Bytes [j0, j1) of a row by CopyBytesIntoNext, `end` being the row's last
// drawn byte + 1.
struct BlockCopyIntoNext {
    void operator()(const uint8_t *src, uint8_t *dst, int32_t j0, int32_t j1, int32_t end) const {
        if (j1 <= j0) return;
        CopyBytesIntoNext(src + j0, dst + j0, size_t(j1 - j0), size_t(end - j0));
    }
};

// Asks for the source line at p + ahead (ahead 0: none) to be brought into
// the caches. A prefetch is a hint: it never faults and nothing is read from
// it, so an address past the plane's last row is harmless.
inline void PrefetchAhead(const uint8_t *p, ptrdiff_t ahead) {
#if defined(EFX_STREAM_SSE2)
    if (ahead != 0) _mm_prefetch(reinterpret_cast<const char *>(p) + ahead, _MM_HINT_T0);
#else
    (void)p, (void)ahead;
#endif
}

// n bytes from `src` to `dst` with the aligned 16-byte blocks of `dst`
// stored past the caches (non-temporal), the unaligned ends as CopyBytes
// does; short runs are plain copies. Each 64-byte line of `dst` prefetches
// its source `ahead` bytes on (PrefetchAhead). A call that streams ends with
// StreamFence().
inline void StreamBytes(const uint8_t *src, uint8_t *dst, size_t n, ptrdiff_t ahead) {
#if defined(EFX_STREAM_SSE2)
    if (n < 64) return CopyBytes(src, dst, n);
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    CopyBytes(src, dst, head);
    size_t k = head;
    for (; k + 16 <= n; k += 16) {
        if ((reinterpret_cast<uintptr_t>(dst + k) & 63) == 0) PrefetchAhead(src + k, ahead);
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k)));
    }
    CopyBytes(src + k, dst + k, n - k);
#else
    (void)ahead;
    CopyBytes(src, dst, n);
#endif
}

// Orders the streamed stores before anything the caller does next.
inline void StreamFence() {
#if defined(EFX_STREAM_SSE2)
    _mm_sfence();
#endif
}

}  // namespace efx
