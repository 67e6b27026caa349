// The catalogue: sixteen rows in their fixed order, the one table that the
// entry points, tests, benchmarks and tools read.
#pragma once

#include "erasefx/erasefx.h"

namespace efx {

inline constexpr int32_t kTransCount = 16;
inline constexpr char kTransType[] = "erase type";

extern const TransInfo kCatalogue[kTransCount];

}  // namespace efx
