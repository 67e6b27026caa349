// "turn": the picture turns over about its horizontal centre line, with a
// simple perspective, on black. `from` shrinks toward the centre in the first
// half of the shaped progress, `to` opens from it in the second.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/divide.h"
#include "frame/extent.h"
#include "frame/gather.h"
#include "frame/isa.h"
#include "frame/mean.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/resample.h"
#include "frame/shaping.h"
#include "frame/short_copy.h"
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

// Numerators below this take the multiply-and-shift division.
constexpr int kFastBits = 30;
constexpr int64_t kFastNumerators = int64_t(1) << kFastBits;

// The plan of one luma row of the card: drawn columns [xs, xe) (empty when
// not drawn), left edge xl, source row sr, and how its column map is made.
struct CardRow {
    int32_t xs = 0, xe = 0;
    int64_t xl = 0, sr = 0, len = 1;
    const uint8_t *srcY = nullptr, *srcU = nullptr, *srcV = nullptr;
    bool fast = true;
    int64_t acc0 = 0;
    FixedDivisor byLen;
    ColumnStepper step{0, 1, 1};

    bool Has(int32_t x) const { return x >= xs && x < xe; }

    // Source columns of [x0, x1) (inside the span) into sx[0 ...], in order.
    void Columns(int32_t x0, int32_t x1, int64_t W, int32_t *sx) {
        if (fast) {
            // A local divisor: the stores to sx could otherwise change it.
            const uint32_t n0 = uint32_t(acc0 + (x0 - xs) * W), w = uint32_t(W);
            const FixedDivisor d = byLen;
            for (int32_t i = 0; i < x1 - x0; ++i) sx[i] = int32_t(d.Floor(n0 + uint32_t(i) * w));
        } else {
            step.Fill(sx, x1 - x0);
        }
    }
};

// Row y of the card, with the per-row doubles evaluated as the reference does;
// the divisor of `prev` (the row before) is taken over where the length is its.
CardRow PlanRow(const Card &card, const Planes &src, const Geometry &g, int32_t y, const CardRow &prev) {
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
        r.byLen = prev.fast && prev.len == len ? prev.byLen : FixedDivisor(uint32_t(len), kFastBits);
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
    if (o0) c = DivideBy3(uint16_t(so0 + 2 * c));
    if (o1) c = (so1 + 3 * c) >> 2;
    return c;
}

// Kernels over the samples of a chunk whose pixels are drawn in the rows
// named: the running mean from the gathered source samples (16-bit lanes:
// no intermediate exceeds 1020).
// Both rows: ((o1 + 3 ((o0 + 2 ((e1 + e0) >> 1)) / 3)) >> 2.
inline void MeanBothRows(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1, uint8_t *dst,
                         int32_t n) {
    RunningMeanOfFour(e0, e1, o0, o1, dst, n);
}
// Only the even row: (e1 + e0) >> 1.
inline void MeanEvenRow(const uint8_t *e0, const uint8_t *e1, uint8_t *dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = uint8_t((e1[i] + e0[i]) >> 1);
}
// Only the odd row, over the background 128: (o1 + 3 ((o0 + 256) / 3)) >> 2.
inline void MeanOddRow(const uint8_t *o0, const uint8_t *o1, uint8_t *dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t u = DivideBy3(uint16_t(o0[i] + 256));
        dst[i] = uint8_t((o1[i] + 3 * u) >> 2);
    }
}

// The same means read straight through the column maps, sample by sample
// (the SSE2 path where its block resampler refuses the pair): pixel pair p of
// a drawn row reads src[sx[2p]/2] and src[sx[2p + 1]/2].
template <bool kEven, bool kOdd>
inline void MeanThroughColumns(const uint8_t *eSrc, const uint8_t *oSrc, const int32_t *sxE, const int32_t *sxO,
                               uint8_t *dst, int32_t n) {
    for (int32_t p = 0; p < n; ++p) {
        const int32_t e0 = kEven ? eSrc[sxE[2 * p] >> 1] : 0, e1 = kEven ? eSrc[sxE[2 * p + 1] >> 1] : 0;
        const int32_t o0 = kOdd ? oSrc[sxO[2 * p] >> 1] : 0, o1 = kOdd ? oSrc[sxO[2 * p + 1] >> 1] : 0;
        if (kEven && kOdd)
            dst[p] = uint8_t((o1 + 3 * DivideBy3(uint16_t(o0 + 2 * ((e1 + e0) >> 1)))) >> 2);
        else if (kEven)
            dst[p] = uint8_t((e1 + e0) >> 1);
        else
            dst[p] = uint8_t((o1 + 3 * DivideBy3(uint16_t(o0 + 256))) >> 2);
    }
}

// Chroma columns of the pixel pairs of a chunk: even[p] = sx[2p]/2, odd[p] = sx[2p + 1]/2.
inline void PairColumns(const int32_t *sx, int32_t pairs, int32_t *even, int32_t *odd) {
    for (int32_t p = 0; p < pairs; ++p) {
        even[p] = sx[2 * p] >> 1;
        odd[p] = sx[2 * p + 1] >> 1;
    }
}

// The samples of one chunk's interior pairs, gathered per row and pixel.
struct ChunkChroma {
    int32_t e0[kChunk / 2], e1[kChunk / 2], o0[kChunk / 2], o1[kChunk / 2];
    uint8_t eu0[kChunk / 2], eu1[kChunk / 2], ev0[kChunk / 2], ev1[kChunk / 2];
    uint8_t ou0[kChunk / 2], ou1[kChunk / 2], ov0[kChunk / 2], ov1[kChunk / 2];
};

// One chroma row: its even luma row `e` and odd luma row `o` (either may be
// undrawn) resampled chunk by chunk, then each chroma sample of the chunk
// computed once. Luma is black outside the drawn spans, over the whole pitch.
inline void DrawRowPair(CardRow &e, CardRow &o, const Planes &out, const Geometry &g, int32_t cr, Isa isa) {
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
    ChunkChroma cc;
    // Neighbouring rows often share their left edge, and so their columns.
    const bool shared = hasE && hasO && e.xl == o.xl;
    int32_t *sxO = shared ? sxE : sxOwn;
    for (int32_t x0 = u0 & ~1; x0 < u1; x0 += kChunk) {
        const int32_t x1 = x0 + kChunk < u1 ? x0 + kChunk : u1;
        // Luma of each drawn row over its part of the chunk.
        for (CardRow *r : {&e, &o}) {
            const int32_t a = r->xs > x0 ? r->xs : x0, b = r->xe < x1 ? r->xe : x1;
            if (a >= b) continue;
            int32_t *sx = r == &e ? sxE : sxO;
            if (r == &e || !shared) r->Columns(a, b, W, sx + (a - x0));
            GatherBytes(isa, r->srcY, g.yPitch, sx + (a - x0), (r == &e ? oyE : oyO) + a, b - a);
        }
        // Interior pairs of this chunk: gather each pixel's source sample,
        // then the mean of the rows drawn.
        const int32_t a = i0 > x0 ? i0 : x0, b = i1 < x1 ? i1 : x1;
        if (a < b) {
            const int32_t i = a - x0, c = a >> 1, pairs = (b - a) / 2;
            if (isa == Isa::Sse2) {
                for (int plane = 0; plane < 2; ++plane) {
                    const uint8_t *eSrc = plane == 0 ? e.srcU : e.srcV, *oSrc = plane == 0 ? o.srcU : o.srcV;
                    uint8_t *dst = (plane == 0 ? ou : ov) + c;
                    if (hasE && hasO)
                        MeanThroughColumns<true, true>(eSrc, oSrc, sxE + i, sxO + i, dst, pairs);
                    else if (hasE)
                        MeanThroughColumns<true, false>(eSrc, oSrc, sxE + i, sxO + i, dst, pairs);
                    else
                        MeanThroughColumns<false, true>(eSrc, oSrc, sxE + i, sxO + i, dst, pairs);
                }
            } else {
            if (hasE) PairColumns(sxE + i, pairs, cc.e0, cc.e1);
            if (hasO && !shared) PairColumns(sxO + i, pairs, cc.o0, cc.o1);
            // Each map's offsets once for every row it reads: both planes, and
            // both rows where they share their columns.
            const uint8_t *eRows[4] = {e.srcU, e.srcV, o.srcU, o.srcV};
            uint8_t *firsts[4] = {cc.eu0, cc.ev0, cc.ou0, cc.ov0}, *seconds[4] = {cc.eu1, cc.ev1, cc.ou1, cc.ov1};
            if (shared) {
                GatherBytesMany(isa, eRows, 4, g.uPitch, cc.e0, firsts, pairs);
                GatherBytesMany(isa, eRows, 4, g.uPitch, cc.e1, seconds, pairs);
            } else {
                if (hasE) {
                    GatherBytesMany(isa, eRows, 2, g.uPitch, cc.e0, firsts, pairs);
                    GatherBytesMany(isa, eRows, 2, g.uPitch, cc.e1, seconds, pairs);
                }
                if (hasO) {
                    GatherBytesMany(isa, eRows + 2, 2, g.uPitch, cc.o0, firsts + 2, pairs);
                    GatherBytesMany(isa, eRows + 2, 2, g.uPitch, cc.o1, seconds + 2, pairs);
                }
            }
            if (hasE && hasO) {
                MeanBothRows(cc.eu0, cc.eu1, cc.ou0, cc.ou1, ou + c, pairs);
                MeanBothRows(cc.ev0, cc.ev1, cc.ov0, cc.ov1, ov + c, pairs);
            } else if (hasE) {
                MeanEvenRow(cc.eu0, cc.eu1, ou + c, pairs);
                MeanEvenRow(cc.ev0, cc.ev1, ov + c, pairs);
            } else {
                MeanOddRow(cc.ou0, cc.ou1, ou + c, pairs);
                MeanOddRow(cc.ov0, cc.ov1, ov + c, pairs);
            }
            }
        }
        // The pairs at the spans' ends, pixel by pixel.
        for (int32_t x = x0; x < x1; x += 2) {
            if (x == a && a < b) {
                x = b - 2;
                continue;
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

// Rows whose column map changes its shift at most once per this many columns,
// in frames up to kRunWidth wide, are drawn run by run; the others column by
// column.
constexpr int64_t kMinRun = 16;
constexpr int32_t kRunWidth = 8192;
constexpr int32_t kMaxRuns = kRunWidth / kMinRun + 2;

// Whether row r is drawn and its source columns are runs of one shift of
// minRun (at least kMinRun) columns or more.
inline bool LongRuns(const CardRow &r, int64_t W, int64_t minRun) {
    const int64_t delta = W - r.len;
    return r.xs < r.xe && W <= kRunWidth && (delta < 0 ? -delta : delta) * minRun <= r.len;
}

// floor(n / d) for d > 0.
inline int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The column map of a row as runs: on [begin[k], begin[k + 1]) (the last one
// up to xe) output column x reads source column x + shift[k]. With u = x - xl
// and d = W - L, sx = floor(u W / L) = u + floor(u d / L): the offset
// floor(u d / L) steps by one where u d crosses a multiple of L, and those
// places are followed as a quotient and remainder stepped by L, so a row
// costs two divisions.
struct RowRuns {
    int32_t count = 0;
    int32_t begin[kMaxRuns];
    int32_t shift[kMaxRuns];

    RowRuns(const CardRow &r, int64_t W) {
        const int64_t L = r.len, d = W - L, u1 = r.xe - r.xl;
        int64_t u = r.xs - r.xl, off = FloorDiv(u * d, L);
        if (d == 0) {
            Add(u, off, r.xl);
            return;
        }
        const int64_t ad = d > 0 ? d : -d;
        // d > 0: the offset m holds for ceil(mL/d) <= u < ceil((m + 1)L/d).
        // d < 0: the offset -m holds for floor((m - 1)L/|d|) + 1 <= u <= floor(mL/|d|).
        int64_t m = d > 0 ? off + 1 : -off;
        int64_t q = (m * L) / ad, rem = (m * L) % ad;
        const int64_t qs = L / ad, rs = L % ad;
        while (u < u1) {
            Add(u, off, r.xl);
            const int64_t next = d > 0 ? q + (rem > 0) : q + 1;
            u = next < u1 ? next : u1;
            off += d > 0 ? 1 : -1;
            q += qs;
            rem += rs;
            if (rem >= ad) {
                rem -= ad;
                ++q;
            }
        }
    }
    void Add(int64_t u, int64_t off, int64_t xl) {
        begin[count] = int32_t(u + xl);
        shift[count] = int32_t(off - xl);
        ++count;
    }
};

// Luma of one drawn row: each run one block copy, black around the span over
// the whole pitch. Blocks may run into the next run, never within 16 bytes of
// the span's end (so no read passes the source row's drawn columns by more
// than one).
void LumaRowRuns(const CardRow &r, const RowRuns &runs, uint8_t *oy, int32_t pitch) {
    std::memset(oy, kBlackY, size_t(r.xs));
    for (int32_t k = 0; k < runs.count; ++k) {
        const int32_t x0 = runs.begin[k], x1 = k + 1 < runs.count ? runs.begin[k + 1] : r.xe;
        const int32_t room = r.xe - 16 - x0;
        CopyBytesIntoNext(r.srcY + (x0 + runs.shift[k]), oy + x0, size_t(x1 - x0), size_t(room > 0 ? room : 0));
    }
    std::memset(oy + r.xe, kBlackY, size_t(pitch - r.xe));
}

// dst[i] = running mean of e0[i], e1[i], o0[i], o1[i]; a block copy when the
// four are one and the same source sample.
void ChromaSpan(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1, uint8_t *dst,
                int64_t n, Isa isa) {
    if (e0 == e1 && e0 == o0 && e0 == o1) {
        CopyBytes(e0, dst, size_t(n));
    } else if (isa != Isa::Sse2 && RunningMeanOfFourWide(isa, e0, e1, o0, o1, dst, int32_t(n))) {
        // Wider lanes on the AVX paths (SSE2's many short segments skip the call).
    } else if (e0 == e1 && o0 == o1) {
        // One sample of each row: a, a, b, b.
        MeanBothRows(e0, e0, o0, o0, dst, int32_t(n));
    } else if (e0 == o0 && e1 == o1) {
        // One source row read at an odd shift: a, b, a, b.
        MeanBothRows(e0, e1, e0, e1, dst, int32_t(n));
    } else {
        MeanBothRows(e0, e1, o0, o1, dst, int32_t(n));
    }
}

// Source column of drawn pixel x of row r.
inline int32_t SourceColumn(const CardRow &r, int64_t W, int32_t x) {
    const int64_t acc = (x - r.xl) * W;
    return int32_t(r.fast ? int64_t(r.byLen.Floor(uint32_t(acc))) : acc / r.len);
}

// One chroma sample c of both planes from its four luma pixels, each taken
// only where its row draws it.
void ChromaSample(const CardRow &e, const CardRow &o, int64_t W, int32_t c, uint8_t *ou, uint8_t *ov) {
    const int32_t x0 = 2 * c, x1 = 2 * c + 1;
    const bool e0 = e.Has(x0), e1 = e.Has(x1), o0 = o.Has(x0), o1 = o.Has(x1);
    const int32_t je0 = e0 ? SourceColumn(e, W, x0) >> 1 : 0, je1 = e1 ? SourceColumn(e, W, x1) >> 1 : 0;
    const int32_t jo0 = o0 ? SourceColumn(o, W, x0) >> 1 : 0, jo1 = o1 ? SourceColumn(o, W, x1) >> 1 : 0;
    ou[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, e.srcU[je0], e.srcU[je1], o.srcU[jo0], o.srcU[jo1]));
    ov[c] = uint8_t(MeanOfFour(e0, e1, o0, o1, e.srcV[je0], e.srcV[je1], o.srcV[jo0], o.srcV[jo1]));
}

// A chroma row whose two luma rows are both drawn with long runs: luma run by
// run; chroma segment by segment where the two rows keep their shifts (pixel
// x + 2i reads x + 2i + shift, so sample c + i reads (2c + shift)/2 + i),
// sample by sample where a run of either row ends inside a sample and at the
// span edges. Background 128 elsewhere over the whole pitch.
inline void DrawRowPairRuns(const CardRow &e, const CardRow &o, const Planes &out, const Geometry &g, int32_t cr,
                            Isa isa) {
    const int64_t W = g.width;
    const RowRuns re(e, W), ro(o, W);
    LumaRowRuns(e, re, out.y + At(2 * cr, g.yPitch, 0), g.yPitch);
    LumaRowRuns(o, ro, out.y + At(2 * cr + 1, g.yPitch, 0), g.yPitch);
    uint8_t *ou = out.u + At(cr, g.uPitch, 0), *ov = out.v + At(cr, g.uPitch, 0);
    // Samples touched by either row, and those whose four pixels both rows draw.
    const int32_t lo = std::min(e.xs, o.xs) / 2, hi = (std::max(e.xe, o.xe) + 1) / 2;
    const int32_t in0 = std::min((std::max(e.xs, o.xs) + 1) / 2, hi), in1 = std::max(std::min(e.xe, o.xe) / 2, in0);
    std::memset(ou, kBlackC, size_t(lo));
    std::memset(ov, kBlackC, size_t(lo));
    std::memset(ou + hi, kBlackC, size_t(g.uPitch - hi));
    std::memset(ov + hi, kBlackC, size_t(g.uPitch - hi));
    for (int32_t c = lo; c < in0; ++c) ChromaSample(e, o, W, c, ou, ov);
    int32_t ke = 0, ko = 0;  // the runs holding pixel 2c
    const auto runEnd = [](const RowRuns &r, int32_t k, int32_t xe) { return k + 1 < r.count ? r.begin[k + 1] : xe; };
    for (int32_t c = in0; c < in1;) {
        const int32_t x = 2 * c;
        while (runEnd(re, ke, e.xe) <= x) ++ke;
        while (runEnd(ro, ko, o.xe) <= x) ++ko;
        const int32_t end = std::min(runEnd(re, ke, e.xe), runEnd(ro, ko, o.xe));
        const int32_t n = std::min((end - x) / 2, in1 - c);
        if (n == 0) {
            ChromaSample(e, o, W, c++, ou, ov);
            continue;
        }
        const int32_t se = re.shift[ke], so = ro.shift[ko];
        const int32_t e0 = (x + se) >> 1, e1 = (x + 1 + se) >> 1, o0 = (x + so) >> 1, o1 = (x + 1 + so) >> 1;
        ChromaSpan(e.srcU + e0, e.srcU + e1, o.srcU + o0, o.srcU + o1, ou + c, n, isa);
        ChromaSpan(e.srcV + e0, e.srcV + e1, o.srcV + o0, o.srcV + o1, ov + c, n, isa);
        c += n;
    }
    for (int32_t c = in1; c < hi; ++c) ChromaSample(e, o, W, c, ou, ov);
}

// Luma of drawn row r outside [b0, b1), pixel by pixel, black around its span
// over the whole pitch.
void LumaEdges(const CardRow &r, int64_t W, uint8_t *oy, int32_t pitch, int32_t b0, int32_t b1) {
    std::memset(oy, kBlackY, size_t(r.xs));
    for (int32_t x = r.xs; x < b0; ++x) oy[x] = r.srcY[SourceColumn(r, W, x)];
    for (int32_t x = b1; x < r.xe; ++x) oy[x] = r.srcY[SourceColumn(r, W, x)];
    std::memset(oy + r.xe, kBlackY, size_t(pitch - r.xe));
}

// A chroma row whose two luma rows are both drawn, by the block resampler
// over the samples whose four pixels both rows draw; the pixels and samples
// at the spans' ends one by one. False, with nothing written, where the
// resampler cannot take the pair.
bool DrawRowPairBlocks(const CardRow &e, const CardRow &o, const Planes &out, const Geometry &g, int32_t cr, Isa isa,
                       ResampleMaps &maps) {
    const int64_t W = g.width;
    const int32_t lo = std::min(e.xs, o.xs) / 2, hi = (std::max(e.xe, o.xe) + 1) / 2;
    const int32_t in0 = std::min((std::max(e.xs, o.xs) + 1) / 2, hi), in1 = std::max(std::min(e.xe, o.xe) / 2, in0);
    uint8_t *oyE = out.y + At(2 * cr, g.yPitch, 0), *oyO = out.y + At(2 * cr + 1, g.yPitch, 0);
    uint8_t *ou = out.u + At(cr, g.uPitch, 0), *ov = out.v + At(cr, g.uPitch, 0);
    const ResampleRow re{e.srcY, e.srcU, e.srcV, e.xl, e.len}, ro{o.srcY, o.srcU, o.srcV, o.xl, o.len};
    if (!ResampleRowPair(isa, re, ro, W, g.yPitch, g.uPitch, ResampleOut{oyE, oyO, ou, ov}, 2 * in0, 2 * in1,
                         &maps))
        return false;
    LumaEdges(e, W, oyE, g.yPitch, 2 * in0, 2 * in1);
    LumaEdges(o, W, oyO, g.yPitch, 2 * in0, 2 * in1);
    std::memset(ou, kBlackC, size_t(lo));
    std::memset(ov, kBlackC, size_t(lo));
    std::memset(ou + hi, kBlackC, size_t(g.uPitch - hi));
    std::memset(ov + hi, kBlackC, size_t(g.uPitch - hi));
    for (int32_t c = lo; c < in0; ++c) ChromaSample(e, o, W, c, ou, ov);
    for (int32_t c = in1; c < hi; ++c) ChromaSample(e, o, W, c, ou, ov);
    return true;
}

// The row pairs on the AVX2 path: the column maps and means in wider vectors.
EFX_AVX2_FUNCTION void DrawRowPairAvx2(CardRow &e, CardRow &o, const Planes &out, const Geometry &g, int32_t cr) {
    DrawRowPair(e, o, out, g, cr, Isa::Avx2);
}
EFX_AVX2_FUNCTION void DrawRowPairRunsAvx2(const CardRow &e, const CardRow &o, const Planes &out, const Geometry &g,
                                           int32_t cr, Isa isa) {
    DrawRowPairRuns(e, o, out, g, cr, isa);
}

}  // namespace

void ERASEFX_CALL Turn(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                       TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*outFrame);
    // Height 0: nothing to fill, and the edge slant divides by the height.
    // Pitches too small for a row of samples would take the per-pixel pass
    // outside the planes: nothing is drawn either.
    if (!PitchesHoldRows420(g)) return;
    const Planes out = PlanesOf(*outFrame);
    const int32_t cRows = ChromaRows(g.height);
    const Card card = CardOf(pr.position / pr.duration, g.width, g.height);

    // The card edge-on: the frame stays black.
    if (card.y0 >= card.y1) {
        FillBlock(out.y, g.yPitch, g.height, kBlackY);
        FillBlock(out.u, g.uPitch, cRows, kBlackC);
        FillBlock(out.v, g.uPitch, cRows, kBlackC);
        return;
    }

    const Planes src = PlanesOf(card.firstHalf ? *fromFrame : *toFrame);
    const Isa isa = ActiveIsa();
    // Runs shorter than this are gathered instead: on the shuffling paths the
    // block resampler outruns the run copies for any row of more than one
    // shift, on SSE2 (byte-shift networks) for runs under 64 columns.
    const int64_t minRun = isa == Isa::Sse2 ? int64_t(64) : int64_t(1) << 40;
    // Neighbouring rows mostly share their edge: their maps are kept.
    ResampleMaps maps;
    // The chroma rows [c0, c1) hold a drawn luma row; those above and below
    // are black, each band in one fill over the whole pitch.
    const int32_t c0 = int32_t(card.y0 / 2), c1 = std::min(int32_t((card.y1 + 1) / 2), cRows);
    FillBlock(out.y, g.yPitch, 2 * c0, kBlackY);
    FillBlock(out.u, g.uPitch, c0, kBlackC);
    FillBlock(out.v, g.uPitch, c0, kBlackC);
    FillBlock(out.y + At(2 * c1, g.yPitch, 0), g.yPitch, g.height - 2 * c1, kBlackY);
    FillBlock(out.u + At(c1, g.uPitch, 0), g.uPitch, cRows - c1, kBlackC);
    FillBlock(out.v + At(c1, g.uPitch, 0), g.uPitch, cRows - c1, kBlackC);
    // Each pair planned a pair ahead: its divisions then overlap the drawing.
    CardRow nextE = PlanRow(card, src, g, 2 * c0, CardRow{}), nextO = PlanRow(card, src, g, 2 * c0 + 1, nextE);
    for (int32_t cr = c0; cr < c1; ++cr) {
        CardRow e = nextE, od = nextO;
        if (cr + 1 < c1) {
            nextE = PlanRow(card, src, g, 2 * cr + 2, od);
            nextO = PlanRow(card, src, g, 2 * cr + 3, nextE);
        }
        const bool runs = LongRuns(e, g.width, minRun) && LongRuns(od, g.width, minRun);
        if (isa == Isa::Sse2) {
            if (runs)
                DrawRowPairRuns(e, od, out, g, cr, isa);
            else if (!(e.xs < e.xe && od.xs < od.xe && DrawRowPairBlocks(e, od, out, g, cr, isa, maps)))
                DrawRowPair(e, od, out, g, cr, isa);
        } else if (runs)
            DrawRowPairRunsAvx2(e, od, out, g, cr, isa);
        else if (!(e.xs < e.xe && od.xs < od.xe && DrawRowPairBlocks(e, od, out, g, cr, isa, maps)))
            DrawRowPairAvx2(e, od, out, g, cr);
    }
}

}  // namespace efx
