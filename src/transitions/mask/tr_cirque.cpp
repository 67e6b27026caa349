// "TrCirque": concentric rings of growing width; in the first half a disc
// grows from the centre with its odd rings showing `to`, in the second half
// it shrinks back with only its even rings still showing `from`.
// The ring geometry (the planner) and the mask it keeps from row to row are
// in tr_cirque.h; this file selects the pictures by that mask (frames too
// wide or with too many rings for its tables build each row's mask from its
// ring boundaries instead).
#include "transitions/mask/tr_cirque.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/select_bits.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// One row, or the two rows mirrored about the centre row, which have the same runs.
struct RowPair {
    RowPair(const Geometry &g, int32_t row, int32_t mirror) : rows(mirror >= 0 ? 2 : 1) {
        site[0] = SiteRowOf(g, row);
        site[1] = mirror >= 0 ? SiteRowOf(g, mirror) : site[0];
    }
    int rows;
    SiteRow site[2];
    int32_t width() const { return site[0].width; }
};

// Columns [j0, j1) of the rows from `src`, chroma of the even columns on even rows.
inline void CopyColumns(const Planes &src, const Planes &out, const RowPair &rp, int32_t j0, int32_t j1) {
    for (int r = 0; r < rp.rows; ++r) CopySiteColumns(src, out, rp.site[r], j0, j1);
}

// Past the caches, the bytes `ahead` on from a row of the pair are where the
// row drawn two rows later reads: down from the upper row, up from its mirror.
inline ptrdiff_t RowAhead(int r, ptrdiff_t ahead) { return r == 0 ? ahead : -ahead; }

// CopyColumns with the rows streamed, each prefetching its sources two rows on.
inline void StreamColumns(const Planes &src, const Planes &out, const RowPair &rp, int32_t j0, int32_t j1,
                          ptrdiff_t ahead) {
    for (int r = 0; r < rp.rows; ++r)
        CopySiteColumns(src, out, rp.site[r], j0, j1, StreamLineCopy{RowAhead(r, ahead)});
}

// The select's sources two rows on, columns [j0, j1) of both pictures.
inline void PrefetchPair(const Planes &over, const Planes &base, const RowPair &rp, int32_t j0, int32_t j1,
                         ptrdiff_t ahead) {
    for (int r = 0; r < rp.rows; ++r) {
        PrefetchSiteColumns(over, rp.site[r], j0, j1, RowAhead(r, ahead));
        PrefetchSiteColumns(base, rp.site[r], j0, j1, RowAhead(r, ahead));
    }
}

// Widest blended window, and its column masks (luma and even columns) with
// a spare word each for the toggle at the window's end and the last block's read.
constexpr int32_t kMaskCols = 4096;
struct MaskBits {
    uint64_t bits[kMaskCols / 64 + 2];
    uint64_t half[kMaskCols / 128 + 2];
    uint64_t side[kMaskCols / 64 + 8];  // one side of the centre column, after a zero word
};

// The pair's luma rows and chroma rows from column col (even) on.
void PairSelectRows(const Planes &over, const Planes &base, const Planes &out, const RowPair &rp, int32_t col,
                    SelectRow *luma, SelectRow *chromaRows) {
    for (int r = 0; r < rp.rows; ++r) {
        const ptrdiff_t y = rp.site[r].y + col, c = rp.site[r].c + col / 2;
        luma[r] = {over.y + y, base.y + y, out.y + y};
        chromaRows[2 * r] = {over.u + c, base.u + c, out.u + c};
        chromaRows[2 * r + 1] = {over.v + c, base.v + c, out.v + c};
    }
}

// Columns [col, col + n) of the pair's rows (col even) selected by the bits
// in `buf`, chroma by their even bits.
void SelectColumns(const Planes &over, const Planes &base, const Planes &out, const RowPair &rp, int32_t col,
                   int32_t n, MaskBits &buf, Isa isa) {
    SelectRow luma[2], chromaRows[4];
    PairSelectRows(over, base, out, rp, col, luma, chromaRows);
    SelectBitsRows(isa, buf.bits, size_t(n), luma, rp.rows);
    if (!rp.site[0].chroma) return;
    const int32_t cn = (n + 1) / 2, halfWords = (cn + 63) / 64;
    EvenBits(isa, buf.bits, buf.half, halfWords);
    buf.half[halfWords] = 0;
    SelectBitsRows(isa, buf.half, size_t(cn), chromaRows, 2 * rp.rows);
}

// Columns [wl, wr) of the rows (wl even, wr - wl <= kMaskCols) selected by
// the window's mask of its rings: a bit toggles where the picture changes
// (on one side of the centre column, then mirrored, when the window holds the
// whole disc); chroma takes the even columns' bits.
void BlendWindow(const Planes &over, const Planes &base, const Planes &out, const RowPair &rp, const RingRow &ring,
                 int32_t wl, int32_t wr, bool whole, MaskBits &buf, Isa isa) {
    const int32_t n = wr - wl, words = (n + 63) / 64;
    if (whole) {
        // The mask is symmetric about the centre column: one side is toggled and mirrored.
        const int64_t reach =
            std::max(std::min(ring.xDisc, ring.cx), std::min<int64_t>(ring.xDisc, rp.width() - 1 - ring.cx));
        const int64_t c = ring.cx - wl;
        const int32_t sideWords = int32_t((std::max<int64_t>(c, int64_t(64) * words - c) + 191) / 64);
        std::memset(buf.side, 0, sizeof(uint64_t) * size_t(sideWords + 1));
        uint64_t *side = buf.side + 1;
        BitToggles toggles(side);
        ForEachSideFlip(ring, reach, [&](int64_t x) { toggles.Toggle(int32_t(std::min(x, reach + 1))); });
        PrefixXor(side, sideWords);
        MirrorBits(isa, side, c, buf.bits, words + 1);
    } else {
        std::memset(buf.bits, 0, sizeof(uint64_t) * size_t(words + 1));
        BitToggles toggles(buf.bits);
        ForEachFlip(ring, rp.width(), [&](int64_t j) { toggles.Toggle(int32_t(std::clamp<int64_t>(j - wl, 0, n))); });
        PrefixXor(buf.bits, words);
    }
    SelectColumns(over, base, out, rp, wl, n, buf, isa);
}

// Columns [dl, dr) of the rows (dl even) selected by the row's mask from
// column dl on; chroma by its even bits.
void SelectDisc(const Planes &over, const Planes &base, const Planes &out, const RowPair &rp,
                const RingMask &mask, int32_t dl, int32_t dr, Isa isa) {
    SelectRow luma[2], chromaRows[4];
    PairSelectRows(over, base, out, rp, dl, luma, chromaRows);
    SelectBitsPair(isa, mask.Luma(), size_t(dl), size_t(dr - dl), luma, rp.rows, chromaRows,
                   rp.site[0].chroma ? 2 * rp.rows : 0);
}

}  // namespace

// cx = (width + 1)/2, cy = (height + 1)/2 and reach = trunc(sqrt(cx^2 + cy^2)
// + 0.5) come from `from`; radius = trunc(2 * (m * reach) + 0.5) with
// m = f below half way and 1 - f from there on. The corner distance can
// exceed reach (30x20: reach 18, corner d2 325), so the corner stays outside
// the disc at every fraction. Pitches come from `out`. A `from` larger than
// `out` would take the pass past out's planes: only the rows and columns
// inside both frames are drawn, and nothing when out's pitches cannot hold
// those rows.
//
// Outside the disc a row shows `from` in the first half and `to` in the
// second; inside it odd rings show `to` and even rings `from` in both halves.
// Along a row the squared distance d2 = dy2 + x^2 (x = |j - cx|) grows with
// x, so ring k covers the x from the end of ring k - 1 to
// e_k = floor(sqrt(b_(k+1)^2 - dy2)), mirrored about the centre column; a
// step of x moves the distance by less than one pixel, so no ring is
// skipped. Rows cy - d and cy + d have the same rings and are written
// together: the outside copied, the disc's columns blended by a mask of its
// rings (or, where the disc is narrower than 32 columns, copied ring by ring).
void ERASEFX_CALL TrCirque(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                           TransProgress *progress) {
    const int32_t width = fromFrame->width, height = fromFrame->height;
    const Geometry g{std::min(width, outFrame->width), std::min(height, outFrame->height), outFrame->yPitch,
                     outFrame->uPitch, outFrame->vPitch};
    // Nothing to draw, or planes too narrow for the drawn rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t cx = (int64_t(width) + 1) / 2, cy = (int64_t(height) + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double f = pr.position / pr.duration;
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t r2 = radius * radius;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const bool firstHalf = f < 0.5;
    const Planes &base = firstHalf ? from : to, &over = firstHalf ? to : from;
    const int64_t overParity = firstHalf ? 1 : 0;
    const int64_t xMax = std::max<int64_t>(cx, g.width - 1 - cx);  // farthest column from the centre
    MaskBits buf;
    const Isa isa = ActiveIsa();
    const int64_t kTop = RingOf(r2);  // no ring of the disc lies further out
    RingEdges edges(kTop);
    RingMask mask(cx, g.width, kTop, kTop % 2 == overParity, isa);
    const bool kept = mask.Fits();
    // Past the last-level cache the outside is streamed and the select's
    // sources are prefetched (the hardware's prefetcher loses rows split
    // between two pictures there); 0: in the caches.
    const ptrdiff_t ahead = StreamsRows(g) ? StreamAhead(g) : 0;
    auto outside = [&](const RowPair &rp, int32_t j0, int32_t j1) {
        if (ahead != 0) return StreamColumns(base, out, rp, j0, j1, ahead);
        CopyColumns(base, out, rp, j0, j1);
    };

    // Past the last-level cache, once the disc spans 7/8 of the half-width,
    // the rows go top to bottom, each planned; the mirrored pairs elsewhere
    // and on AVX-512, where the order gained nothing (both as measured).
    const bool streams = StreamsRows(g) && isa != Isa::Avx512 && 8 * radius >= 7 * cx;
    for (int32_t i = 0; i < g.height; ++i) {
        const int64_t mirror = 2 * cy - i;
        if (!streams && i > cy && mirror >= 0) continue;  // drawn with its mirror row above the centre
        const RowPair rp(g, i, !streams && i < cy && mirror < g.height ? int32_t(mirror) : -1);
        const int64_t dy = i < cy ? cy - i : i - cy, dy2 = dy * dy;
        if (dy2 > r2) {  // the rows miss the disc
            outside(rp, 0, g.width);
            continue;
        }
        const int64_t xDisc = std::min(FloorSqrt(r2 - dy2), xMax);
        // The disc's columns on the row, from an even column; a `from` wider
        // than `out` can put the centre, and so the disc, past the drawn columns.
        const int32_t dl = int32_t(std::min<int64_t>(std::max<int64_t>(cx - xDisc, 0) & ~int64_t(1), g.width));
        const int32_t dr = int32_t(std::min<int64_t>(cx + xDisc + 1, g.width));
        if (kept) {
            // From AVX2 on the select starts at the multiple of 128 columns at or below dl, so that rows starting
            // on a 64-byte line are written in whole lines (the SSE2 select measured slower so).
            const int32_t sl = isa != Isa::Sse2 && dr - (dl & ~127) >= 128 ? dl & ~127 : dl;
            outside(rp, 0, sl);
            mask.Update(dy, xDisc);
            if (sl < dr && ahead != 0) PrefetchPair(over, base, rp, sl, dr, ahead);
            if (sl < dr) SelectDisc(over, base, out, rp, mask, sl, dr, isa);
            outside(rp, dr, g.width);
            continue;
        }
        outside(rp, 0, dl);
        edges.Update(dy);
        const RingRow ring{cx, dy2, edges.K0(), kTop, xDisc, overParity, edges.Edges()};
        for (int32_t wl = dl; wl < dr; wl += kMaskCols)
            BlendWindow(over, base, out, rp, ring, wl, std::min(dr, wl + kMaskCols), dr - dl <= kMaskCols, buf, isa);
        outside(rp, dr, g.width);
    }
    if (ahead != 0) StreamFence();
}

}  // namespace efx
