// Byte gathers along a row by a column map: dst[i] = src[idx[i]].
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

namespace efx {

// dst[i] = src[idx[i]] for i < n, where every idx[i] lies in [0, limit) and
// the whole of src[0 ... limit - 1] may be read (a row of a plane up to its
// pitch). Blocks of 16 whose map is one shift, or two shifts one apart, are
// moved as whole blocks on every path; the AVX2 path shuffles any block whose
// columns lie within 32 bytes.
void GatherBytes(Isa isa, const uint8_t *src, ptrdiff_t limit, const int32_t *idx, uint8_t *dst, int32_t n);

// The same gather by one map from `count` (1 ... 4) rows at once, dsts[k][i]
// = srcs[k][idx[i]], each row readable up to `limit`: the map's offsets are
// worked out once per block for all of them.
void GatherBytesMany(Isa isa, const uint8_t *const *srcs, int count, ptrdiff_t limit, const int32_t *idx,
                     uint8_t *const *dsts, int32_t n);

}  // namespace efx
