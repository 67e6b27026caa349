// What the benchmarks time on: the three frame sizes and a frame with
// 64-byte aligned pitches filled from a seed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "erasefx/erasefx.h"

namespace bench {

struct Size {
    const char *name;
    int32_t width, height;
};
const Size kSizes[] = {{"576p", 720, 576}, {"1080p", 1920, 1080}, {"2160p", 3840, 2160}};

// One frame with 64-byte aligned pitches, as hosts usually allocate them.
struct Frame {
    std::vector<uint8_t> y, u, v;
    TransFrame f{};
    Frame(int32_t w, int32_t h, bool full, uint64_t seed) {
        const int32_t yPitch = (w + 63) & ~63;
        const int32_t cPitch = full ? yPitch : (((w + 1) / 2) + 63) & ~63;
        const int32_t cRows = full ? h : (h + 1) / 2;
        y.resize(size_t(yPitch) * h);
        u.resize(size_t(cPitch) * cRows);
        v.resize(size_t(cPitch) * cRows);
        uint64_t s = seed;
        for (auto *p : {&y, &u, &v})
            for (auto &b : *p) {
                s = s * 6364136223846793005ull + 1442695040888963407ull;
                b = uint8_t(s >> 56);
            }
        f.yPlane = y.data();
        f.uPlane = u.data();
        f.vPlane = v.data();
        f.width = w;
        f.height = h;
        f.yPitch = yPitch;
        f.uPitch = cPitch;
        f.vPitch = cPitch;
    }
    void CopyFrom(const Frame &o) {
        std::memcpy(y.data(), o.y.data(), y.size());
        std::memcpy(u.data(), o.u.data(), u.size());
        std::memcpy(v.data(), o.v.data(), v.size());
    }
};

}  // namespace bench
