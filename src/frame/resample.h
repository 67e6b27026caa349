// Horizontal resampling of a pair of 4:2:0 luma rows, each by its own column
// map sx(x) = floor((x - xl) W / len), with the chroma sample of each pixel
// pair as the running mean of the four pixels' source samples (mean.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

namespace efx {

// One drawn row: its source rows and its column map.
struct ResampleRow {
    const uint8_t *y, *u, *v;  // source luma row and its chroma rows
    int64_t xl, len;           // sx(x) = floor((x - xl) W / len), len > 0
};

// Destination rows: the two luma rows and the chroma rows they share.
struct ResampleOut {
    uint8_t *yE, *yO, *u, *v;
};

// Column maps kept from one row pair to the next within a call, on the
// caller's stack: a row of the same map and range as a kept one reuses its
// block offsets instead of stepping its map again (ranges up to kWidth). One
// per call of a transition, on its stack.
struct ResampleMaps {
    static constexpr int32_t kWidth = 4096;
    struct Slot {
        int64_t xl = 0, len = 0, width = 0;
        int32_t x0 = 0, x1 = -1, lastBase = 0, block = 0;  // x1 < x0: empty
        alignas(64) uint8_t off[kWidth + 64];
        int32_t base[kWidth / 16 + 4];  // a base per block, or per half block
    };
    Slot slots[2];
    int next = 0;
};

// Over [x0, x1) (x0 even, x1 - x0 even, x0 >= both rows' xl):
//   yE[x] = e.y[sx_e(x)], yO[x] = o.y[sx_o(x)], and for c in [x0/2, x1/2)
//   u[c] = RunningMeanOfFour(e.u[sx_e(2c)/2], e.u[sx_e(2c+1)/2],
//                            o.u[sx_o(2c)/2], o.u[sx_o(2c+1)/2]), v alike,
// where every source column lies in [0, W) and the source luma rows may be
// read up to yLimit bytes, the chroma rows up to cLimit. Blocks of 32 pixels
// step both maps in 16-bit lanes and gather with byte shuffles; the path
// needs a shuffle (AVX2 and up), frames up to 8192 wide, maps whose 16
// columns span at most 30 source columns and a range of 32 pixels or more.
// SSE2 takes the same maps over 16 pixels or more by ResampleRowPairSse2.
// Returns false, having written nothing, where it cannot take the pair.
// `maps` (may be null) keeps maps across the pairs of one call.
bool ResampleRowPair(Isa isa, const ResampleRow &e, const ResampleRow &o, int64_t W, ptrdiff_t yLimit,
                     ptrdiff_t cLimit, const ResampleOut &out, int32_t x0, int32_t x1, ResampleMaps *maps = nullptr);

// The same on SSE2: blocks of 16 pixels gathered by byte-shift networks
// (resample_sse2.cpp), for frames up to 8192 wide, maps whose 16 columns
// span at most 30 source columns and ranges of 16 pixels or more; windows
// that would pass yLimit or cLimit are read pixel by pixel. False, having
// written nothing, elsewhere (and on targets without SSE2).
bool ResampleRowPairSse2(const ResampleRow &e, const ResampleRow &o, int64_t W, ptrdiff_t yLimit, ptrdiff_t cLimit,
                         const ResampleOut &out, int32_t x0, int32_t x1);

// dst[i] = RunningMeanOfFour's mean of e0[i], e1[i], o0[i], o1[i] for i < n,
// in 32 lanes at a time on AVX-512 and 16 on AVX2; false, with nothing
// written, on other paths.
bool RunningMeanOfFourWide(Isa isa, const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1,
                           uint8_t *dst, int32_t n);

}  // namespace efx
