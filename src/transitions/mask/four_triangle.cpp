// "4Triangle": two halves cut along their diagonals, the triangles sliding
// apart over `to`.
#include <algorithm>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/piece_row.h"
#include "frame/planes.h"
#include "transitions/mask/four_triangle.h"
#include "transitions/transitions.h"

namespace efx {

namespace {

// A flip column followed down the rows: the first column of [at, hi) whose
// row bound lies below row i, for bounds that make the answer only move
// right from row to row; the bound of the column it rests on is kept.
template <typename Bound>
class FlipColumn {
public:
    FlipColumn(int32_t at, int32_t hi, Bound bound) : at_(at), hi_(hi), bound_(bound) {
        if (at_ < hi_) rests_ = bound_(at_);
    }
    int32_t Advance(int32_t i) {
        while (at_ < hi_ && !(i < rests_))
            if (++at_ < hi_) rests_ = bound_(at_);
        return at_;
    }

private:
    int32_t at_, hi_;
    Bound bound_;
    int64_t rests_ = 0;
};

}  // namespace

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
    // four flip columns only move right: each row resumes from the last, and
    // a row that does not move one costs a comparison with the row bound of
    // the column it rests on. In A's range only A's test can hold, in B's
    // only B's (shift >= 0).
    FlipColumn a(0, aHi, [&](int32_t j) { return int64_t(h) - TriangleRows(splitX - j - shift, slope); });
    FlipColumn b(bLo, bHi, [&](int32_t j) { return int64_t(h) - TriangleRows(w - j - shift, slope); });
    FlipColumn c(cLo, cHi, [&](int32_t j) { return int64_t(TriangleRows(j - shift, slope)); });
    FlipColumn d(dLo, w, [&](int32_t j) { return int64_t(TriangleRows(j - splitX - shift, slope)); });
    const Isa isa = ActiveIsa();
    // write(pieces, count, site) puts a planned row into `out` (WithPieceWriter).
    auto draw = [&](auto write) {
        for (int32_t i = 0; i < h; ++i) {
            // A and B end where a column's first row of `from` lies below i;
            // C and D begin where a column's last row of `from` lies below i.
            const int32_t aEnd = a.Advance(i), bEnd = b.Advance(i), cBegin = c.Advance(i), dBegin = d.Advance(i);

            // `from` runs, sorted by their first column: A, C, B, D (they may
            // overlap), and `to` between them, a run joined to the one before
            // it from the same picture.
            SitePieceList<9> pieces;
            auto add = [&](const Planes &src, int32_t j0, int32_t j1) { pieces.Add(src, j0, j1); };
            int32_t done = 0;
            auto cover = [&](int32_t j0, int32_t j1) {
                if (j1 <= j0 || j1 <= done) return;
                if (j0 > done) add(to, done, j0);
                add(from, std::max(j0, done), j1);
                done = j1;
            };
            cover(0, aEnd);
            cover(cBegin, cHi);
            cover(bLo, bEnd);
            cover(dBegin, w);
            add(to, done, w);
            write(pieces.at, pieces.count, SiteRowOf(g, i));
        }
    };
    WithPieceWriter(isa, g, out, draw);
}

}  // namespace efx
