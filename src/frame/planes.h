// Plane addressing and the block helpers every transition shares: whole-plane
// block copies and fills, and the span copy of the mask rule with its
// chroma-site rule (the per-site form and the whole-row copies of the
// literal reference are in tests/support/literal.h).
//
// Argument order everywhere: source, source pitch, destination, destination
// pitch, width, height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "erasefx/erasefx.h"
#include "frame/short_copy.h"

namespace efx {

// The geometry of a call: always taken from `out`.
struct Geometry {
    int32_t width;
    int32_t height;
    int32_t yPitch;
    int32_t uPitch;
    int32_t vPitch;
};

inline Geometry GeometryOf(const TransFrame &f) {
    return {f.width, f.height, f.yPitch, f.uPitch, f.vPitch};
}

// The three plane pointers of a frame.
struct Planes {
    uint8_t *y;
    uint8_t *u;
    uint8_t *v;
};

inline Planes PlanesOf(const TransFrame &f) { return {f.yPlane, f.uPlane, f.vPlane}; }

// Rows of a 4:2:0 chroma plane, (height + 1)/2; none for an empty frame.
inline int32_t ChromaRows(int32_t height) { return height > 0 ? (height + 1) / 2 : 0; }
// Samples per 4:2:0 chroma row, (width + 1)/2; none for an empty frame.
inline int32_t ChromaCols(int32_t width) { return width > 0 ? (width + 1) / 2 : 0; }

// Byte offset of (row, col) in a plane; computed in 64 bits so that no frame
// size can overflow it.
inline ptrdiff_t At(int32_t row, int32_t pitch, int32_t col) {
    return static_cast<ptrdiff_t>(static_cast<int64_t>(row) * pitch + col);
}

// Copies `width` bytes of each of `height` rows.
inline void CopyRows(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch,
                     int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(dst + r * dstPitch, src + r * srcPitch, static_cast<size_t>(width));
}

// One block of pitch x rows bytes, padding included.
inline void CopyBlock(const uint8_t *src, uint8_t *dst, int32_t pitch, int32_t rows) {
    if (pitch <= 0 || rows <= 0) return;
    std::memcpy(dst, src, static_cast<size_t>(pitch) * static_cast<size_t>(rows));
}

inline void FillBlock(uint8_t *dst, int32_t pitch, int32_t rows, uint8_t value) {
    if (pitch <= 0 || rows <= 0) return;
    std::memset(dst, value, static_cast<size_t>(pitch) * static_cast<size_t>(rows));
}

// Whole-frame copy of a 4:2:0 picture: yPitch x height luma bytes and
// uPitch x (height + 1)/2 bytes of each chroma plane, both with uPitch.
inline void CopyFrame420(const Planes &src, const Planes &dst, const Geometry &g) {
    CopyBlock(src.y, dst.y, g.yPitch, g.height);
    CopyBlock(src.u, dst.u, g.uPitch, ChromaRows(g.height));
    CopyBlock(src.v, dst.v, g.uPitch, ChromaRows(g.height));
}

// A luma row as the span writers address it: its byte offset, and on an even
// row the offset of the chroma row that follows it (both chroma planes with
// uPitch); `width` and `cwidth` are the drawn bytes of the two rows.
struct SiteRow {
    ptrdiff_t y, c;
    bool chroma;
    int32_t width, cwidth;
};

inline SiteRow SiteRowOf(const Geometry &g, int32_t i) {
    return {At(i, g.yPitch, 0), At(i / 2, g.uPitch, 0), (i % 2) == 0, g.width, ChromaCols(g.width)};
}

// Bytes [j0, j1) of one row, exactly: nothing before or after them is written.
struct ExactCopy {
    void operator()(const uint8_t *src, uint8_t *dst, int32_t j0, int32_t j1, int32_t) const {
        CopyBytes(src + j0, dst + j0, size_t(j1 - j0));
    }
};

// How far on a streamed copy prefetches its source: the same columns two
// luma rows down (four rows of a half-pitch chroma plane). Past the caches
// the hardware's prefetcher loses rows split between two pictures.
inline ptrdiff_t StreamAhead(const Geometry &g) { return 2 * ptrdiff_t(g.yPitch); }

// The same with the output's whole 16-byte blocks stored past the caches,
// the source prefetched `ahead` bytes on.
struct StreamCopy {
    ptrdiff_t ahead;
    void operator()(const uint8_t *src, uint8_t *dst, int32_t j0, int32_t j1, int32_t) const {
        StreamBytes(src + j0, dst + j0, size_t(j1 - j0), ahead);
    }
};

// n bytes with the whole 64-byte lines of `dst` stored past the caches and
// the partial lines at either end copied plainly, so that no line takes both
// kinds of store (a line part streamed, part cached is written back twice);
// each streamed line prefetches its source `ahead` bytes on.
inline void StreamWholeLines(const uint8_t *src, uint8_t *dst, size_t n, ptrdiff_t ahead) {
#if defined(EFX_STREAM_SSE2)
    const size_t head = (64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63;
    if (n < head + 64) return CopyBytes(src, dst, n);
    CopyBytes(src, dst, head);
    size_t k = head;
    for (; k + 64 <= n; k += 64) {
        PrefetchAhead(src + k, ahead);
        for (size_t b = 0; b < 64; b += 16)
            _mm_stream_si128(reinterpret_cast<__m128i *>(dst + k + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k + b)));
    }
    CopyBytes(src + k, dst + k, n - k);
#else
    (void)ahead;
    CopyBytes(src, dst, n);
#endif
}

// Bytes [j0, j1) of a row by StreamWholeLines.
struct StreamLineCopy {
    ptrdiff_t ahead;
    void operator()(const uint8_t *src, uint8_t *dst, int32_t j0, int32_t j1, int32_t) const {
        StreamWholeLines(src + j0, dst + j0, size_t(j1 - j0), ahead);
    }
};

// Frames whose three pictures together pass a last-level cache of the usual
// size (one frame above 8 MiB, as from 3840 x 2160 on) are written with
// streaming stores, decided once per call from the frame size: the pictures
// read would otherwise be evicted by the output's lines on their way in.
constexpr int64_t kStreamFrameBytes = int64_t(8) << 20;
inline bool StreamsRows(const Geometry &g) {
    const int64_t luma = int64_t(g.yPitch) * g.height, chroma = int64_t(g.uPitch) * ChromaRows(g.height);
    return luma + 2 * chroma > kStreamFrameBytes;
}

// Calls body(copy) with the row copy this call's frame size asks for.
template <typename Body>
inline void WithRowCopy(const Geometry &g, Body &&body) {
    if (StreamsRows(g)) {
        body(StreamCopy{StreamAhead(g)});
        StreamFence();
    } else {
        body(ExactCopy{});
    }
}

// The same with StreamLineCopy for the rows that stream.
template <typename Body>
inline void WithLineCopy(const Geometry &g, Body &&body) {
    if (StreamsRows(g)) {
        body(StreamLineCopy{StreamAhead(g)});
        StreamFence();
    } else {
        body(ExactCopy{});
    }
}

// The span form of the mask rule: luma columns [j0, j1) of the row come from
// `src` at the same bytes, and on an even row the chroma samples of the even
// columns inside the span, (j0 + 1)/2 ... (j1 - 1)/2, follow them. `copy`
// moves the bytes of one plane's row (ExactCopy unless the caller writes the
// row left to right and lets a copy run into the next span).
template <typename Copy = ExactCopy>
inline void CopySiteColumns(const Planes &src, const Planes &dst, const SiteRow &r, int32_t j0, int32_t j1,
                            Copy copy = {}) {
    if (j1 <= j0) return;
    copy(src.y + r.y, dst.y + r.y, j0, j1, r.width);
    if (r.chroma) {
        const int32_t c0 = (j0 + 1) / 2, c1 = (j1 + 1) / 2;
        if (c1 > c0) {
            copy(src.u + r.c, dst.u + r.c, c0, c1, r.cwidth);
            copy(src.v + r.c, dst.v + r.c, c0, c1, r.cwidth);
        }
    }
}

// The lines CopySiteColumns would read from `src`, `ahead` bytes on, asked
// for ahead of time (PrefetchAhead).
inline void PrefetchSiteColumns(const Planes &src, const SiteRow &r, int32_t j0, int32_t j1, ptrdiff_t ahead) {
    for (int32_t j = j0; j < j1; j += 64) PrefetchAhead(src.y + r.y + j, ahead);
    if (!r.chroma) return;
    for (int32_t c = (j0 + 1) / 2; c < (j1 + 1) / 2; c += 64) {
        PrefetchAhead(src.u + r.c + c, ahead);
        PrefetchAhead(src.v + r.c + c, ahead);
    }
}

// The same for row i of the geometry.
template <typename Copy = ExactCopy>
inline void CopySiteSpan(const Planes &src, const Planes &dst, const Geometry &g, int32_t i, int32_t j0, int32_t j1,
                         Copy copy = {}) {
    CopySiteColumns(src, dst, SiteRowOf(g, i), j0, j1, copy);
}

}  // namespace efx
