// Test frames with guard bands: every plane is allocated with a marked band
// before and after it, every row's padding past the picture width is marked
// too, and tests check both unchanged where a transition must not touch them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "support/rng.h"

namespace efx::test {

inline constexpr uint8_t kGuard = 0xA5;
inline constexpr uint8_t kPadding = 0x5A;
inline constexpr size_t kGuardBytes = 64;

enum class Layout { Yuv420, Yuv444 };

struct PlaneShape {
    int32_t rows;
    int32_t pitch;
    int32_t cols;  // visible samples per row
};

// One plane: rows x pitch bytes between two guard bands.
class GuardedPlane {
public:
    GuardedPlane() = default;
    explicit GuardedPlane(PlaneShape s)
        : shape_(s), bytes_(kGuardBytes * 2 + Extent(), kGuard) {}

    size_t Extent() const {
        return shape_.rows > 0 && shape_.pitch > 0 ? size_t(shape_.rows) * size_t(shape_.pitch) : 0;
    }
    uint8_t *Data() { return bytes_.data() + kGuardBytes; }
    const uint8_t *Data() const { return bytes_.data() + kGuardBytes; }
    const PlaneShape &Shape() const { return shape_; }
    uint8_t &At(int32_t r, int32_t c) { return Data()[size_t(r) * size_t(shape_.pitch) + size_t(c)]; }
    uint8_t At(int32_t r, int32_t c) const { return Data()[size_t(r) * size_t(shape_.pitch) + size_t(c)]; }

    // Visible samples from the generator (or a constant), padding marked.
    void FillRandom(SplitMix &rng) {
        for (int32_t r = 0; r < shape_.rows; ++r)
            for (int32_t c = 0; c < shape_.pitch; ++c) At(r, c) = c < shape_.cols ? rng.Byte() : kPadding;
    }
    void FillConstant(uint8_t v) {
        for (int32_t r = 0; r < shape_.rows; ++r)
            for (int32_t c = 0; c < shape_.pitch; ++c) At(r, c) = c < shape_.cols ? v : kPadding;
    }
    bool GuardsIntact() const {
        for (size_t k = 0; k < kGuardBytes; ++k)
            if (bytes_[k] != kGuard || bytes_[bytes_.size() - 1 - k] != kGuard) return false;
        return true;
    }
    bool PaddingIntact() const {
        for (int32_t r = 0; r < shape_.rows; ++r)
            for (int32_t c = shape_.cols < 0 ? 0 : shape_.cols; c < shape_.pitch; ++c)
                if (At(r, c) != kPadding) return false;
        return true;
    }
    const std::vector<uint8_t> &Raw() const { return bytes_; }
    // Every byte of `o`, a plane of the same shape, guard bands included.
    void CopyBytes(const GuardedPlane &o) {
        if (o.bytes_.size() != bytes_.size()) throw std::logic_error("CopyBytes between planes of other shapes");
        std::copy(o.bytes_.begin(), o.bytes_.end(), bytes_.begin());
    }

private:
    PlaneShape shape_{0, 0, 0};
    std::vector<uint8_t> bytes_;
};

// Three guarded planes and the TransFrame that points at them.
class TestFrame {
public:
    TestFrame(int32_t width, int32_t height, int32_t extraPitch = 0, Layout layout = Layout::Yuv420)
        : width_(width), height_(height), layout_(layout) {
        const int32_t yPitch = (width > 0 ? width : 0) + extraPitch;
        const int32_t cw = layout == Layout::Yuv420 ? (width > 0 ? (width + 1) / 2 : 0) : width;
        const int32_t ch = layout == Layout::Yuv420 ? (height > 0 ? (height + 1) / 2 : 0) : height;
        const int32_t cPitch = layout == Layout::Yuv420 ? cw + extraPitch : yPitch;
        y_ = GuardedPlane({height, yPitch, width});
        u_ = GuardedPlane({ch, cPitch, cw});
        v_ = GuardedPlane({ch, cPitch, cw});
        std::memset(&frame_, 0, sizeof frame_);
        frame_.hostWord0 = 0x11111111u;
        frame_.hostWord1 = 0x22222222u;
        frame_.yPlane = y_.Data();
        frame_.uPlane = u_.Data();
        frame_.vPlane = v_.Data();
        frame_.width = width;
        frame_.height = height;
        frame_.yPitch = yPitch;
        frame_.uPitch = cPitch;
        frame_.vPitch = cPitch;
    }
    TestFrame(const TestFrame &) = delete;
    TestFrame &operator=(const TestFrame &) = delete;

    TransFrame *Frame() { return &frame_; }
    GuardedPlane &Y() { return y_; }
    GuardedPlane &U() { return u_; }
    GuardedPlane &V() { return v_; }
    const GuardedPlane &Y() const { return y_; }
    const GuardedPlane &U() const { return u_; }
    const GuardedPlane &V() const { return v_; }
    GuardedPlane &Plane(int k) { return k == 0 ? y_ : (k == 1 ? u_ : v_); }
    const GuardedPlane &Plane(int k) const { return k == 0 ? y_ : (k == 1 ? u_ : v_); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    Layout GetLayout() const { return layout_; }

    void FillRandom(SplitMix &rng) {
        y_.FillRandom(rng);
        u_.FillRandom(rng);
        v_.FillRandom(rng);
    }
    void FillConstant(uint8_t yv, uint8_t uv, uint8_t vv) {
        y_.FillConstant(yv);
        u_.FillConstant(uv);
        v_.FillConstant(vv);
    }
    bool GuardsIntact() const { return y_.GuardsIntact() && u_.GuardsIntact() && v_.GuardsIntact(); }
    bool PaddingIntact() const { return y_.PaddingIntact() && u_.PaddingIntact() && v_.PaddingIntact(); }
    // Every byte of `o`, a frame of the same geometry, into this one.
    void CopyBytes(const TestFrame &o) {
        y_.CopyBytes(o.y_);
        u_.CopyBytes(o.u_);
        v_.CopyBytes(o.v_);
    }
    bool SameBytes(const TestFrame &o) const {
        return y_.Raw() == o.y_.Raw() && u_.Raw() == o.u_.Raw() && v_.Raw() == o.v_.Raw();
    }

private:
    int32_t width_, height_;
    Layout layout_;
    GuardedPlane y_, u_, v_;
    TransFrame frame_;
};

// Every byte of a frame's three planes, guard bands and padding included, to
// check later that a call left the frame alone, or to restore it.
struct Snapshot {
    std::vector<uint8_t> planes[3];
    explicit Snapshot(const TestFrame &f) {
        for (int k = 0; k < 3; ++k) planes[k] = f.Plane(k).Raw();
    }
    bool Same(const Snapshot &o) const {
        for (int k = 0; k < 3; ++k)
            if (planes[k] != o.planes[k]) return false;
        return true;
    }
    bool Equals(const TestFrame &f) const {
        for (int k = 0; k < 3; ++k)
            if (planes[k] != f.Plane(k).Raw()) return false;
        return true;
    }
    bool Same(const TestFrame &f) const { return Equals(f); }
    void RestoreInto(TestFrame &f) const {
        for (int k = 0; k < 3; ++k) std::memcpy(f.Plane(k).Data() - kGuardBytes, planes[k].data(), planes[k].size());
    }
};

inline TransProgress MakeProgress(double duration, double position) {
    TransProgress p;
    std::memset(&p, 0x77, sizeof p);
    p.duration = duration;
    p.position = position;
    return p;
}

// True when every visible sample of plane k of `out` equals that of `src`.
inline bool VisibleEqual(const TestFrame &out, const TestFrame &src, int k) {
    const GuardedPlane &a = out.Plane(k), &b = src.Plane(k);
    for (int32_t r = 0; r < a.Shape().rows; ++r)
        for (int32_t c = 0; c < a.Shape().cols; ++c)
            if (a.At(r, c) != b.At(r, c)) return false;
    return true;
}
inline bool AllVisibleEqual(const TestFrame &out, const TestFrame &src) {
    return VisibleEqual(out, src, 0) && VisibleEqual(out, src, 1) && VisibleEqual(out, src, 2);
}

}  // namespace efx::test
