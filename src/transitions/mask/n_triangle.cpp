// "nTriangle": a sawtooth wipe, one slanted band of `to` opening in each of
// about ten vertical teeth.
#include <algorithm>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/select_mask.h"
#include "frame/short_copy.h"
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

// The two columns of a tooth where row i's bounds flip: the upper triangle
// holds from upperBegin on and the lower one before lowerEnd. Going down, the
// upper triangle holds on fewer columns of a tooth and the lower one on more,
// so both only move right: each row resumes from the last.
struct ToothFlips {
    int32_t upperBegin = 0, lowerEnd = 0;
    void Advance(int32_t i, int32_t height, int32_t toothW, double rise) {
        upperBegin = AdvanceToFirstTrue(upperBegin, toothW, [&](int32_t m) { return i < TruncInt(m * rise + 0.5); });
        lowerEnd = AdvanceToFirstTrue(
            lowerEnd, toothW, [&](int32_t m) { return !(i >= TruncInt(height - (toothW - m) * rise + 0.5)); });
    }
    bool AllFrom() const { return lowerEnd >= upperBegin; }
};

// A row as a whole-row copy with the other picture's runs over it, so some
// bytes are written twice; when `out` shares its planes with one of the
// pictures, that one is the row's base, so nothing is read after it was
// overwritten. Each tooth shows [lowerEnd, upperBegin) of `to` and the rest
// of `from` (one tooth's tail joined to the next one's head).
void CopyTeeth(const Planes &out, const Planes &from, const Planes &to, const Geometry &g, int32_t i,
               int32_t toothW, const ToothFlips &t) {
    const int32_t upperBegin = t.upperBegin, lowerEnd = t.lowerEnd;
    if (t.AllFrom()) {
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

// The widest select window and its mask buffers; the mask is one window plus
// one tooth long, so that a window starting anywhere finds its columns' mask
// at its offset into the tooth (with room for PaintRun's overshoot).
constexpr int32_t kWindowCols = 4096;
struct ToothMask {
    int32_t toothW, painted, lowerEnd = -1, upperBegin = -1;
    bool halfFresh = false;
    alignas(16) uint8_t mask[2 * kWindowCols + 64];
    alignas(16) uint8_t half[kWindowCols + 64];

    // The mask of row t's teeth over `painted` columns (0xFF where `to`
    // shows), painted only when the flips moved; and on even rows the mask
    // of the even columns.
    void Paint(const ToothFlips &t, bool chroma) {
        if (t.lowerEnd != lowerEnd || t.upperBegin != upperBegin) {
            lowerEnd = t.lowerEnd;
            upperBegin = t.upperBegin;
            for (int32_t base = 0; base < painted; base += toothW) {
                PaintRun(mask, size_t(base), size_t(base + lowerEnd), 0);
                PaintRun(mask, size_t(base + lowerEnd), size_t(base + upperBegin), 0xFF);
                PaintRun(mask, size_t(base + upperBegin), size_t(base + toothW), 0);
            }
            halfFresh = false;
        }
        if (chroma && !halfFresh) {
            EvenMask(mask, half, size_t(painted));
            halfFresh = true;
        }
    }
};

// Row i by streamed select windows (SelectLines) of the teeth's mask: every
// window starts on an even column (chroma follows the even columns) and
// holds at least 32 columns (16 chroma samples), the last one moved left over
// its neighbour where the row leaves fewer; bytes selected twice, in place
// too, come out the same.
void SelectTeeth(const Planes &out, const Planes &from, const Planes &to, const Geometry &g, int32_t i,
                 const ToothMask &tm) {
    const SiteRow r = SiteRowOf(g, i);
    for (int32_t s = 0; s < g.width;) {
        int32_t n = std::min(g.width - s, kWindowCols);
        int32_t at = s;
        if (n < 32) at = (g.width - 32) & ~1, n = g.width - at;
        const uint8_t *m = tm.mask + at % tm.toothW;
        SelectLines(to.y + r.y + at, from.y + r.y + at, m, out.y + r.y + at, size_t(n));
        if (r.chroma) {
            const ptrdiff_t c = r.c + at / 2;
            const size_t cn = size_t(n + 1) / 2;
            const uint8_t *h = tm.half + (at % tm.toothW) / 2;
            SelectLines(to.u + c, from.u + c, h, out.u + c, cn);
            SelectLines(to.v + c, from.v + c, h, out.v + c, cn);
        }
        s = at + n;
    }
}

}  // namespace

// remain = (duration - position) / duration, rise = height * remain / toothW.
// Column m of a tooth shows `from` above row trunc(m * rise + 0.5) and from
// row trunc(height - (toothW - m) * rise + 0.5) down. Along a tooth the upper
// test holds on a suffix and the lower one on a prefix, and every tooth has
// the same columns, so a row is the two columns of one tooth where the bounds
// flip, and every tooth's runs follow from them.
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

    // Rows in the caches: copies. Past the last-level cache, where a line
    // written twice is fetched again, the rows that show `to` anywhere are
    // selected between the two pictures through a mask of the teeth,
    // repainted only on the rows where the flips move, and whole lines are
    // streamed.
    ToothFlips flips;
    if (!StreamsRows(g) || g.width < 32 || toothW > kWindowCols) {
        for (int32_t i = 0; i < g.height; ++i) {
            flips.Advance(i, g.height, toothW, rise);
            CopyTeeth(out, from, to, g, i, toothW, flips);
        }
        return;
    }
    ToothMask tm;
    tm.toothW = toothW;
    tm.painted = std::min(g.width, kWindowCols) + toothW;
    for (int32_t i = 0; i < g.height; ++i) {
        flips.Advance(i, g.height, toothW, rise);
        if (flips.AllFrom()) {
            CopySiteSpan(from, out, g, i, 0, g.width, StreamLineCopy{StreamAhead(g)});
            continue;
        }
        tm.Paint(flips, i % 2 == 0);
        SelectTeeth(out, from, to, g, i, tm);
    }
    StreamFence();
}

}  // namespace efx
