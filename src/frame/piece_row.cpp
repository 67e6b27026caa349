#include "frame/piece_row.h"

#include "frame/short_copy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_PIECES_AVX 1
#define EFX_PIECES_TARGET512 __attribute__((target("avx512f,avx512bw,avx2,bmi2"), flatten))
#endif

namespace efx {
namespace {

#if defined(EFX_PIECES_AVX)
// n bytes in 32-byte blocks, the last one moved left onto the one before it;
// the last block is loaded first, before any store to the bytes it shares.
// Below 32 bytes the short copy.
EFX_AVX2_FUNCTION inline void CopyWide32(const uint8_t *src, uint8_t *dst, size_t n) {
    if (n < 32) return CopyBytes(src, dst, n);
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + n - 32));
    for (size_t k = 0; k + 32 < n; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + n - 32), last);
}

// The same in 64-byte blocks; below 64 bytes CopyWide32 (a masked store
// for the tail was measured slower).
EFX_PIECES_TARGET512 inline void CopyWide64(const uint8_t *src, uint8_t *dst, size_t n) {
    if (n < 64) return CopyWide32(src, dst, n);
    const __m512i last = _mm512_loadu_si512(src + n - 64);
    for (size_t k = 0; k + 64 < n; k += 64) _mm512_storeu_si512(dst + k, _mm512_loadu_si512(src + k));
    _mm512_storeu_si512(dst + n - 64, last);
}

// Every piece's luma span and on an even row its chroma spans, by `copy`.
template <typename Copy>
inline void CopyPieces(const SitePiece *pieces, int count, const Planes &out, const SiteRow &r, Copy copy) {
    for (int k = 0; k < count; ++k) {
        const SitePiece &p = pieces[k];
        if (p.j1 <= p.j0) continue;
        copy(p.src->y + r.y + p.j0, out.y + r.y + p.j0, size_t(p.j1 - p.j0));
        if (!r.chroma) continue;
        const int32_t c0 = (p.j0 + 1) / 2, c1 = (p.j1 + 1) / 2;
        if (c1 <= c0) continue;
        copy(p.src->u + r.c + c0, out.u + r.c + c0, size_t(c1 - c0));
        copy(p.src->v + r.c + c0, out.v + r.c + c0, size_t(c1 - c0));
    }
}

EFX_AVX2_FUNCTION void PiecesAvx2(const SitePiece *pieces, int count, const Planes &out, const SiteRow &r) {
    CopyPieces(pieces, count, out, r, [](const uint8_t *s, uint8_t *d, size_t n) { CopyWide32(s, d, n); });
}

EFX_PIECES_TARGET512 void PiecesAvx512(const SitePiece *pieces, int count, const Planes &out, const SiteRow &r) {
    CopyPieces(pieces, count, out, r, [](const uint8_t *s, uint8_t *d, size_t n) { CopyWide64(s, d, n); });
}
#endif

}  // namespace

void CopySitePiecesWide(Isa isa, const SitePiece *pieces, int count, const Planes &out, const SiteRow &r) {
#if defined(EFX_PIECES_AVX)
    if (isa == Isa::Avx512) return PiecesAvx512(pieces, count, out, r);
    if (isa == Isa::Avx2) return PiecesAvx2(pieces, count, out, r);
#endif
    (void)isa;
    for (int k = 0; k < count; ++k) CopySiteColumns(*pieces[k].src, out, r, pieces[k].j0, pieces[k].j1);
}

}  // namespace efx
