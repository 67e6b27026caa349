// Frames of any geometry for the row-moving transitions: pitches below the
// width, zero or negative pitches, and a second chroma plane with its own
// vPitch. Every plane holds exactly rows x pitch bytes (none for a pitch of
// 0 or less) between guard bands, so any access outside it shows.
// Use it where a pitch breaks the host contract; for frames inside it use
// MovedFixture (moved_fixture.h) or MaskFixture (mask_fixture.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "erasefx/erasefx.h"
#include "reference/reference.h"
#include "support/frames.h"

namespace efx::test {

struct Geo {
    int32_t width, height, yPitch, uPitch, vPitch;
};

// A 4:2:0 picture of the geometry `g`.
class Picture {
public:
    explicit Picture(const Geo &g) : g_(g) {
        const int32_t rows = std::max(g.height, 0), crows = g.height > 0 ? (g.height + 1) / 2 : 0;
        const int32_t cw = g.width > 0 ? (g.width + 1) / 2 : 0, w = std::max(g.width, 0);
        y_ = GuardedPlane({rows, g.yPitch, std::min(w, std::max(g.yPitch, 0))});
        u_ = GuardedPlane({crows, g.uPitch, std::min(cw, std::max(g.uPitch, 0))});
        v_ = GuardedPlane({crows, g.vPitch, std::min(cw, std::max(g.vPitch, 0))});
        std::memset(&frame_, 0, sizeof frame_);
        frame_.yPlane = y_.Data();
        frame_.uPlane = u_.Data();
        frame_.vPlane = v_.Data();
        frame_.width = g.width;
        frame_.height = g.height;
        frame_.yPitch = g.yPitch;
        frame_.uPitch = g.uPitch;
        frame_.vPitch = g.vPitch;
    }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;

    TransFrame *Frame() { return &frame_; }
    const Geo &Geometry() const { return g_; }
    GuardedPlane &Plane(int k) { return k == 0 ? y_ : (k == 1 ? u_ : v_); }
    const GuardedPlane &Plane(int k) const { return k == 0 ? y_ : (k == 1 ? u_ : v_); }
    GuardedPlane &Y() { return y_; }
    GuardedPlane &U() { return u_; }
    GuardedPlane &V() { return v_; }

    // Random samples; with `padding` the bytes past the picture width are
    // random too (so that a pitch-wide copy shows), otherwise marked.
    void Fill(SplitMix &rng, bool padding) {
        for (int k = 0; k < 3; ++k) {
            GuardedPlane &p = Plane(k);
            for (int32_t r = 0; r < p.Shape().rows; ++r)
                for (int32_t c = 0; c < p.Shape().pitch; ++c)
                    p.At(r, c) = (padding || c < p.Shape().cols) ? rng.Byte() : kPadding;
        }
    }
    bool SameBytes(const Picture &o) const {
        return y_.Raw() == o.y_.Raw() && u_.Raw() == o.u_.Raw() && v_.Raw() == o.v_.Raw();
    }
    bool GuardsIntact() const { return y_.GuardsIntact() && u_.GuardsIntact() && v_.GuardsIntact(); }
    bool PaddingIntact() const { return y_.PaddingIntact() && u_.PaddingIntact() && v_.PaddingIntact(); }

private:
    Geo g_;
    GuardedPlane y_, u_, v_;
    TransFrame frame_;
};

// `from`, `to` and `out` of one geometry, with untouched copies of `from` and
// `to` and a second `out` for the literal reference.
struct Scene {
    Picture from, to, out, refOut, fromCopy, toCopy;
    explicit Scene(const Geo &g, uint64_t seed, bool sourcePadding = true)
        : from(g), to(g), out(g), refOut(g), fromCopy(g), toCopy(g) {
        SplitMix a(seed), b(seed);
        from.Fill(a, sourcePadding);
        fromCopy.Fill(b, sourcePadding);
        to.Fill(a, sourcePadding);
        toCopy.Fill(b, sourcePadding);
        out.Fill(a, false);
        refOut.Fill(b, false);
    }
    // Catalogue row `index` on `out`; returns the progress record after.
    TransProgress Run(int index, double duration, double position) {
        TransProgress p = MakeProgress(duration, position);
        GetTransInfo(index)->proc(out.Frame(), from.Frame(), to.Frame(), &p);
        return p;
    }
    // The literal reference of the same row on `refOut`.
    TransProgress RunReference(int index, double duration, double position) {
        TransProgress p = MakeProgress(duration, position);
        const ref::Entry *e = ref::Find(GetTransInfo(index)->name);
        if (e) e->reference(refOut.Frame(), from.Frame(), to.Frame(), &p, nullptr);
        return p;
    }
    bool SourcesUntouched() const { return from.SameBytes(fromCopy) && to.SameBytes(toCopy); }
    bool AllGuardsIntact() const { return from.GuardsIntact() && to.GuardsIntact() && out.GuardsIntact(); }
};

enum class Src { From, To };

// Rows [first, last] of plane k of `out` equal rows srcFirst ... of the
// source, whole pitch-wide rows.
struct Segment {
    int32_t first, last;
    Src src;
    int32_t srcFirst;
};

inline void ExpectSegments(Scene &s, int k, const std::vector<Segment> &segments) {
    const GuardedPlane &out = s.out.Plane(k);
    int32_t next = 0;
    for (const Segment &seg : segments) {
        ASSERT_EQ(seg.first, next) << "table must cover every row, plane " << k;
        const GuardedPlane &src = (seg.src == Src::From ? s.from : s.to).Plane(k);
        for (int32_t r = seg.first; r <= seg.last; ++r)
            for (int32_t c = 0; c < out.Shape().pitch; ++c)
                ASSERT_EQ(out.At(r, c), src.At(seg.srcFirst + r - seg.first, c))
                    << "plane " << k << " row " << r << " byte " << c;
        next = seg.last + 1;
    }
    EXPECT_EQ(next, out.Shape().rows) << "plane " << k;
}

// A 4:2:0 frame whose rows have `extra` bytes of padding.
inline Geo Frame420(int32_t w, int32_t h, int32_t extra) {
    const int32_t cPitch = (w + 1) / 2 + extra;
    return {w, h, w + extra, cPitch, cPitch};
}

}  // namespace efx::test
