// "TrCirque": concentric rings of growing width; in the first half a disc
// grows from the centre with its odd rings showing `to`, in the second half
// it shrinks back with only its even rings still showing `from`.
#include "transitions/mask/tr_cirque.h"

#include <algorithm>
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/spans.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// One row of the ring pattern, as a function of x = |j - cx| >= 0: the
// decision depends on d2 = dy2 + x^2 only, which grows with x, and changes
// only where d2 crosses a ring bound b_(k+1)^2 or radius^2. So the row splits
// into runs of x whose ends are integer square roots.
class RingRow {
public:
    RingRow(int64_t dy2, int64_t r2, bool firstHalf, const Planes &to, const Planes &from)
        : dy2_(dy2), r2_(r2), firstHalf_(firstHalf), to_(to), from_(from) {}

    // The picture of x: inside the disc odd rings show `to` and even rings
    // `from` (both halves agree there); outside it `from` in the first half
    // and `to` in the second.
    const Planes &Picture(int64_t x) const {
        const int64_t d2 = dy2_ + x * x;
        if (d2 > r2_) return firstHalf_ ? from_ : to_;
        return RingOf(d2) % 2 == 1 ? to_ : from_;
    }
    // Largest x' >= x whose d2 lies in the same ring-and-disc class as x.
    int64_t Upper(int64_t x) const {
        const int64_t d2 = dy2_ + x * x;
        if (d2 > r2_) return INT64_MAX;
        return LargestWithin(std::min(RingOuterD2(RingOf(d2)), r2_));
    }
    // Smallest x' <= x (x' >= 0) in the same class as x.
    int64_t Lower(int64_t x) const {
        const int64_t d2 = dy2_ + x * x;
        if (d2 > r2_) return LargestWithin(r2_) + 1;
        const int32_t k = RingOf(d2);
        return k == 0 ? 0 : LargestWithin(RingOuterD2(k - 1)) + 1;
    }

private:
    // Largest x >= 0 with dy2 + x^2 <= bound, or -1 when there is none.
    int64_t LargestWithin(int64_t bound) const { return bound < dy2_ ? -1 : FloorSqrt(bound - dy2_); }

    int64_t dy2_, r2_;
    bool firstHalf_;
    const Planes &to_, &from_;
};

}  // namespace

// cx = (width + 1)/2, cy = (height + 1)/2 and reach = trunc(sqrt(cx^2 + cy^2)
// + 0.5) come from `from`; radius = trunc(2 * (m * reach) + 0.5) with
// m = f below half way and 1 - f from there on. The corner distance can
// exceed reach (30x20: reach 18, corner d2 325), so the corner stays outside
// the disc at every fraction. Pitches come from `out`. A `from` larger than
// `out` would take the pass past out's planes: only the rows and columns
// inside both frames are drawn, and nothing when out's pitches cannot hold
// those rows.
void ERASEFX_CALL TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    const int32_t width = from->width, height = from->height;
    const Geometry g{std::min(width, out->width), std::min(height, out->height), out->yPitch, out->uPitch,
                     out->vPitch};
    // Nothing to draw, or planes too narrow for the drawn rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t cx = (int64_t(width) + 1) / 2, cy = (int64_t(height) + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double f = pr.position / pr.duration;
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t r2 = radius * radius;
    const Planes o = PlanesOf(*out), a = PlanesOf(*to), b = PlanesOf(*from);

    const int64_t leftEnd = std::min<int64_t>(cx, g.width);  // columns [0, leftEnd) have x = cx - j >= 1
    for (int32_t i = 0; i < g.height; ++i) {
        const RingRow ring(int64_t(i - cy) * (i - cy), r2, f < 0.5, a, b);
        RowSpans row(o, g, i);
        // Left of the centre column, x falls from cx to cx - leftEnd + 1.
        for (int64_t j = 0; j < leftEnd;) {
            const int64_t x = cx - j;
            const int64_t xLow = std::max(ring.Lower(x), cx - leftEnd + 1);
            row.Add(ring.Picture(x), int32_t(j), int32_t(cx - xLow + 1));
            j = cx - xLow + 1;
        }
        // From the centre column on, x rises from 0.
        for (int64_t j = cx; j < g.width;) {
            const int64_t x = j - cx;
            const int64_t xHigh = std::min<int64_t>(ring.Upper(x), g.width - 1 - cx);
            row.Add(ring.Picture(x), int32_t(j), int32_t(cx + xHigh + 1));
            j = cx + xHigh + 1;
        }
    }
}

}  // namespace efx
