// "nTriangle": a sawtooth wipe, one slanted band of `to` opening in each of
// about ten vertical teeth.
#include <algorithm>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/spans.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Tooth width: trunc(width * 0.1), made even by adding 1 when odd. Frames
// narrower than 10 columns would get 0, by which the rise and the column's
// place in its tooth divide; they use 2, the narrowest tooth the rule gives
// (widths 10 ... 29), so a 9-column frame looks like the first 9 columns of
// a 10-column one.
int32_t NTriangleToothWidth(int32_t width) {
    int32_t toothW = TruncInt(width * 0.1);
    if (toothW % 2 != 0) toothW += 1;
    return toothW < 2 ? 2 : toothW;
}

}  // namespace

// remain = (duration - position) / duration, rise = height * remain / toothW.
// Column m of a tooth shows `from` above row trunc(m * rise + 0.5) and from
// row trunc(height - (toothW - m) * rise + 0.5) down. Along a tooth the upper
// test holds on a suffix and the lower one on a prefix, and every tooth has
// the same columns, so a row is the two columns of one tooth where the bounds
// flip, then span copies repeated per tooth (the last one cut off at the
// frame's width).
// Rows are drawn as a whole-row copy with the other picture's runs over it,
// so a row writes some bytes twice; when `out` shares its planes with one of
// the pictures, that one is the row's base, so nothing is read after it was
// overwritten.
// At position 0 the two bounds meet only in exact arithmetic: where m * rise
// rounds just below a half, one pixel of that column shows `to` (130x61: row
// 30 of column 7 of every tooth).
void ERASEFX_CALL NTriangle(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                            TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for the rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const double remain = (pr.duration - pr.position) / pr.duration;
    const int32_t toothW = NTriangleToothWidth(g.width);
    const double rise = (g.height * remain) / toothW;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);

    // Going down, the upper triangle holds on fewer columns of a tooth and the
    // lower one on more, so both flip columns only move right.
    int32_t upperBegin = 0, lowerEnd = 0;
    for (int32_t i = 0; i < g.height; ++i) {
        upperBegin = AdvanceToFirstTrue(upperBegin, toothW, [&](int32_t m) { return i < TruncInt(m * rise + 0.5); });
        lowerEnd = AdvanceToFirstTrue(
            lowerEnd, toothW, [&](int32_t m) { return !(i >= TruncInt(g.height - (toothW - m) * rise + 0.5)); });
        // A row is one copy of the picture showing on most of each tooth,
        // then the other picture's run of every tooth over it: [lowerEnd,
        // upperBegin) of `to`, or [upperBegin, toothW + lowerEnd) of `from`
        // (one tooth's tail joined to the next one's head).
        if (lowerEnd >= upperBegin) {
            CopySiteSpan(from, out, g, i, 0, g.width);
        } else if (out.y == from.y || (out.y != to.y && 2 * (upperBegin - lowerEnd) <= toothW)) {
            CopySiteSpan(from, out, g, i, 0, g.width);
            for (int64_t base = 0; base + lowerEnd < g.width; base += toothW)
                CopySiteSpan(to, out, g, i, int32_t(base + lowerEnd),
                            int32_t(std::min<int64_t>(base + upperBegin, g.width)));
        } else {
            CopySiteSpan(to, out, g, i, 0, g.width);
            if (lowerEnd > 0) CopySiteSpan(from, out, g, i, 0, lowerEnd);
            for (int64_t base = 0; base + upperBegin < g.width; base += toothW)
                CopySiteSpan(from, out, g, i, int32_t(base + upperBegin),
                            int32_t(std::min<int64_t>(base + toothW + lowerEnd, g.width)));
        }
    }
}

}  // namespace efx
