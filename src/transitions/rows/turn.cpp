// "turn": the picture turns over about its horizontal centre line, with a
// simple perspective, on black. `from` shrinks toward the centre in the first
// half of the shaped progress, `to` opens from it in the second.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

constexpr uint8_t kBlackY = 16;
constexpr uint8_t kBlackC = 128;
constexpr double kPi = 3.141592653589793;

// Source columns per resampling chunk (kept even so that chroma pairs stay
// aligned across chunks).
constexpr int32_t kChunk = 256;

// The per-call shape of the turning card.
struct Card {
    bool firstHalf;
    double k;            // drawn height as a share of the frame height
    int64_t y0, y1, n;   // drawn rows [y0, y1), n of them
    int64_t s, dd;       // edge slant: S and Dd
};

Card CardOf(double f, int64_t W, int64_t H) {
    Card c;
    const int64_t halfW = W / 2, halfH = H / 2;
    c.firstHalf = f < 0.5;
    c.k = c.firstHalf ? std::cos(f * kPi) : std::cos((1.0 - f) * kPi);
    c.y0 = TruncInt64((1.0 - c.k) * double(halfH) + 0.5);
    c.y1 = TruncInt64(double(halfH) * (1.0 + c.k) - 0.5);
    c.n = c.y1 - c.y0;
    // The halves measure the half height from different ends; they may differ by one.
    const int64_t e = c.firstHalf ? ((c.y1 - halfH) * (W - halfW)) / H : ((halfH - c.y0) * (W - halfW)) / H;
    c.s = halfW + 2 * e;
    c.dd = 2 * W - 2 * c.s;
    return c;
}

// sx = floor(acc / len) for acc = (x - xl) * W, stepped by W per column
// without a division: quotient and remainder advance together (branch-free,
// for any frame size).
struct ColumnStepper {
    int64_t q, r, qStep, rStep, len;
    ColumnStepper(int64_t acc, int64_t W, int64_t len_)
        : q(acc / len_), r(acc % len_), qStep(W / len_), rStep(W % len_), len(len_) {}
    void Fill(int32_t *sx, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            sx[i] = int32_t(q);
            r += rStep;
            q += qStep;
            const int64_t carry = r >= len ? 1 : 0;
            r -= carry * len;
            q += carry;
        }
    }
};

// floor(n / d) for 0 <= n < 2^30 by multiply and shift as FixedDivisor
// derives it (s = 30 + bitlength(d), m = floor(2^s / d) + 1), with m (at most
// 2^31 + 1) held in 32 bits so that a loop of these divisions vectorises.
struct ColumnDivisor {
    uint32_t magic = 1;
    int shift = 0;
    ColumnDivisor() = default;
    explicit ColumnDivisor(uint32_t d) {
        int len = 0;
        while ((d >> len) != 0) ++len;
        shift = 30 + len;
        magic = uint32_t((uint64_t(1) << shift) / d + 1);
    }
    uint32_t Floor(uint32_t n) const { return uint32_t((uint64_t(n) * uint64_t(magic)) >> shift); }
};

// Numerators below this take the multiply-and-shift division.
constexpr int64_t kFastNumerators = int64_t(1) << 30;

// One luma row of the card: drawn columns [xs, xe) (empty when not drawn),
// left edge xl, source row sr, and its column stepping.
struct CardRow {
    int32_t xs = 0, xe = 0;
    int64_t xl = 0, sr = 0, len = 1;
    const uint8_t *srcY = nullptr, *srcU = nullptr, *srcV = nullptr;
    bool fast = true;
    int64_t acc0 = 0;
    ColumnDivisor byLen;
    ColumnStepper step{0, 1, 1};

    bool Has(int32_t x) const { return x >= xs && x < xe; }

    // Source columns of [x0, x1) (inside the span) into sx[0 ...], in order.
    void Columns(int32_t x0, int32_t x1, int64_t W, int32_t *sx) {
        if (fast) {
            // A local divisor: the stores to sx could otherwise change it.
            const uint32_t n0 = uint32_t(acc0 + (x0 - xs) * W), w = uint32_t(W);
            const ColumnDivisor d = byLen;
            for (int32_t i = 0; i < x1 - x0; ++i) sx[i] = int32_t(d.Floor(n0 + uint32_t(i) * w));
        } else {
            step.Fill(sx, x1 - x0);
        }
    }
};

// Row y of the card, with the per-row doubles evaluated as the reference does.
CardRow PlanRow(const Card &card, const Planes &src, const Geometry &g, int32_t y) {
    CardRow r;
    if (y < card.y0 || y >= card.y1 || y >= g.height) return r;
    const int64_t W = g.width;
    const int64_t m = y - card.y0;
    const int64_t t = card.firstHalf ? card.n - m : m;
    r.xl = TruncInt64(0.5 * (double(W) - (double(t) * double(card.dd) / double(card.n) + double(card.s))));
    r.sr = TruncInt64(double(m) / card.k + 0.5);
    r.xs = int32_t(r.xl > 0 ? (r.xl < W ? r.xl : W) : 0);
    r.xe = int32_t(W - r.xl < W ? (W - r.xl > 0 ? W - r.xl : 0) : W);
    if (r.xs >= r.xe) {
        r.xs = r.xe = 0;
        return r;
    }
    const int64_t len = W - 2 * r.xl;
    r.len = len;
    r.srcY = src.y + At(int32_t(r.sr), g.yPitch, 0);
    r.srcU = src.u + At(int32_t(r.sr / 2), g.uPitch, 0);
    r.srcV = src.v + At(int32_t(r.sr / 2), g.uPitch, 0);
    r.acc0 = (r.xs - r.xl) * W;
    // The largest numerator is (xe - 1 - xl) W; the usual frame sizes divide
    // by multiply and shift, each column on its own.
    r.fast = (int64_t(r.xe) - 1 - r.xl) * W < kFastNumerators;
    if (r.fast)
        r.byLen = ColumnDivisor(uint32_t(len));
    else
        r.step = ColumnStepper(r.acc0, W, len);
    return r;
}

// The chroma running mean of one output sample, in visiting order: the even
// row's even and odd pixel, then the odd row's. Even row: s, then (s + c) >> 1;
// odd row: (s + 2c)/3, then (s + 3c) >> 2. A pixel not drawn leaves the value
// as it is (the background 128 to begin with).
inline int32_t MeanOfFour(bool e0, bool e1, bool o0, bool o1, int32_t se0, int32_t se1, int32_t so0, int32_t so1) {
    int32_t c = 128;
    if (e0) c = se0;
    if (e1) c = (se1 + c) >> 1;
    if (o0) c = (so0 + 2 * c) / 3;
    if (o1) c = (so1 + 3 * c) >> 2;
    return c;
}

// dst[i] = src[sx[i]]. (Pointers as parameters: a byte store could otherwise
// be taken to change them, and every pixel would reload them.)
inline void GatherRow(const uint8_t *src, const int32_t *sx, uint8_t *dst, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        dst[i] = src[sx[i]];
        dst[i + 1] = src[sx[i + 1]];
        dst[i + 2] = src[sx[i + 2]];
        dst[i + 3] = src[sx[i + 3]];
    }
    for (; i < n; ++i) dst[i] = src[sx[i]];
}

// Source chroma columns of the pixel pair of sample i: sx[2i] / 2, sx[2i + 1] / 2.
struct PairColumns {
    int32_t j0, j1;
};
inline PairColumns PairAt(const int32_t *sx, int32_t i) { return {sx[2 * i] >> 1, sx[2 * i + 1] >> 1}; }

// The running mean of a sample whose four pixels are all drawn, from the even
// row's two source samples, then the odd row's:
// ((o1 + 3 ((o0 + 2 ((e1 + e0) >> 1)) / 3)) >> 2.
inline uint8_t MeanOfDrawn(int32_t e0, int32_t e1, int32_t o0, int32_t o1) {
    return uint8_t((o1 + 3 * ((o0 + 2 * ((e1 + e0) >> 1)) / 3)) >> 2);
}

// Chroma samples [0, n) of both planes with all four pixels drawn; the even
// row reads eU/eV at columns sxE, the odd row oU/oV at sxO.
inline void ChromaBothRows(const uint8_t *eU, const uint8_t *eV, const uint8_t *oU, const uint8_t *oV,
                           const int32_t *sxE, const int32_t *sxO, uint8_t *ou, uint8_t *ov, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const PairColumns e = PairAt(sxE, i), o = PairAt(sxO, i);
        ou[i] = MeanOfDrawn(eU[e.j0], eU[e.j1], oU[o.j0], oU[o.j1]);
        ov[i] = MeanOfDrawn(eV[e.j0], eV[e.j1], oV[o.j0], oV[o.j1]);
    }
}

// The same when both rows share their source columns.
inline void ChromaBothRowsShared(const uint8_t *eU, const uint8_t *eV, const uint8_t *oU, const uint8_t *oV,
                                 const int32_t *sx, uint8_t *ou, uint8_t *ov, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const PairColumns p = PairAt(sx, i);
        ou[i] = MeanOfDrawn(eU[p.j0], eU[p.j1], oU[p.j0], oU[p.j1]);
        ov[i] = MeanOfDrawn(eV[p.j0], eV[p.j1], oV[p.j0], oV[p.j1]);
    }
}

// Only the even row drawn: (e1 + e0) >> 1.
inline void ChromaEvenRow(const uint8_t *eU, const uint8_t *eV, const int32_t *sx, uint8_t *ou, uint8_t *ov,
                          int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const PairColumns p = PairAt(sx, i);
        ou[i] = uint8_t((eU[p.j1] + eU[p.j0]) >> 1);
        ov[i] = uint8_t((eV[p.j1] + eV[p.j0]) >> 1);
    }
}

// Only the odd row drawn, over the background 128: (o1 + 3 ((o0 + 256) / 3)) >> 2.
inline void ChromaOddRow(const uint8_t *oU, const uint8_t *oV, const int32_t *sx, uint8_t *ou, uint8_t *ov,
                         int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const PairColumns p = PairAt(sx, i);
        ou[i] = uint8_t((oU[p.j1] + 3 * ((oU[p.j0] + 256) / 3)) >> 2);
        ov[i] = uint8_t((oV[p.j1] + 3 * ((oV[p.j0] + 256) / 3)) >> 2);
    }
}

// Luma of one card row over [x0, x1) and its source columns, sx[i] for
// x0 + i (already there when `known`).
inline void LumaChunk(CardRow &r, int32_t x0, int32_t x1, int64_t W, uint8_t *oy, int32_t *sx, bool known) {
    const int32_t a = r.xs > x0 ? r.xs : x0, b = r.xe < x1 ? r.xe : x1;
    if (a >= b) return;
    if (!known) r.Columns(a, b, W, sx + (a - x0));
    GatherRow(r.srcY, sx + (a - x0), oy + a, b - a);
}

// One chroma row: its even luma row `e` and odd luma row `o` (either may be
// undrawn) resampled chunk by chunk, then each chroma sample of the chunk
// computed once. Luma is black outside the drawn spans, over the whole pitch.
void DrawRowPair(CardRow &e, CardRow &o, const Planes &out, const Geometry &g, int32_t cr) {
    const int64_t W = g.width;
    const int32_t ye = 2 * cr, yo = 2 * cr + 1;
    uint8_t *oyE = out.y + At(ye, g.yPitch, 0);
    uint8_t *oyO = yo < g.height ? out.y + At(yo, g.yPitch, 0) : nullptr;
    uint8_t *ou = out.u + At(cr, g.uPitch, 0), *ov = out.v + At(cr, g.uPitch, 0);
    std::memset(ou, kBlackC, size_t(g.uPitch));
    std::memset(ov, kBlackC, size_t(g.uPitch));
    std::memset(oyE, kBlackY, size_t(e.xs));
    std::memset(oyE + e.xe, kBlackY, size_t(g.yPitch - e.xe));
    if (oyO) {
        std::memset(oyO, kBlackY, size_t(o.xs));
        std::memset(oyO + o.xe, kBlackY, size_t(g.yPitch - o.xe));
    }
    const bool hasE = e.xs < e.xe, hasO = o.xs < o.xe;
    if (!hasE && !hasO) return;
    // The spans are centred on the same column, so one holds the other.
    const int32_t u0 = hasE && (!hasO || e.xs < o.xs) ? e.xs : o.xs;
    const int32_t u1 = hasE && (!hasO || e.xe > o.xe) ? e.xe : o.xe;
    // Whole pairs [i0, i1) drawn in every drawn row of the two: the narrower span.
    int32_t i0 = hasE ? e.xs : o.xs, i1 = hasE ? e.xe : o.xe;
    if (hasE && hasO) {
        i0 = i0 > o.xs ? i0 : o.xs;
        i1 = i1 < o.xe ? i1 : o.xe;
    }
    i0 = (i0 + 1) & ~1;
    i1 &= ~1;

    int32_t sxE[kChunk], sxOwn[kChunk];
    // Neighbouring rows often share their left edge, and so their columns.
    const bool shared = hasE && hasO && e.xl == o.xl;
    int32_t *sxO = shared ? sxE : sxOwn;
    for (int32_t x0 = u0 & ~1; x0 < u1; x0 += kChunk) {
        const int32_t x1 = x0 + kChunk < u1 ? x0 + kChunk : u1;
        if (hasE) LumaChunk(e, x0, x1, W, oyE, sxE, false);
        if (hasO) LumaChunk(o, x0, x1, W, oyO, sxO, shared);
        // Interior pairs of this chunk, then the rest with per-pixel checks.
        const int32_t a = i0 > x0 ? i0 : x0, b = i1 < x1 ? i1 : x1;
        for (int32_t x = x0; x < x1; x += 2) {
            if (x == a && a < b) {
                const int32_t i = x - x0, c = x >> 1, pairs = (b - x) / 2;
                if (shared)
                    ChromaBothRowsShared(e.srcU, e.srcV, o.srcU, o.srcV, sxE + i, ou + c, ov + c, pairs);
                else if (hasE && hasO)
                    ChromaBothRows(e.srcU, e.srcV, o.srcU, o.srcV, sxE + i, sxO + i, ou + c, ov + c, pairs);
                else if (hasE)
                    ChromaEvenRow(e.srcU, e.srcV, sxE + i, ou + c, ov + c, pairs);
                else
                    ChromaOddRow(o.srcU, o.srcV, sxO + i, ou + c, ov + c, pairs);
                x = b;
                if (x >= x1) break;
            }
            const int32_t i = x - x0, c = x >> 1;
            const bool e0 = e.Has(x), e1 = e.Has(x + 1), o0 = o.Has(x), o1 = o.Has(x + 1);
            if (!(e0 || e1 || o0 || o1)) continue;
            const auto at = [&](const uint8_t *row, bool has, const int32_t *sx, int32_t k) {
                return has ? int32_t(row[sx[k] >> 1]) : 0;
            };
            ou[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, at(e.srcU, e0, sxE, i), at(e.srcU, e1, sxE, i + 1),
                                       at(o.srcU, o0, sxO, i), at(o.srcU, o1, sxO, i + 1)));
            ov[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, at(e.srcV, e0, sxE, i), at(e.srcV, e1, sxE, i + 1),
                                       at(o.srcV, o0, sxO, i), at(o.srcV, o1, sxO, i + 1)));
        }
    }
}


// Rows whose column map changes its shift at most once per this many columns
// are drawn run by run; the others column by column.
constexpr int64_t kMinRun = 16;

// Whether row r is drawn and its source columns are long runs of one shift.
inline bool LongRuns(const CardRow &r, int64_t W) {
    const int64_t delta = W - r.len;
    return r.xs < r.xe && (delta < 0 ? -delta : delta) * kMinRun <= r.len;
}

// sx = ((x - xl) W) / L, as the accumulator of the literal row gives it.
inline int64_t SourceColumn(const CardRow &r, int64_t W, int64_t x) { return ((x - r.xl) * W) / r.len; }

// The run of the column map that starts at column x: sx, sx + 1, ... for
// `count` columns (at most to the end of the span). With remainder
// rem = (x - xl) W - sx L, column x + i keeps the shift while
// rem + i (W - L) stays in [0, L).
struct Run {
    int64_t sx, count;
};
inline Run RunAt(const CardRow &r, int64_t W, int64_t x) {
    const int64_t acc = (x - r.xl) * W, sx = acc / r.len, rem = acc % r.len, delta = W - r.len;
    int64_t count = r.xe - x;
    if (delta > 0) count = std::min(count, (r.len - rem + delta - 1) / delta);
    if (delta < 0) count = std::min(count, rem / -delta + 1);
    return {sx, count};
}

// Luma of one drawn row: each run of its column map one block copy, black
// around the span over the whole pitch.
void LumaRowRuns(const CardRow &r, int64_t W, uint8_t *oy, int32_t pitch) {
    std::memset(oy, kBlackY, size_t(r.xs));
    for (int64_t x = r.xs; x < r.xe;) {
        const Run run = RunAt(r, W, x);
        std::memcpy(oy + x, r.srcY + run.sx, size_t(run.count));
        x += run.count;
    }
    std::memset(oy + r.xe, kBlackY, size_t(pitch - r.xe));
}

// dst[i] = running mean of e0[i], e1[i], o0[i], o1[i]; a block copy when the
// four are one and the same source sample.
void ChromaSpan(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1, uint8_t *dst,
                int64_t n) {
    if (e0 == e1 && e0 == o0 && e0 == o1) {
        std::memcpy(dst, e0, size_t(n));
    } else if (e0 == e1 && o0 == o1) {
        // One sample of each row: a, a, b, b.
        for (int64_t i = 0; i < n; ++i) dst[i] = MeanOfDrawn(e0[i], e0[i], o0[i], o0[i]);
    } else if (e0 == o0 && e1 == o1) {
        // One source row read at an odd shift: a, b, a, b.
        for (int64_t i = 0; i < n; ++i) dst[i] = MeanOfDrawn(e0[i], e1[i], e0[i], e1[i]);
    } else {
        for (int64_t i = 0; i < n; ++i) dst[i] = MeanOfDrawn(e0[i], e1[i], o0[i], o1[i]);
    }
}

// One chroma sample c of both planes from its four luma pixels, each taken
// only where its row draws it.
void ChromaSample(const CardRow &e, const CardRow &o, int64_t W, int32_t c, uint8_t *ou, uint8_t *ov) {
    const int32_t x0 = 2 * c, x1 = 2 * c + 1;
    const bool e0 = e.Has(x0), e1 = e.Has(x1), o0 = o.Has(x0), o1 = o.Has(x1);
    const int64_t je0 = e0 ? SourceColumn(e, W, x0) >> 1 : 0, je1 = e1 ? SourceColumn(e, W, x1) >> 1 : 0;
    const int64_t jo0 = o0 ? SourceColumn(o, W, x0) >> 1 : 0, jo1 = o1 ? SourceColumn(o, W, x1) >> 1 : 0;
    ou[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, e.srcU[je0], e.srcU[je1], o.srcU[jo0], o.srcU[jo1]));
    ov[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, e.srcV[je0], e.srcV[je1], o.srcV[jo0], o.srcV[jo1]));
}

// A chroma row whose two luma rows are both drawn with long runs: luma run by
// run; chroma span by span where all four pixels of a sample lie inside one
// run of each row, sample by sample at the span edges and where a run ends
// inside a sample. Background 128 elsewhere over the whole pitch.
void DrawRowPairRuns(const CardRow &e, const CardRow &o, const Planes &out, const Geometry &g, int32_t cr) {
    const int64_t W = g.width;
    LumaRowRuns(e, W, out.y + At(2 * cr, g.yPitch, 0), g.yPitch);
    LumaRowRuns(o, W, out.y + At(2 * cr + 1, g.yPitch, 0), g.yPitch);
    uint8_t *ou = out.u + At(cr, g.uPitch, 0), *ov = out.v + At(cr, g.uPitch, 0);
    // Samples touched by either row, and those whose four pixels both rows draw.
    const int32_t lo = std::min(e.xs, o.xs) / 2, hi = (std::max(e.xe, o.xe) + 1) / 2;
    const int32_t in0 = std::min((std::max(e.xs, o.xs) + 1) / 2, hi), in1 = std::max(std::min(e.xe, o.xe) / 2, in0);
    std::memset(ou, kBlackC, size_t(lo));
    std::memset(ov, kBlackC, size_t(lo));
    std::memset(ou + hi, kBlackC, size_t(g.uPitch - hi));
    std::memset(ov + hi, kBlackC, size_t(g.uPitch - hi));
    for (int32_t c = lo; c < in0; ++c) ChromaSample(e, o, W, c, ou, ov);
    for (int32_t c = in0; c < in1;) {
        const Run re = RunAt(e, W, 2 * c), ro = RunAt(o, W, 2 * c);
        // Within both runs, pixel 2c + 2i reads sx + 2i and pixel 2c + 2i + 1 reads sx + 2i + 1.
        const int64_t n = std::min<int64_t>(std::min(re.count, ro.count) / 2, in1 - c);
        if (n == 0) {
            ChromaSample(e, o, W, c++, ou, ov);
            continue;
        }
        const int64_t e0 = re.sx >> 1, e1 = (re.sx + 1) >> 1, o0 = ro.sx >> 1, o1 = (ro.sx + 1) >> 1;
        ChromaSpan(e.srcU + e0, e.srcU + e1, o.srcU + o0, o.srcU + o1, ou + c, n);
        ChromaSpan(e.srcV + e0, e.srcV + e1, o.srcV + o0, o.srcV + o1, ov + c, n);
        c += int32_t(n);
    }
    for (int32_t c = in1; c < hi; ++c) ChromaSample(e, o, W, c, ou, ov);
}

}  // namespace

void ERASEFX_CALL Turn(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*out);
    // Height 0: nothing to fill, and the edge slant divides by the height.
    // Pitches too small for a row of samples would take the per-pixel pass
    // outside the planes: nothing is drawn either.
    if (!PitchesHoldRows420(g)) return;
    const Planes o = PlanesOf(*out);
    const int32_t cRows = ChromaRows(g.height);
    const Card card = CardOf(pr.position / pr.duration, g.width, g.height);

    // The card edge-on: the frame stays black.
    if (card.y0 >= card.y1) {
        FillBlock(o.y, g.yPitch, g.height, kBlackY);
        FillBlock(o.u, g.uPitch, cRows, kBlackC);
        FillBlock(o.v, g.uPitch, cRows, kBlackC);
        return;
    }

    const Planes src = PlanesOf(card.firstHalf ? *from : *to);
    for (int32_t cr = 0; cr < cRows; ++cr) {
        CardRow e = PlanRow(card, src, g, 2 * cr), od = PlanRow(card, src, g, 2 * cr + 1);
        if (LongRuns(e, g.width) && LongRuns(od, g.width))
            DrawRowPairRuns(e, od, o, g, cr);
        else
            DrawRowPair(e, od, o, g, cr);
    }
}

}  // namespace efx
