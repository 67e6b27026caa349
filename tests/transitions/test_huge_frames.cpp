// A frame whose luma plane is larger than 2^31 bytes (16384 rows of a pitch
// above 2^17): every row renders without a 32-bit offset overflowing. The
// planes are reserved with mmap and fenced by inaccessible pages on both
// sides, so an offset that wraps or runs past a plane faults at once; pages
// never written cost no memory.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "support/frames.h"

namespace efx::test {
namespace {

constexpr size_t kPage = 4096;

// rows x pitch bytes between two inaccessible pages.
class FencedPlane {
public:
    FencedPlane(size_t bytes, bool largePages) : bytes_((bytes + kPage - 1) / kPage * kPage) {
        void *p = mmap(nullptr, bytes_ + 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<uint8_t *>(p);
        // Large pages where the system offers them: far fewer page faults for
        // the transitions that write whole rows (but more memory to clear for
        // the ones that touch a few bytes of each row of three huge planes).
        if (largePages) madvise(base_ + kPage, bytes_, MADV_HUGEPAGE);
        mprotect(base_, kPage, PROT_NONE);
        mprotect(base_ + kPage + bytes_, kPage, PROT_NONE);
    }
    ~FencedPlane() {
        if (base_) munmap(base_, bytes_ + 2 * kPage);
    }
    bool ok() const { return base_ != nullptr; }
    uint8_t *data() const { return base_ + kPage; }
    // Gives the written pages back.
    void Release() const { madvise(data(), bytes_, MADV_DONTNEED); }

private:
    size_t bytes_;
    uint8_t *base_ = nullptr;
};

struct HugeFrame {
    FencedPlane y, u, v;
    TransFrame frame{};
    HugeFrame(int32_t w, int32_t h, int32_t yPitch, int32_t uPitch, bool full)
        : y(size_t(h) * size_t(yPitch), !full),
          u(full ? size_t(h) * size_t(yPitch) : size_t((h + 1) / 2) * size_t(uPitch), false),
          v(full ? size_t(h) * size_t(yPitch) : size_t((h + 1) / 2) * size_t(uPitch), false) {
        frame.yPlane = y.data();
        frame.uPlane = u.data();
        frame.vPlane = v.data();
        frame.width = w;
        frame.height = h;
        frame.yPitch = yPitch;
        frame.uPitch = frame.vPitch = full ? yPitch : uPitch;
    }
    bool ok() const { return y.ok() && u.ok() && v.ok(); }
    void Release() const {
        y.Release();
        u.Release();
        v.Release();
    }
};

TEST(HugeFrames, OffsetsBeyondTwoGigabytes) {
    // 16384 rows of 135168 bytes: 2.2e9 bytes of luma, the last row starting
    // past 2^31. Chroma pitches stay small (4:2:0) so that only luma is huge.
    constexpr int32_t kW = 64, kH = 16384, kYPitch = 135168, kUPitch = 4096;
    static_assert(int64_t(kH - 1) * kYPitch > INT32_MAX, "the last row lies past 2^31");
    for (int32_t i = 0; i < GetTransCount(); ++i) {
        const TransInfo *row = GetTransInfo(i);
        // The full-resolution row has three such planes; 4:2:0 rows one.
        const bool full = row->flag == ERASEFX_FLAG_444;
        HugeFrame out(kW, kH, kYPitch, kUPitch, full), from(kW, kH, kYPitch, kUPitch, full),
            to(kW, kH, kYPitch, kUPitch, full);
        ASSERT_TRUE(out.ok() && from.ok() && to.ok()) << "cannot reserve address space";
        // A mark in the last row of `to`, which must arrive at the end.
        const size_t last = size_t(kH - 1) * kYPitch;
        std::memset(to.frame.yPlane + last, 77, kW);
        TransProgress p = MakeProgress(1.0, 1.0);
        row->proc(&out.frame, &from.frame, &to.frame, &p);
        // At the end the last row's first column shows `to`, except in wind
        // (random pushes), the tile grid (which never draws the last row) and
        // turn (whose end leaves a black border row); those at least render
        // without a fault.
        const std::string name = row->name;
        if (name != "wind" && name != "MoveRect_1" && name != "MoveRect_2" && name != "turn") {
            EXPECT_EQ(out.frame.yPlane[last], 77) << row->name;
        }
        out.Release();
        to.Release();
    }
}

}  // namespace
}  // namespace efx::test
