// A row written left to right in pieces, each a run of bytes from one of two
// sources. A short piece may be copied as a whole block that runs on into
// the pieces after it: they are written later and cover those bytes.
#pragma once

#include <cstdint>

#include "frame/isa.h"

namespace efx {

// The row's next n > 0 bytes, from source `which` at offset `src`.
struct RowPiece {
    int64_t src;
    int32_t n;
    int32_t which;
};

// The two sources of a row's pieces, and for each the first byte that may
// not be read.
struct RowSources {
    const uint8_t *base[2];
    const uint8_t *limit[2];
};

// Writes bytes [0, width) of `row` as `count` pieces one after the other, their
// lengths adding up to width; nothing before or after them is written.
void WriteRowPieces(Isa isa, const RowSources &sources, const RowPiece *pieces, int count, uint8_t *row,
                    int32_t width);

// `rows` rows written as WriteRowPieces writes one, with the same pieces: row
// r at row + r x pitch, its pieces' sources moved by r x step[which].
void WriteRowPiecesDown(Isa isa, const RowSources &sources, const int64_t step[2], const RowPiece *pieces, int count,
                        uint8_t *row, int64_t pitch, int32_t width, int64_t rows);

}  // namespace efx
