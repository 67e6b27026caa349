// A row of spans, each from its own picture at the same bytes, copied in one
// call: from AVX2 on each span is whole 32-byte blocks (64 on AVX-512), the
// last moved left onto the one before it, so a span costs no size dispatch
// and no library call.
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

// The pieces by the wide blocks of AVX2 or AVX-512 (`isa` above SSE2).
void CopySitePiecesWide(Isa isa, const SitePiece *pieces, int count, const Planes &out, const SiteRow &r);

// CopySiteColumns (exactly: nothing outside the spans is read or written) of
// each of `count` pieces in turn into row r of `out`, on the path `isa`; the
// SSE2 path stays inline in the caller, as the row's copies were.
inline void CopySitePieces(Isa isa, const SitePiece *pieces, int count, const Planes &out, const SiteRow &r) {
    if (isa != Isa::Sse2) return CopySitePiecesWide(isa, pieces, count, out, r);
    for (int k = 0; k < count; ++k) CopySiteColumns(*pieces[k].src, out, r, pieces[k].j0, pieces[k].j1);
}

// A row's pieces as they are added left to right, a piece that continues the
// one before it from the same picture joined to it.
template <int N>
struct SitePieceList {
    SitePiece at[N];
    int count = 0;
    void Add(const Planes &src, int32_t j0, int32_t j1) {
        if (j1 <= j0) return;
        if (count > 0 && at[count - 1].src == &src && at[count - 1].j1 == j0)
            at[count - 1].j1 = j1;
        else
            at[count++] = {&src, j0, j1};
    }
};

// Calls draw(write), write(pieces, count, site) putting a row's pieces into
// `out`: from AVX2 on, in the caches, in one call by wide blocks; otherwise
// piece by piece with the row copy the frame size asks for (past the
// last-level cache, whole lines streamed).
template <typename Draw>
inline void WithPieceWriter(Isa isa, const Geometry &g, const Planes &out, Draw &&draw) {
    if (!StreamsRows(g) && isa != Isa::Sse2)
        return draw([&](const SitePiece *p, int n, const SiteRow &site) { CopySitePiecesWide(isa, p, n, out, site); });
    WithLineCopy(g, [&](auto copy) {
        draw([&](const SitePiece *p, int n, const SiteRow &site) {
            for (int k = 0; k < n; ++k) CopySiteColumns(*p[k].src, out, site, p[k].j0, p[k].j1, copy);
        });
    });
}

}  // namespace efx
