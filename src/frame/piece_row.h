// A row of spans, each from its own picture at the same bytes, copied in one
// call: from AVX-512 on each span is whole 64-byte blocks and one masked
// block at its end, so a span costs no size dispatch and no library call.
#pragma once

#include <cstdint>

#include "frame/isa.h"
#include "frame/planes.h"

namespace efx {

// Luma columns [j0, j1) of a row from `src`.
struct SitePiece {
    const Planes *src;
    int32_t j0, j1;
};

// CopySiteColumns (exactly: nothing outside the spans is read or written) of
// each of `count` pieces into row r of `out`, on the path `isa`.
void CopySitePieces(Isa isa, const SitePiece *pieces, int count, const Planes &out, const SiteRow &r);

}  // namespace efx
