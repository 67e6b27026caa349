// The operating system's cryptographically strong random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace efx {

// Fills values[0 .. count) with uniformly distributed 32-bit values from the
// system's strong generator. Any value the system fails to deliver is 0.
// Safe on any thread; keeps no state.
void SystemRandom(uint32_t *values, size_t count);

}  // namespace efx
