// "turn": the picture turns over about its horizontal centre line, with a
// simple perspective, on black. `from` shrinks toward the centre in the first
// half of the shaped progress, `to` opens from it in the second.
#include <cmath>
#include <cstring>

#include "frame/divide.h"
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

// Numerators below this take the multiply-and-shift division.
constexpr int64_t kFastNumerators = int64_t(1) << 30;

// Chroma running mean of one row over the pixels x0 ... x0 + count - 1, in
// order, for both chroma planes. Even row: an even pixel sets s, an odd one
// averages with the value there ((s + c) >> 1). Odd row: (s + 2c)/3 on even
// pixels, (s + 3c) >> 2 on odd ones. A pixel whose neighbour was not drawn
// mixes with what `out` already holds (the background, or the even row's value).
template <bool kOddRow>
inline int32_t MeanEven(int32_t s, int32_t c) {
    return kOddRow ? (s + 2 * c) / 3 : s;
}
template <bool kOddRow>
inline int32_t MeanOdd(int32_t s, int32_t c) {
    return kOddRow ? (s + 3 * c) >> 2 : (s + c) >> 1;
}

template <bool kOddRow>
inline void ChromaMean(const uint8_t *su, const uint8_t *sv, uint8_t *du, uint8_t *dv, const int32_t *sx, int32_t x0,
                       int32_t count) {
    int32_t i = 0;
    if (x0 & 1) {
        const int32_t c = x0 >> 1, j = sx[0] >> 1;
        du[c] = uint8_t(MeanOdd<kOddRow>(su[j], du[c]));
        dv[c] = uint8_t(MeanOdd<kOddRow>(sv[j], dv[c]));
        i = 1;
    }
    for (; i + 1 < count; i += 2) {
        const int32_t c = (x0 + i) >> 1, j0 = sx[i] >> 1, j1 = sx[i + 1] >> 1;
        du[c] = uint8_t(MeanOdd<kOddRow>(su[j1], MeanEven<kOddRow>(su[j0], du[c])));
        dv[c] = uint8_t(MeanOdd<kOddRow>(sv[j1], MeanEven<kOddRow>(sv[j0], dv[c])));
    }
    if (i < count) {
        const int32_t c = (x0 + i) >> 1, j = sx[i] >> 1;
        du[c] = uint8_t(MeanEven<kOddRow>(su[j], du[c]));
        dv[c] = uint8_t(MeanEven<kOddRow>(sv[j], dv[c]));
    }
}

// One drawn row: luma columns [xs, xe) resampled from source row `sr`, black
// around them over the whole pitch, chroma means into chroma row y/2.
void DrawRow(const Planes &src, const Planes &o, const Geometry &g, int32_t y, int64_t sr, int32_t xs, int32_t xe,
             int64_t xl) {
    const int64_t W = g.width, len = W - 2 * xl;
    uint8_t *oy = o.y + At(y, g.yPitch, 0);
    const uint8_t *sy = src.y + At(int32_t(sr), g.yPitch, 0);
    const ptrdiff_t cOut = At(y / 2, g.uPitch, 0), cSrc = At(int32_t(sr / 2), g.uPitch, 0);
    std::memset(oy, kBlackY, size_t(xs));
    std::memset(oy + xe, kBlackY, size_t(g.yPitch - xe));
    const int64_t acc0 = (xs - xl) * W;
    // The largest numerator is (xe - 1 - xl) W; the usual frame sizes divide
    // by multiply and shift, each column on its own.
    const bool fast = (int64_t(xe) - 1 - xl) * W < kFastNumerators;
    const FixedDivisor byLen(uint32_t(fast ? len : 1), 30);
    ColumnStepper step(acc0, W, len);
    int32_t sx[kChunk];
    for (int32_t x = xs; x < xe; x += kChunk) {
        const int32_t count = xe - x < kChunk ? xe - x : kChunk;
        if (fast) {
            const uint32_t n0 = uint32_t(acc0 + (x - xs) * W), w = uint32_t(W);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t c = int32_t(byLen.Floor(n0 + uint32_t(i) * w));
                sx[i] = c;
                oy[x + i] = sy[c];
            }
        } else {
            step.Fill(sx, count);
            for (int32_t i = 0; i < count; ++i) oy[x + i] = sy[sx[i]];
        }
        if (y & 1)
            ChromaMean<true>(src.u + cSrc, src.v + cSrc, o.u + cOut, o.v + cOut, sx, x, count);
        else
            ChromaMean<false>(src.u + cSrc, src.v + cSrc, o.u + cOut, o.v + cOut, sx, x, count);
    }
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
    const int64_t W = g.width, H = g.height;
    const Card card = CardOf(pr.position / pr.duration, W, H);

    // The card edge-on: the frame stays black.
    if (card.y0 >= card.y1) {
        FillBlock(o.y, g.yPitch, g.height, kBlackY);
        FillBlock(o.u, g.uPitch, cRows, kBlackC);
        FillBlock(o.v, g.uPitch, cRows, kBlackC);
        return;
    }

    const Planes src = PlanesOf(card.firstHalf ? *from : *to);
    // Chroma row by chroma row: black first, then the running means of its
    // (up to) two luma rows; every luma row is black outside its drawn span.
    for (int32_t cr = 0; cr < cRows; ++cr) {
        std::memset(o.u + At(cr, g.uPitch, 0), kBlackC, size_t(g.uPitch));
        std::memset(o.v + At(cr, g.uPitch, 0), kBlackC, size_t(g.uPitch));
        for (int32_t y = 2 * cr; y <= 2 * cr + 1 && y < g.height; ++y) {
            int32_t xs = 0, xe = 0;
            int64_t xl = 0, sr = 0;
            if (y >= card.y0 && y < card.y1) {
                const int64_t m = y - card.y0;
                const int64_t t = card.firstHalf ? card.n - m : m;
                xl = TruncInt64(0.5 * (double(W) - (double(t) * double(card.dd) / double(card.n) + double(card.s))));
                sr = TruncInt64(double(m) / card.k + 0.5);
                xs = int32_t(xl > 0 ? (xl < W ? xl : W) : 0);
                xe = int32_t(W - xl < W ? (W - xl > 0 ? W - xl : 0) : W);
            }
            if (xs < xe)
                DrawRow(src, o, g, y, sr, xs, xe, xl);
            else
                std::memset(o.y + At(y, g.yPitch, 0), kBlackY, size_t(g.yPitch));
        }
    }
}

}  // namespace efx
