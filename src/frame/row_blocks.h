// Block copies of row ranges and plane-bounded span copies, for the
// row-moving transitions.
//
// Argument order: source, destination, then the block's row bytes and rows.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/planes.h"

namespace efx {

// Rows [srcRow, srcRow + rows) of a plane copied onto rows [dstRow, ...) in
// one block of whole pitch-wide rows; nothing for a pitch of 0 or less.
inline void CopyPlaneRows(const uint8_t *src, int32_t srcRow, uint8_t *dst, int32_t dstRow, int32_t pitch,
                          int32_t rows) {
    if (pitch <= 0 || rows <= 0) return;
    std::memcpy(dst + At(dstRow, pitch, 0), src + At(srcRow, pitch, 0),
                static_cast<size_t>(pitch) * static_cast<size_t>(rows));
}

// The same for both chroma planes of a 4:2:0 frame, both with uPitch.
inline void CopyChromaPlaneRows(const Planes &src, int32_t srcRow, const Planes &dst, int32_t dstRow,
                                const Geometry &g, int32_t rows) {
    CopyPlaneRows(src.u, srcRow, dst.u, dstRow, g.uPitch, rows);
    CopyPlaneRows(src.v, srcRow, dst.v, dstRow, g.uPitch, rows);
}

// Bytes of a plane of `rows` rows at `pitch`; every access must lie in
// [0, end). None for a pitch of 0 or less or no rows.
inline int64_t PlaneEnd(int32_t rows, int32_t pitch) {
    return rows > 0 && pitch > 0 ? static_cast<int64_t>(rows) * pitch : 0;
}

// Bytes [at, at + n) of `src` copied to the same bytes of `dst`, clipped to
// the plane's [0, end).
inline void CopySpanWithin(const uint8_t *src, uint8_t *dst, int64_t at, int64_t n, int64_t end) {
    const int64_t lo = at < 0 ? 0 : at;
    const int64_t hi = at + n > end ? end : at + n;
    if (hi > lo) std::memcpy(dst + lo, src + lo, static_cast<size_t>(hi - lo));
}

}  // namespace efx
