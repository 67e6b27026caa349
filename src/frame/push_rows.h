// Rows pushed right over another picture: row r of the output is `to`'s
// bytes [0, d) followed by `from`'s bytes [0, len - d), d being the row's
// push. A row is written as the 64-byte blocks of the output it covers,
// each read from the one picture it starts in, with no branch on d (a push
// that changes from row to row at random defeats any predictor), and the
// `to` bytes of the block holding d written again after (on SSE2 only rows
// up to 1024 bytes, longer ones as two library copies). Streamed rows are
// two runs on every path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

namespace efx {

// Rows 0 ... rows - 1 of `len` bytes, those of `from` and `to` srcPitch
// apart, those of `out` outPitch apart; row r is pushed by
// pushes[r / rowsPerPush] (0 <= push <= len, rowsPerPush 1 or 2; both
// pitches at least len). A row may read up to 63 bytes before its own, in
// the row above (never before the first row). With
// `stream` the whole 64-byte lines of the output are stored past the caches
// and the partial ones plainly, each line's source prefetched two rows on;
// the caller then ends with StreamFence().
void PushRowsRight(Isa isa, const uint8_t *from, const uint8_t *to, ptrdiff_t srcPitch, uint8_t *out,
                   ptrdiff_t outPitch, int32_t len, int32_t rows, const int32_t *pushes, int32_t rowsPerPush,
                   bool stream);

}  // namespace efx
