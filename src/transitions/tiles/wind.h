// "wind" with its random source as a parameter, so that a caller can inject
// the values of the streaks.
#pragma once

#include <cstdint>

#include "erasefx/erasefx.h"

namespace efx {

// Writes the random values of streaks first ... first + count - 1 into
// values[0 .. count). values arrives zeroed: a value left alone counts as 0.
using WindSource = void (*)(uint32_t *values, int32_t first, int32_t count, const void *context);

// The whole transition: shaping with write-back, then one push per two-row
// streak, the streaks' values asked from `source` in order from the top.
void WindDraw(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
              WindSource source, const void *context);

// wind with the value of streak m taken from values[m] (one per two-row
// streak, (height + 1)/2 of them).
void WindWithValues(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                    const uint32_t *values);

}  // namespace efx
