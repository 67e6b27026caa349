// Copies of short byte runs without a library call: fixed-size moves that
// the compiler inlines, the last one overlapping the previous inside the run,
// so nothing before or after the run is read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace efx
