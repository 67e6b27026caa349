// "4Triangle": two halves cut along their diagonals, the triangles sliding
// apart over `to`.
#include <algorithm>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/spans.h"
#include "transitions/mask/four_triangle.h"
#include "transitions/transitions.h"

namespace efx {

// slope = 2*height / width, shift = trunc(width * position / duration * 0.5
// + 0.5), splitX = (width + 1)/2. A pixel shows `from` when one of the four
// triangle tests holds. Along a row each test holds on one run of columns
// (A and B a prefix of their column range, C and D a suffix), so a row is
// the four columns where the tests flip, then span copies.
// At shift 0 with an even width A and C (and B and D) meet only in exact
// arithmetic: where (splitX - j) * slope rounds just below a half, a pixel
// between them shows `to` (28x61: rows 30 of columns 7 and 21).
void ERASEFX_CALL FourTriangle(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                               TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for the rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int32_t w = g.width, h = g.height;
    const double slope = double(2 * int64_t(h)) / double(w);
    const int32_t shift = TruncInt(w * pr.position / pr.duration * 0.5 + 0.5);
    const int32_t splitX = int32_t((int64_t(w) + 1) / 2);
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);

    // Column ranges of the four tests, clipped to the row.
    auto clip = [w](int64_t x) { return int32_t(std::clamp<int64_t>(x, 0, w)); };
    const int32_t aHi = clip(int64_t(splitX) - shift);
    const int32_t bLo = clip(splitX), bHi = std::max(bLo, clip(2 * int64_t(splitX) - shift));
    const int32_t cLo = clip(shift), cHi = std::max(cLo, clip(int64_t(splitX) + 1));
    const int32_t dLo = clip(int64_t(splitX) + shift);

    // Going down, A and B hold on more columns and C and D on fewer, so all
    // four flip columns only move right: each row resumes from the last.
    int32_t aEnd = 0, bEnd = bLo, cBegin = cLo, dBegin = dLo;
    auto draw = [&](auto copy) {
        for (int32_t i = 0; i < h; ++i) {
            auto lower = [&](int32_t j) { return InLowerTriangles(i, j, w, h, shift, slope); };
            aEnd = AdvanceToFirstTrue(aEnd, aHi, [&](int32_t j) { return !lower(j); });
            bEnd = AdvanceToFirstTrue(bEnd, bHi, [&](int32_t j) { return !lower(j); });
            cBegin = AdvanceToFirstTrue(cBegin, cHi,
                                        [&](int32_t j) { return InUpperLeftTriangle(i, j, splitX, shift, slope); });
            dBegin = AdvanceToFirstTrue(dBegin, w,
                                        [&](int32_t j) { return InUpperRightTriangle(i, j, splitX, shift, slope); });

            // `from` runs, sorted by their first column: A, C, B, D (they may overlap).
            RowSpans<decltype(copy)> row(out, g, i, copy);
            int32_t done = 0;
            auto cover = [&](int32_t j0, int32_t j1) {
                if (j1 <= j0 || j1 <= done) return;
                if (j0 > done) row.Add(to, done, j0);
                row.Add(from, std::max(j0, done), j1);
                done = j1;
            };
            cover(0, aEnd);
            cover(cBegin, cHi);
            cover(bLo, bEnd);
            cover(dBegin, w);
            row.Add(to, done, w);
        }
    };
    // Past the last-level cache the rows stream, by whole lines only.
    WithLineCopy(g, draw);
}

}  // namespace efx
