#include "transitions/tiles/tile_grid.h"

#include <algorithm>
#include <cmath>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/isa.h"
#include "frame/planes.h"
#include "frame/row_pieces.h"
#include "frame/spans.h"

namespace efx {
namespace {

constexpr int kGridColumns = 10;
constexpr int kGridCells = 100;

// floor(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The last row of [first, last] on which `holds` is true, first - 1 when
// none is; `holds` is true on the rows from `first` up to some row only.
template <typename Holds>
int64_t LastHolding(int64_t first, int64_t last, Holds holds) {
    if (holds(last)) return last;
    int64_t lo = first, hi = last;  // the first row that does not hold lies in [lo, hi]
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (holds(mid)) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

template <int kStep>
inline void GatherFixed(const uint8_t *src, uint8_t *dst, int64_t n) {
    for (int64_t t = 0; t < n; ++t) dst[t] = src[kStep * t];
}

// n samples: dst[t] = src[step * t]. Steps 1 and 2 (f below 2/3) get loops
// the compiler vectorises.
inline void Gather(const uint8_t *src, int64_t step, uint8_t *dst, int64_t n) {
    if (step == 1) {
        CopyBytes(src, dst, size_t(n));
    } else if (step == 2) {
        GatherFixed<2>(src, dst, n);
    } else {
        for (int64_t t = 0; t < n; ++t) dst[t] = src[step * t];
    }
}

// The writes of one row, in order: stepped gathers from `from` (source
// offset, destination column, count, cell), a gather of step 1 that continues
// the previous one in both merged with it; then the background's runs. Or,
// for rows as pieces, gathers added by column, unmerged: when no two overlap
// the row is written left to right as pieces, the background between them;
// otherwise they are put back in cell order and written as above.
struct RowPlan {
    struct Piece {
        int64_t src;
        int32_t col, n;
    };
    Piece gathers[kGridCells];
    uint8_t cells[kGridCells];  // each gather's cell
    // The background's runs, or the row's pieces: never both.
    union {
        RowRun gaps[kGridCells + 1];
        RowPiece pieces[2 * kGridCells + 1];
    };
    int gatherCount = 0, gapCount = 0, pieceCount = 0;
    bool inPieces = false;

    void Add(int64_t step, int64_t src, int32_t col, int32_t n, int32_t cell, bool byColumn) {
        if (gatherCount > 0 && step == 1 && !byColumn) {
            Piece &last = gathers[gatherCount - 1];
            if (last.src + last.n == src && last.col + last.n == col) {
                last.n += n;
                return;
            }
        }
        cells[gatherCount] = uint8_t(cell);
        gathers[gatherCount++] = {src, col, n};
    }
    // The background where none of `covered` (the gathers' columns) lands:
    // as pieces, or, where gathers overlap, as runs after them.
    void Leave(RowRun *covered, int count, int32_t width, bool byColumn) {
        inPieces = byColumn && Arrange(width);
        if (inPieces) return;
        if (byColumn) {
            for (int k = 1; k < gatherCount; ++k) {
                const Piece p = gathers[k];
                const uint8_t cell = cells[k];
                int at = k;
                for (; at > 0 && cells[at - 1] > cell; --at) {
                    gathers[at] = gathers[at - 1];
                    cells[at] = cells[at - 1];
                }
                gathers[at] = p;
                cells[at] = cell;
            }
        }
        SortRuns(covered, count);
        gapCount = UncoveredRuns(covered, count, width, gaps);
    }
    // The pieces of the row (picture 0 `from`, 1 `to` at the row's own
    // bytes); false when a gather starts before the one added before it ends.
    bool Arrange(int32_t width) {
        pieceCount = 0;
        int32_t end = 0;
        for (int k = 0; k < gatherCount; ++k) {
            const Piece &p = gathers[k];
            if (p.col < end) return false;
            if (p.col > end) {
                pieces[pieceCount++] = {end, p.col - end, 1};
            } else if (pieceCount > 0 && pieces[pieceCount - 1].which == 0 &&
                       pieces[pieceCount - 1].src + pieces[pieceCount - 1].n == p.src) {
                // Right after a gather that ends where this one starts in `from` too.
                pieces[pieceCount - 1].n += p.n;
                end += p.n;
                continue;
            }
            pieces[pieceCount++] = {p.src, p.n, 0};
            end = p.col + p.n;
        }
        if (width > end) pieces[pieceCount++] = {end, width - end, 1};
        return true;
    }
    // Row `dst` of `out` from `from` (gather sources moved by `shift`) and
    // `to` at the same bytes; `copy` (ExactCopy or StreamLineCopy) moves the
    // runs of step 1.
    template <typename Copy>
    void Write(const uint8_t *from, const uint8_t *to, uint8_t *out, int64_t step, int64_t dst, int64_t shift,
               Copy copy) const {
        for (int k = 0; k < gatherCount; ++k) {
            const Piece &p = gathers[k];
            if (step == 1)
                copy(from + p.src + shift, out + dst + p.col, 0, p.n, p.n);
            else
                Gather(from + p.src + shift, step, out + dst + p.col, p.n);
        }
        for (int k = 0; k < gapCount; ++k) copy(to + dst, out + dst, gaps[k].x0, gaps[k].x1, gaps[k].x1);
    }
    // `rows` rows of one plane as pieces or as writes, from row byte `dst`
    // on, `pitch` apart, the gathers' sources `fromStep` further per row.
    void WriteDown(Isa isa, RowSources sources, const uint8_t *from, const uint8_t *to, uint8_t *out, int64_t dst,
                   int64_t fromStep, int64_t pitch, int32_t width, int64_t rows) const {
        if (!inPieces) {
            for (int64_t r = 0; r < rows; ++r) Write(from, to, out, 1, dst + r * pitch, r * fromStep, ExactCopy{});
            return;
        }
        sources.base[0] = from;
        sources.base[1] = to + dst;
        const int64_t step[2] = {fromStep, pitch};
        WriteRowPiecesDown(isa, sources, step, pieces, pieceCount, out + dst, pitch, width, rows);
    }
};

// One tile's placement: destination corner (X0, Y0), source corner (SX0,
// SY0), the columns tx and rows ty of it inside the frame, and the luma rows
// it draws on.
struct TilePlace {
    int64_t X0, Y0, SX0, SY0;
    int64_t txLo, txHi, ty0, ty1;
    int64_t rowLo, rowHi;
    // The last row up to which no row of the tile is cut short (rowLo - 1: none).
    int64_t wholeHi;
};

// A chroma gather of one tile on one chroma row, kept until the tiles of
// both luma rows over it are known.
struct ChromaGather {
    int64_t src;  // offset in both chroma planes
    int32_t col;  // first destination column
    int32_t n;    // 0: none
};

}  // namespace

void DrawTileGrid(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                  const TransProgress &progress, const TileMotion &motion) {
    const Geometry g = GeometryOf(*outFrame);
    // Nothing to draw, or planes too narrow for their rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const int32_t chromaRows = ChromaRows(g.height), chromaCols = ChromaCols(g.width);

    const Progress pr = EffectiveProgress(progress);
    const double f = pr.position / pr.duration;
    const double halfW = double(g.width / 2), halfH = double(g.height / 2);
    const double cellW = double(g.width / motion.columnDivisor), cellH = double(g.height / motion.rowDivisor);
    const double tileW = (1.0 - f) * cellW, tileH = (1.0 - f) * cellH;
    const double spread = (g.width * f) * 0.5;

    TileCell cells[kGridCells];
    for (int n = 0; n < kGridCells; ++n) {
        TileCell &c = cells[n];
        const int col = n % kGridColumns, row = n / kGridColumns;
        c.x = col * cellW - halfW;
        c.y = -(row * cellH - halfH);
        const double sign = c.x < 0 ? -1.0 : 1.0;
        c.x2 = c.x + motion.horizontal(sign, spread, f);
        if (c.x == 0) {
            // A corner on the vertical centre line moves vertically with its
            // left neighbour. Cell 0 has none; its x is 0 only for a width
            // below 2, where no tile is drawn.
            c.y2 = n > 0 ? cells[n - 1].y2 : c.y;
        } else {
            const double sign2 = c.x2 > 0 ? 1.0 : -1.0;
            c.y2 = c.y + motion.vertical(c.y, c.x, spread, sign2, tileW, f);
        }
    }

    if (!(tileH > 0) || !(tileW > 0)) {
        // No tile: the background alone, every visible luma sample and every
        // chroma sample that covers one, from `to`; padding untouched.
        CopyRows(to.y, g.yPitch, out.y, g.yPitch, g.width, g.height);
        CopyRows(to.u, g.uPitch, out.u, g.uPitch, chromaCols, chromaRows);
        CopyRows(to.v, g.uPitch, out.v, g.uPitch, chromaCols, chromaRows);
        return;
    }
    // Steps of 1 right before the end, where the sizes approach 0.
    int64_t stepX = 1, stepY = 1;
    if (!(f > 0.999)) {
        stepX = TruncInt(cellW / tileW);
        stepY = TruncInt(cellH / tileH);
    }
    // f lies in [0, 1] after EffectiveProgress, so a tile never exceeds its
    // cell and the steps are at least 1; the bounds below hold the loops
    // finite whatever f is.
    stepX = std::max<int64_t>(stepX, 1);
    stepY = std::max<int64_t>(stepY, 1);
    // A tile is ceil(tileW) x ceil(tileH) pixels: tx < tileW for whole tx.
    const int64_t tilesW = std::min<int64_t>(TruncInt64(std::ceil(tileW)), int64_t(cellW));
    const int64_t tilesH = std::min<int64_t>(TruncInt64(std::ceil(tileH)), int64_t(cellH));
    // The linear limit of a luma index, width x height - 1: inside the plane
    // since yPitch >= width, and with yPitch > width it skips the bottom rows.
    const int64_t W = g.width, H = g.height, yPitch = g.yPitch, uPitch = g.uPitch;
    const int64_t lumaLast = W * H - 1;
    const int64_t chromaLast = int64_t(chromaRows) * uPitch - 1;

    // Tiles are drawn in cell order, a later one over an earlier one. They
    // are placed first, and the frame is then written row by row: on each
    // row the tiles' spans in cell order and the background (`to`) only
    // where no tile lands, so each byte is written once where tiles do not
    // overlap.
    TilePlace places[kGridCells];
    uint8_t byStart[kGridCells];
    int placed = 0;
    for (int n = 0; n < kGridCells; ++n) {
        const TileCell &c = cells[n];
        TilePlace &t = places[n];
        t.X0 = TruncInt(c.x2 + halfW);
        t.Y0 = TruncInt(halfH - c.y2);
        // The cell's own top-left pixel, col x cellW and row x cellH: never negative.
        t.SX0 = TruncInt(c.x + halfW);
        t.SY0 = TruncInt(halfH - c.y);
        // Rows with 0 <= py <= H - 2 and columns with 0 <= px <= W - 2: no tile
        // draws the last luma row or column.
        t.ty0 = std::max<int64_t>(0, -t.Y0);
        t.ty1 = std::min<int64_t>(tilesH - 1, H - 2 - t.Y0);
        t.txLo = std::max<int64_t>(0, -t.X0);
        t.txHi = std::min<int64_t>(tilesW - 1, W - 2 - t.X0);
        t.rowLo = t.Y0 + t.ty0;
        t.rowHi = t.Y0 + t.ty1;
        if (t.txLo > t.txHi || t.ty0 > t.ty1) continue;
        // Whether row py draws anything: rows past the linear limits draw
        // nothing, and neither does a tile's chroma on them. Each test only
        // fails more further down.
        const auto draws = [&](int64_t py) {
            const int64_t srcRoom = lumaLast - (t.SY0 + stepY * (py - t.Y0)) * yPitch - t.SX0;
            if (srcRoom < 0) return false;
            const int64_t srcLimit = srcRoom >= stepX * t.txHi ? t.txHi : srcRoom / stepX;
            return t.txLo <= std::min({t.txHi, lumaLast - py * yPitch - t.X0, srcLimit});
        };
        // The tile ends at its last row that draws, so that rows after it
        // with nothing of it repeat their plan.
        t.rowHi = LastHolding(t.rowLo, t.rowHi, draws);
        if (t.rowHi < t.rowLo) continue;
        // No cut on row py: luma columns up to txHi at both ends, and chroma
        // up to the same column. Each test only fails more further down.
        const auto whole = [&](int64_t py) {
            const int64_t srcRow = t.SY0 + stepY * (py - t.Y0);
            const int64_t srcRoom = lumaLast - srcRow * yPitch - t.SX0;
            const int64_t room = 2 * (chromaLast - (srcRow / 2) * uPitch) + 1 - t.SX0;
            return srcRoom >= stepX * t.txHi && lumaLast - py * yPitch - t.X0 >= t.txHi && room >= stepX * t.txHi;
        };
        t.wholeHi = LastHolding(t.rowLo, t.rowHi, whole);
        // Insertion by first row, cell order kept among equal ones.
        int k = placed++;
        for (; k > 0 && places[byStart[k - 1]].rowLo > t.rowLo; --k) byStart[k] = byStart[k - 1];
        byStart[k] = uint8_t(n);
    }

    // Frames past the last-level cache: the runs' whole 64-byte lines streamed.
    const bool stream = StreamsRows(g);
    const Isa isa = ActiveIsa();
    // With gathers of step 1 above SSE2, rows as pieces where no tiles
    // overlap, in the caches only: past them the streamed writes, their
    // sources prefetched, beat the pieces written in place. On SSE2 the sweep
    // measured the pieces slower.
    const bool inPieces = stepX == 1 && isa != Isa::Sse2 && !stream;
    // The tiles on a pair of luma rows (the two over one chroma row), in cell
    // order, or for rows as pieces by first column (then cell).
    const auto Before = [&](uint8_t a, uint8_t b) {
        if (!inPieces) return a < b;
        const int64_t ca = places[a].X0 + places[a].txLo, cb = places[b].X0 + places[b].txLo;
        return ca != cb ? ca < cb : a < b;
    };
    uint8_t active[kGridCells];
    int activeCount = 0, nextStart = 0;
    RowRun covered[kGridCells];
    ChromaGather chroma[kGridCells];
    RowPlan plans[3];  // luma rows 2 cr and 2 cr + 1, chroma row cr

    const RowSources lumaSources = {{nullptr, nullptr}, {from.y + (H - 1) * yPitch + W, to.y + (H - 1) * yPitch + W}};
    const int64_t chromaEnd = (chromaRows - 1) * uPitch + chromaCols;
    const RowSources uSources = {{nullptr, nullptr}, {from.u + chromaEnd, to.u + chromaEnd}};
    const RowSources vSources = {{nullptr, nullptr}, {from.v + chromaEnd, to.v + chromaEnd}};
    for (int64_t cr = 0; cr < chromaRows;) {
        const int64_t pyA = 2 * cr, pyB = std::min<int64_t>(2 * cr + 1, H - 1);
        int kept = 0;
        for (int k = 0; k < activeCount; ++k)
            if (places[active[k]].rowHi >= pyA) active[kept++] = active[k];
        activeCount = kept;
        for (; nextStart < placed && places[byStart[nextStart]].rowLo <= pyB; ++nextStart) {
            const uint8_t n = byStart[nextStart];
            int k = activeCount++;
            for (; k > 0 && Before(n, active[k - 1]); --k) active[k] = active[k - 1];
            active[k] = n;
        }
        for (int k = 0; k < activeCount; ++k) chroma[k].n = 0;

        // The pairs after this one that repeat its plan one pair of source
        // rows further down: every tile on both rows of all of them, none
        // cut short, no tile starting. Then the pair's second row is its
        // first one row of source further down, and is not planned apart.
        int64_t last = cr;
        bool same = false;
        if (pyB == pyA + 1) {
            int64_t end = H - 1;  // last luma row of the repeated pairs
            if (nextStart < placed) end = std::min(end, places[byStart[nextStart]].rowLo - 1);
            for (int k = 0; k < activeCount; ++k) {
                const TilePlace &t = places[active[k]];
                end = t.rowLo > pyA ? -1 : std::min({end, t.rowHi, t.wholeHi});
            }
            same = end >= pyB;
            if (end > pyB) last = (end - 1) / 2;
        }

        for (int64_t py = pyA; py <= pyB; ++py) {
            RowPlan &plan = plans[py - pyA];
            // With `same`, row pyB only for the chroma of its even tile rows.
            const bool planned = !same || py == pyA;
            plan.gatherCount = 0;
            int runs = 0;
            for (int k = 0; k < activeCount; ++k) {
                const TilePlace &t = places[active[k]];
                if (py < t.rowLo || py > t.rowHi) continue;
                const int64_t ty = py - t.Y0;
                const int64_t srcRow = t.SY0 + stepY * ty;
                const int64_t srcRowAt = srcRow * yPitch;
                // Up to wholeHi the tile's row is whole, luma and chroma.
                const bool cut = py > t.wholeHi;
                const int64_t lo = t.txLo;
                int64_t hi = t.txHi;
                if (cut) {
                    // dst = py yPitch + X0 + tx and src = srcRowAt + SX0 + stepX tx
                    // rise with tx from 0 or more: keep both at or below lumaLast.
                    const int64_t srcRoom = lumaLast - srcRowAt - t.SX0;
                    if (srcRoom < 0) continue;
                    // srcRoom / stepX, which only limits hi below txHi.
                    const int64_t srcLimit = srcRoom >= stepX * t.txHi ? t.txHi : srcRoom / stepX;
                    hi = std::min({t.txHi, lumaLast - py * yPitch - t.X0, srcLimit});
                    if (lo > hi) continue;
                }
                if (planned) {
                    plan.Add(stepX, srcRowAt + t.SX0 + stepX * lo, int32_t(t.X0 + lo), int32_t(hi - lo + 1),
                             active[k], inPieces);
                    covered[runs++] = {int32_t(t.X0 + lo), int32_t(t.X0 + hi + 1)};
                }

                if (ty % 2 != 0) continue;
                // Chroma at the even sites of the tile (tx and ty even):
                // dstC = (py/2) uPitch + (X0 + tx)/2, srcC = (srcRow/2) uPitch +
                // (SX0 + stepX tx)/2. A source column at or beyond the width
                // reads on into the next chroma row, and in the bottom rows
                // srcC can pass the end of the chroma plane: such a chroma
                // write is skipped and the site keeps the background. dstC
                // stays inside: py <= H - 2 and px <= W - 2.
                const int64_t srcCRow = (srcRow / 2) * uPitch;
                const int64_t cLo = lo + (lo & 1);
                const int64_t room = 2 * (chromaLast - srcCRow) + 1 - t.SX0;
                const int64_t cHi = !cut ? hi : std::min(hi, room >= stepX * hi ? hi : FloorDiv(room, stepX));
                if (cLo > cHi) continue;
                chroma[k] = {srcCRow + (t.SX0 + stepX * cLo) / 2, int32_t((t.X0 + cLo) / 2),
                             int32_t((cHi - cLo) / 2 + 1)};
            }
            if (planned) plan.Leave(covered, runs, g.width, inPieces);
        }
        RowPlan &cplan = plans[2];
        cplan.gatherCount = 0;
        int runs = 0;
        for (int k = 0; k < activeCount; ++k) {
            const ChromaGather &c = chroma[k];
            if (c.n == 0) continue;
            cplan.Add(stepX, c.src, c.col, c.n, active[k], inPieces);
            covered[runs++] = {c.col, c.col + c.n};
        }
        cplan.Leave(covered, runs, chromaCols, inPieces);

        const auto writePairs = [&](auto copy) {
            for (int64_t c = cr; c <= last; ++c) {
                const int64_t d = c - cr;
                plans[0].Write(from.y, to.y, out.y, stepX, (pyA + 2 * d) * yPitch, 2 * d * stepY * yPitch, copy);
                if (pyB > pyA)
                    plans[same ? 0 : 1].Write(from.y, to.y, out.y, stepX, (pyB + 2 * d) * yPitch,
                                              (2 * d + same) * stepY * yPitch, copy);
                cplan.Write(from.u, to.u, out.u, stepX, c * uPitch, d * stepY * uPitch, copy);
                cplan.Write(from.v, to.v, out.v, stepX, c * uPitch, d * stepY * uPitch, copy);
            }
        };
        if (inPieces) {
            // Each plan's rows of the repeated pairs one after the other.
            const int64_t pairs = last - cr + 1;
            if (same)
                plans[0].WriteDown(isa, lumaSources, from.y, to.y, out.y, pyA * yPitch, stepY * yPitch, yPitch, g.width,
                                   2 * pairs);
            else
                for (int64_t r = 0; r <= pyB - pyA; ++r)
                    plans[r].WriteDown(isa, lumaSources, from.y, to.y, out.y, (pyA + r) * yPitch, 2 * stepY * yPitch,
                                       2 * yPitch, g.width, pairs);
            cplan.WriteDown(isa, uSources, from.u, to.u, out.u, cr * uPitch, stepY * uPitch, uPitch, chromaCols, pairs);
            cplan.WriteDown(isa, vSources, from.v, to.v, out.v, cr * uPitch, stepY * uPitch, uPitch, chromaCols, pairs);
        } else if (stream) {
            writePairs(StreamLineCopy{StreamAhead(g)});
        } else {
            writePairs(ExactCopy{});
        }
        cr = last + 1;
    }
    if (stream) StreamFence();
}

}  // namespace efx
