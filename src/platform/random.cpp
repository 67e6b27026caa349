#include "platform/random.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <cerrno>
#include <sys/random.h>
#endif

namespace efx {

#if defined(_WIN32)

void SystemRandom(uint32_t *values, size_t count) {
    if (count == 0) return;
    // The system-preferred generator needs no algorithm handle; a failed call
    // leaves its part of the values at 0.
    constexpr size_t kChunk = size_t(1) << 20;
    for (size_t at = 0; at < count; at += kChunk) {
        const size_t n = count - at < kChunk ? count - at : kChunk;
        const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(values + at),
                                                static_cast<ULONG>(n * sizeof *values),
                                                BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) std::memset(values + at, 0, n * sizeof *values);
    }
}

#elif defined(__EMSCRIPTEN__)

// The browser's crypto.getRandomValues, called directly: the runtime's
// getentropy asks it for one byte a call, which made wind 30 times slower.
// It takes at most 65536 bytes a call; 1 for success, 0 if it threw.
EM_JS(int, BrowserRandom, (uint8_t *bytes, size_t count), {
    try {
        for (let at = 0; at < count; at += 65536)
            crypto.getRandomValues(HEAPU8.subarray(bytes + at, bytes + Math.min(count, at + 65536)));
        return 1;
    } catch (e) {
        return 0;
    }
});

void SystemRandom(uint32_t *values, size_t count) {
    if (count == 0) return;
    // A failed request leaves all the values at 0.
    if (!BrowserRandom(reinterpret_cast<uint8_t *>(values), count * sizeof *values))
        std::memset(values, 0, count * sizeof *values);
}

#else

void SystemRandom(uint32_t *values, size_t count) {
    if (count == 0) return;
    std::memset(values, 0, count * sizeof *values);
    auto *bytes = reinterpret_cast<unsigned char *>(values);
    size_t want = count * sizeof *values, got = 0;
    // getrandom may return fewer bytes when a signal arrives; any other
    // failure leaves the rest of the values at 0.
    while (got < want) {
        const ssize_t n = getrandom(bytes + got, want - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // A partly delivered value is not a uniform one: zero it too.
    const size_t whole = got / sizeof *values;
    if (whole < count) std::memset(values + whole, 0, (count - whole) * sizeof *values);
}

#endif

}  // namespace efx
