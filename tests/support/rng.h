// The tests' one random generator (SplitMix64): the same numbers on every
// platform, so the native and the 32-bit Windows renders see the same frames.
#pragma once

#include <cstdint>

namespace efx::test {

// Deterministic generator, identical on every platform.
struct SplitMix {
    uint64_t state;
    explicit SplitMix(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
};

}  // namespace efx::test
