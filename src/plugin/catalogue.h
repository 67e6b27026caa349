// The catalogue: the rows of the one list in their fixed order, the one table
// that the entry points, tests, benchmarks and tools read.
#pragma once

#include "erasefx/erasefx.h"
#include "transition_list.h"

namespace efx {

inline constexpr int32_t kTransCount = kTransitionCount;
inline constexpr char kTransType[] = "erase type";

extern const TransInfo kCatalogue[kTransCount];

}  // namespace efx
