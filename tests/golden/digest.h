// A fixed set of renders of every deterministic catalogue row, each reduced
// to a 64-bit FNV-1a digest of all three planes (padding included) and of the
// written-back position. Native and 32-bit Windows builds must print the same
// lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "erasefx/erasefx.h"
#include "support/rng.h"
#include "transition_list.h"

namespace efx::golden {

inline uint64_t Fnv(uint64_t h, const void *data, size_t n) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

struct Buffers {
    std::vector<uint8_t> y, u, v;
    TransFrame frame;
};

inline void MakeFrame(Buffers &b, int32_t w, int32_t h, int32_t extra, bool full, uint64_t seed) {
    const int32_t yPitch = w + extra;
    const int32_t cPitch = full ? yPitch : (w + 1) / 2 + extra;
    const int32_t cRows = full ? h : (h + 1) / 2;
    b.y.assign(size_t(yPitch) * size_t(h), 0);
    b.u.assign(size_t(cPitch) * size_t(cRows), 0);
    b.v.assign(size_t(cPitch) * size_t(cRows), 0);
    test::SplitMix rng(seed);
    for (auto *plane : {&b.y, &b.u, &b.v})
        for (auto &byte : *plane) byte = rng.Byte();
    std::memset(&b.frame, 0, sizeof b.frame);
    b.frame.yPlane = b.y.data();
    b.frame.uPlane = b.u.data();
    b.frame.vPlane = b.v.data();
    b.frame.width = w;
    b.frame.height = h;
    b.frame.yPitch = yPitch;
    b.frame.uPitch = cPitch;
    b.frame.vPitch = cPitch;
}

// Calls `render(row, out, from, to, progress)` for every case and prints one
// line per case to `sink`. Returns the number of lines.
template <typename GetInfo>
int PrintDigests(GetInfo getInfo, FILE *sink) {
    struct Size {
        int32_t w, h, extra;
    };
    static const Size sizes[] = {{1, 1, 0}, {2, 2, 1}, {33, 17, 5}, {64, 48, 3}, {97, 65, 0}, {720, 576, 16}};
    static const double fractions[] = {0.0, 0.1, 0.25, 0.333, 0.4, 0.5, 0.6, 0.75, 0.8, 0.9, 0.999, 1.0};
    static const double durations[] = {100.0, 7.0};
    int lines = 0;
    for (int32_t index = 0; index < kTransitionCount; ++index) {
        const TransInfo *row = getInfo(index);
        if (!row || std::strcmp(row->name, "wind") == 0) continue;  // wind draws fresh random pushes
        const bool full = row->flag == ERASEFX_FLAG_444;
        for (const Size &s : sizes)
            for (double d : durations)
                for (double f : fractions) {
                    Buffers from, to, out;
                    const uint64_t seed = uint64_t(index) * 7919 + uint64_t(s.w) * 131 + uint64_t(s.h);
                    MakeFrame(from, s.w, s.h, s.extra, full, seed);
                    MakeFrame(to, s.w, s.h, s.extra, full, seed + 1);
                    MakeFrame(out, s.w, s.h, s.extra, full, seed + 2);
                    TransProgress p;
                    std::memset(&p, 0, sizeof p);
                    p.duration = d;
                    p.position = f * d;
                    row->proc(&out.frame, &from.frame, &to.frame, &p);
                    uint64_t h = 0xCBF29CE484222325ull;
                    h = Fnv(h, out.y.data(), out.y.size());
                    h = Fnv(h, out.u.data(), out.u.size());
                    h = Fnv(h, out.v.data(), out.v.size());
                    h = Fnv(h, &p.position, sizeof p.position);
                    std::fprintf(sink, "%2d %-14s %4dx%-4d+%-2d d=%-3g f=%-5g %016llx\n", int(index), row->name,
                                 int(s.w), int(s.h), int(s.extra), d, f, static_cast<unsigned long long>(h));
                    ++lines;
                }
    }
    return lines;
}

}  // namespace efx::golden
