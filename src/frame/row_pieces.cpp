#include "frame/row_pieces.h"

#include <cstring>

#include "frame/short_copy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_ROW_PIECES_AVX 1
#endif

namespace efx {
namespace {

// A 16-byte move, unaligned on both sides.
inline void Move16(const uint8_t *src, uint8_t *dst) { std::memcpy(dst, src, 16); }

// n >= 16 bytes in 16-byte blocks, the last one ending at n.
inline void Blocks16(const uint8_t *src, uint8_t *dst, size_t n) {
    for (size_t k = 0; k + 16 < n; k += 16) Move16(src + k, dst + k);
    Move16(src + n - 16, dst + n - 16);
}

// One piece: at least 16 bytes exactly (past 128 bytes by the library copy,
// faster there than 16-byte blocks); a shorter one as one block running on
// when both the read and the write stay before their limits.
inline void PieceSse2(const uint8_t *src, uint8_t *dst, size_t n, const uint8_t *srcLimit,
                      const uint8_t *dstLimit) {
    if (n > 128) {
        std::memcpy(dst, src, n);
        return;
    }
    if (n >= 16) return Blocks16(src, dst, n);
    if (src + 16 <= srcLimit && dst + 16 <= dstLimit) return Move16(src, dst);
    CopyBytes(src, dst, n);
}

template <typename Piece>
inline void WriteWith(const RowSources &s, const RowPiece *pieces, int count, uint8_t *row, int32_t width,
                      Piece piece) {
    uint8_t *const end = row + width;
    uint8_t *dst = row;
    for (int k = 0; k < count; ++k) {
        const RowPiece &p = pieces[k];
        piece(s.base[p.which] + p.src, dst, size_t(p.n), s.limit[p.which], end);
        dst += p.n;
    }
}

// The rows of WriteRowPiecesDown, one after the other.
template <typename Piece>
inline void WriteDownWith(const RowSources &s, const int64_t step[2], const RowPiece *pieces, int count,
                          uint8_t *row, int64_t pitch, int32_t width, int64_t rows, Piece piece) {
    RowSources at = s;
    for (int64_t r = 0; r < rows; ++r) {
        WriteWith(at, pieces, count, row + r * pitch, width, piece);
        at.base[0] += step[0];
        at.base[1] += step[1];
    }
}

#if defined(EFX_ROW_PIECES_AVX)
// 32-byte blocks, the last one ending at n; below 32 bytes as on SSE2.
__attribute__((target("avx2"))) inline void PieceAvx2(const uint8_t *src, uint8_t *dst, size_t n,
                                                      const uint8_t *srcLimit, const uint8_t *dstLimit) {
    if (n < 32) return PieceSse2(src, dst, n, srcLimit, dstLimit);
    for (size_t k = 0; k + 32 < n; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + n - 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + n - 32)));
}

// Also the AVX-512 path's: masked 64-byte ends were slower here than these.
EFX_AVX2_FUNCTION void WriteAvx2(const RowSources &s, const RowPiece *pieces, int count, uint8_t *row,
                                 int32_t width) {
    WriteWith(s, pieces, count, row, width, PieceAvx2);
}

EFX_AVX2_FUNCTION void WriteDownAvx2(const RowSources &s, const int64_t step[2], const RowPiece *pieces, int count,
                                     uint8_t *row, int64_t pitch, int32_t width, int64_t rows) {
    WriteDownWith(s, step, pieces, count, row, pitch, width, rows, PieceAvx2);
}

#endif

}  // namespace

void WriteRowPieces(Isa isa, const RowSources &sources, const RowPiece *pieces, int count, uint8_t *row,
                    int32_t width) {
#if defined(EFX_ROW_PIECES_AVX)
    if (isa != Isa::Sse2) return WriteAvx2(sources, pieces, count, row, width);
#endif
    (void)isa;
    WriteWith(sources, pieces, count, row, width, PieceSse2);
}

void WriteRowPiecesDown(Isa isa, const RowSources &sources, const int64_t step[2], const RowPiece *pieces, int count,
                        uint8_t *row, int64_t pitch, int32_t width, int64_t rows) {
#if defined(EFX_ROW_PIECES_AVX)
    if (isa != Isa::Sse2) return WriteDownAvx2(sources, step, pieces, count, row, pitch, width, rows);
#endif
    (void)isa;
    WriteDownWith(sources, step, pieces, count, row, pitch, width, rows, PieceSse2);
}

}  // namespace efx
