// What the benchmarks time on: the three frame sizes and a frame with
// 64-byte aligned pitches filled from a seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "erasefx/erasefx.h"

namespace bench {

struct Size {
    const char *name;
    int32_t width, height;
};
const Size kSizes[] = {{"576p", 720, 576}, {"1080p", 1920, 1080}, {"2160p", 3840, 2160}};

// Storage starting on a 64-byte boundary (a plain vector's starts 16 bytes
// into a line, which would put every row off the alignment its pitch gives).
template <typename T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T *p, size_t) { ::operator delete(p, kAlign); }
    template <typename U>
    bool operator==(const LineAligned<U> &) const { return true; }
    template <typename U>
    bool operator!=(const LineAligned<U> &) const { return false; }
};
using Bytes = std::vector<uint8_t, LineAligned<uint8_t>>;

// One frame with 64-byte aligned planes and pitches, as hosts usually
// allocate them.
struct Frame {
    Bytes y, u, v;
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
