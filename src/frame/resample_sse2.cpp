// The row-pair resampler on SSE2, which has no byte shuffle: each block of
// pixels is gathered from one 16-byte window by a network of whole-register
// byte shifts, each stage moving the lanes its mask picks by 1, 2, 4 or 8.
// A map that stretches (len >= W) steps by 0 or 1 column per pixel: pixel i
// of a block reads window byte i - e[i], e nondecreasing by steps of 0 or 1,
// and the stages run 8, 4, 2, 1. A map that shrinks steps by 1 or 2: pixel i
// of a half block of 8 reads byte i + d[i], d likewise, and the stages run 1,
// 2, 4. On such maps two pixels whose paths through the stages meet have the
// same shift left to make (stretching) or never meet (shrinking), so every
// stage's masks follow from the block's offsets alone, worked out from them
// by moving the shifts left to make through the stages backwards. Chroma
// reads the same offsets from the chroma row with each sample doubled, so
// one set of masks serves the three planes.
#include "frame/resample.h"

#include "frame/mean.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define EFX_RESAMPLE_SSE2 1
#endif

namespace efx {

#if defined(EFX_RESAMPLE_SSE2)
namespace {

// Widest frame and longest map whose columns and remainders fit 16-bit lanes.
constexpr int64_t kMaxWidth = 8192;
constexpr int64_t kMaxLen = 16383;
constexpr int32_t kBlock = 16;

// Stages needed for shifts up to `most`: its bit length.
inline int StagesFor(int64_t most) {
    int n = 0;
    while (most > 0) ++n, most >>= 1;
    return n;
}

// One row's column map over 16-pixel blocks in 16-bit lanes: column q and
// remainder r of (x - xl) W / len for pixels 0-7 (a) and 8-15 (b).
struct RowMap {
    __m128i qa, qb, ra, rb, stepQ, stepR, lenLess1, len;
    RowMap(const ResampleRow &row, int64_t W) {
        qa = qb = ra = rb = _mm_setzero_si128();
        const int32_t L = int32_t(row.len);
        len = _mm_set1_epi16(int16_t(L));
        lenLess1 = _mm_set1_epi16(int16_t(L - 1));
        stepQ = _mm_set1_epi16(int16_t((16 * W) / L));
        stepR = _mm_set1_epi16(int16_t((16 * W) % L));
    }
    // The map at pixel x (x >= xl), by one division.
    void Start(const ResampleRow &row, int64_t W, int32_t x) {
        const uint32_t acc = uint32_t((x - row.xl) * W), L = uint32_t(row.len), qs = uint32_t(W) / L,
                       rs = uint32_t(W) % L;
        alignas(16) int16_t q[16], r[16];
        uint32_t cq = acc / L, cr = acc % L;
        for (int j = 0; j < 16; ++j) {
            q[j] = int16_t(cq), r[j] = int16_t(cr);
            cr += rs;
            cq += qs;
            if (cr >= L) cr -= L, ++cq;
        }
        qa = _mm_load_si128(reinterpret_cast<const __m128i *>(q));
        qb = _mm_load_si128(reinterpret_cast<const __m128i *>(q + 8));
        ra = _mm_load_si128(reinterpret_cast<const __m128i *>(r));
        rb = _mm_load_si128(reinterpret_cast<const __m128i *>(r + 8));
    }
    // On by 16 pixels: r += sr with a carry into q where r reaches len.
    void Advance() {
        Step(qa, ra);
        Step(qb, rb);
    }

private:
    void Step(__m128i &q, __m128i &r) const {
        r = _mm_add_epi16(r, stepR);
        const __m128i carry = _mm_cmpgt_epi16(r, lenLess1);
        r = _mm_sub_epi16(r, _mm_and_si128(carry, len));
        q = _mm_sub_epi16(_mm_add_epi16(q, stepQ), carry);
    }
};

inline int32_t FirstLane(__m128i v) { return _mm_cvtsi128_si32(v) & 0xFFFF; }

// Lane 0 of v in every 16-bit lane (no trip through a scalar register).
inline __m128i SpreadFirst(__m128i v) { return _mm_shuffle_epi32(_mm_shufflelo_epi16(v, 0), 0); }

// w where m is clear, s where it is set.
inline __m128i Blend(__m128i m, __m128i s, __m128i w) { return _mm_xor_si128(w, _mm_and_si128(m, _mm_xor_si128(w, s))); }

// The masks of one block: a stretch's stages over 16 lanes from one window
// (mA, at baseA), or a shrink's over two halves of 8 (mA at baseA, mB at baseB).
struct BlockNet {
    __m128i mA[4], mB[4];
    int32_t baseA, baseB;
};

// Lanes whose shift left to make has bit s, then that bit cleared and the
// movers moved s lanes on: down for a stretch's paths, backwards, and up for
// a shrink's.
template <int kShift, bool kUp>
inline __m128i Stage(__m128i &rest) {
    const __m128i bit = _mm_set1_epi8(char(kShift));
    const __m128i m = _mm_cmpeq_epi8(_mm_and_si128(rest, bit), bit);
    const __m128i left = _mm_andnot_si128(bit, rest), movers = _mm_and_si128(m, left);
    const __m128i moved = kUp ? _mm_slli_si128(movers, kShift) : _mm_srli_si128(movers, kShift);
    rest = _mm_or_si128(_mm_andnot_si128(m, left), moved);
    return m;
}

// The stages a row's blocks need: stretching, e[i] <= 15 - floor(15 W / len);
// shrinking, per half of 8, d[i] <= ceil(7 W / len) - 7 (at least one).
inline int StagesOf(const ResampleRow &row, int64_t W) {
    const int64_t L = row.len;
    const int n = W > L ? StagesFor((7 * W + L - 1) / L - 7) : StagesFor(15 - (15 * W) / L);
    return n > 0 ? n : 1;
}

// A stretch: e[i] = i - (q[i] - q[0]), bits taken lowest first.
template <int kStages>
inline void StretchMasks(const RowMap &m, BlockNet &n) {
    const int32_t q0 = FirstLane(m.qa);
    const __m128i b = SpreadFirst(m.qa);
    const __m128i off = _mm_packus_epi16(_mm_sub_epi16(m.qa, b), _mm_sub_epi16(m.qb, b));
    __m128i rest = _mm_sub_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), off);
    n.baseA = q0;
    if (kStages > 0) n.mA[0] = Stage<1, false>(rest);
    if (kStages > 1) n.mA[1] = Stage<2, false>(rest);
    if (kStages > 2) n.mA[2] = Stage<4, false>(rest);
    if (kStages > 3) n.mA[3] = Stage<8, false>(rest);
}

// One half of a shrink: d[i] = q[i] - q[0] - i over 8 lanes (the rest 0),
// bits taken highest first.
template <int kStages>
inline void ShrinkHalf(__m128i q, __m128i *mask, int32_t &base) {
    base = FirstLane(q);
    const __m128i d = _mm_sub_epi16(_mm_sub_epi16(q, SpreadFirst(q)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    __m128i rest = _mm_packus_epi16(d, _mm_setzero_si128());
    if (kStages > 2) mask[2] = Stage<4, true>(rest);
    if (kStages > 1) mask[1] = Stage<2, true>(rest);
    if (kStages > 0) mask[0] = Stage<1, true>(rest);
}

template <bool kShrink, int kStages>
inline void Masks(const RowMap &m, BlockNet &n) {
    if (kShrink) {
        ShrinkHalf<kStages>(m.qa, n.mA, n.baseA);
        ShrinkHalf<kStages>(m.qb, n.mB, n.baseB);
    } else {
        StretchMasks<kStages>(m, n);
    }
}

// A window through a stretch's stages (8, 4, 2, 1: lane p takes lane p - s).
template <int kStages>
inline __m128i Stretch(__m128i w, const __m128i *mask) {
    if (kStages > 3) w = Blend(mask[3], _mm_slli_si128(w, 8), w);
    if (kStages > 2) w = Blend(mask[2], _mm_slli_si128(w, 4), w);
    if (kStages > 1) w = Blend(mask[1], _mm_slli_si128(w, 2), w);
    if (kStages > 0) w = Blend(mask[0], _mm_slli_si128(w, 1), w);
    return w;
}

// A window through a shrink's stages (1, 2, 4: lane p takes lane p + s).
template <int kStages>
inline __m128i Shrink(__m128i w, const __m128i *mask) {
    if (kStages > 0) w = Blend(mask[0], _mm_srli_si128(w, 1), w);
    if (kStages > 1) w = Blend(mask[1], _mm_srli_si128(w, 2), w);
    if (kStages > 2) w = Blend(mask[2], _mm_srli_si128(w, 4), w);
    return w;
}

inline __m128i Load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline __m128i Load8(const uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); }

// The chroma samples of luma columns base + j, j < 16, in lane j: the row
// from base/2 with every sample doubled, one byte on where base is odd.
inline __m128i Doubled(const uint8_t *c, int32_t base) {
    const uint8_t *p = c + (base >> 1);
    return _mm_unpacklo_epi8(Load8(p), Load8(p + (base & 1)));
}

// The block's 16 pixels of a source row (luma, or chroma doubled).
template <bool kShrink, int kStages, bool kChroma>
inline __m128i Gather(const uint8_t *src, const BlockNet &n) {
    const auto window = [&](int32_t base) { return kChroma ? Doubled(src, base) : Load16(src + base); };
    if (!kShrink) return Stretch<kStages>(window(n.baseA), n.mA);
    return _mm_unpacklo_epi64(Shrink<kStages>(window(n.baseA), n.mA), Shrink<kStages>(window(n.baseB), n.mB));
}

// A block's gathers of one row: luma, and the chroma of each pixel.
struct RowGather {
    __m128i y, u, v;
};

// The highest window base whose luma window of 16 and doubled chroma window
// (9 samples from base/2) lie inside the rows.
inline ptrdiff_t LastBase(ptrdiff_t yLimit, ptrdiff_t cLimit) {
    return std::min(yLimit - 16, 2 * (cLimit - 9) + 1);
}

// Where every window of the block lies inside the rows (the last of its
// bases is the highest).
inline bool InRows(const BlockNet &n, bool shrink, ptrdiff_t lastBase) {
    return (shrink ? n.baseB : n.baseA) <= lastBase;
}

// The block pixel by pixel, for windows that would pass the rows' ends.
inline RowGather GatherScalar(const ResampleRow &row, const RowMap &m) {
    alignas(16) int16_t q[16];
    alignas(16) uint8_t y[16], u[16], v[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(q), m.qa);
    _mm_store_si128(reinterpret_cast<__m128i *>(q + 8), m.qb);
    for (int j = 0; j < 16; ++j) {
        y[j] = row.y[q[j]];
        u[j] = row.u[q[j] >> 1];
        v[j] = row.v[q[j] >> 1];
    }
    return {_mm_load_si128(reinterpret_cast<const __m128i *>(y)), _mm_load_si128(reinterpret_cast<const __m128i *>(u)),
            _mm_load_si128(reinterpret_cast<const __m128i *>(v))};
}

template <bool kShrink, int kStages>
inline RowGather GatherRow(const ResampleRow &row, const RowMap &m, const BlockNet &n, ptrdiff_t lastBase) {
    if (!InRows(n, kShrink, lastBase)) return GatherScalar(row, m);
    return {Gather<kShrink, kStages, false>(row.y, n), Gather<kShrink, kStages, true>(row.u, n),
            Gather<kShrink, kStages, true>(row.v, n)};
}

// Both rows block by block; the odd row takes the even row's masks where the
// two share their map, and its chroma gathers where they also share their
// chroma rows. The last block ends at x1, over part of the one before.
template <bool kShrinkE, int kStagesE, bool kShrinkO, int kStagesO>
void Pair(const ResampleRow &e, const ResampleRow &o, int64_t W, ptrdiff_t yLimit, ptrdiff_t cLimit,
          const ResampleOut &out, int32_t x0, int32_t x1) {
    RowMap me(e, W), mo(o, W);
    const bool sameMap = e.xl == o.xl && e.len == o.len, sameChroma = sameMap && e.u == o.u && e.v == o.v;
    me.Start(e, W, x0);
    if (!sameMap) mo.Start(o, W, x0);
    uint8_t *const yE = out.yE, *const yO = out.yO, *const u = out.u, *const v = out.v;
    const ptrdiff_t lastBase = LastBase(yLimit, cLimit);
    const int32_t blocks = (x1 - x0 + kBlock - 1) / kBlock;
    for (int32_t k = 0; k < blocks; ++k) {
        int32_t x = x0 + kBlock * k;
        if (k + 1 == blocks && x + kBlock > x1) {
            x = x1 - kBlock;
            me.Start(e, W, x);
            if (!sameMap) mo.Start(o, W, x);
        }
        BlockNet ne{}, no{};
        Masks<kShrinkE, kStagesE>(me, ne);
        const RowGather ge = GatherRow<kShrinkE, kStagesE>(e, me, ne, lastBase);
        RowGather go;
        if (sameMap) {
            const bool in = InRows(ne, kShrinkE, lastBase);
            go = in ? RowGather{Gather<kShrinkE, kStagesE, false>(o.y, ne), ge.u, ge.v} : GatherScalar(o, me);
            if (!sameChroma && in) {
                go.u = Gather<kShrinkE, kStagesE, true>(o.u, ne);
                go.v = Gather<kShrinkE, kStagesE, true>(o.v, ne);
            }
        } else {
            Masks<kShrinkO, kStagesO>(mo, no);
            go = GatherRow<kShrinkO, kStagesO>(o, mo, no, lastBase);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(yE + x), ge.y);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(yO + x), go.y);
        const __m128i mu = RunningMeanOfPairs(ge.u, go.u), mv = RunningMeanOfPairs(ge.v, go.v);
        const __m128i uv = _mm_packus_epi16(mu, mv);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(u + x / 2), uv);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(v + x / 2), _mm_srli_si128(uv, 8));
        me.Advance();
        if (!sameMap) mo.Advance();
    }
}

}  // namespace

bool ResampleRowPairSse2(const ResampleRow &e, const ResampleRow &o, int64_t W, ptrdiff_t yLimit, ptrdiff_t cLimit,
                         const ResampleOut &out, int32_t x0, int32_t x1) {
    // A shrink's half block spans up to 15 columns: steps of 1 or 2 only.
    const auto fits = [&](const ResampleRow &r) { return r.len <= kMaxLen && 15 * W <= 29 * r.len; };
    if (W > kMaxWidth || !fits(e) || !fits(o) || x1 - x0 < kBlock) return false;
    const bool se = W > e.len, so = W > o.len;
    // Both rows through the stages the more demanding one needs (a stage
    // more than a row needs moves none of its lanes); a shrink needs 3 at most.
    const int stages = std::max(StagesOf(e, W), StagesOf(o, W));
    const auto pair = [&](auto shrinkE, auto stagesE, auto shrinkO, auto stagesO) {
        Pair<decltype(shrinkE)::value, decltype(stagesE)::value, decltype(shrinkO)::value, decltype(stagesO)::value>(
            e, o, W, yLimit, cLimit, out, x0, x1);
    };
    using Yes = std::true_type;
    using No = std::false_type;
    using std::integral_constant;
    if (se != so) {
        if (se) pair(Yes{}, integral_constant<int, 3>{}, No{}, integral_constant<int, 4>{});
        else pair(No{}, integral_constant<int, 4>{}, Yes{}, integral_constant<int, 3>{});
    } else if (se) {
        if (stages == 1) pair(Yes{}, integral_constant<int, 1>{}, Yes{}, integral_constant<int, 1>{});
        else if (stages == 2) pair(Yes{}, integral_constant<int, 2>{}, Yes{}, integral_constant<int, 2>{});
        else pair(Yes{}, integral_constant<int, 3>{}, Yes{}, integral_constant<int, 3>{});
    } else {
        if (stages == 1) pair(No{}, integral_constant<int, 1>{}, No{}, integral_constant<int, 1>{});
        else if (stages == 2) pair(No{}, integral_constant<int, 2>{}, No{}, integral_constant<int, 2>{});
        else if (stages == 3) pair(No{}, integral_constant<int, 3>{}, No{}, integral_constant<int, 3>{});
        else pair(No{}, integral_constant<int, 4>{}, No{}, integral_constant<int, 4>{});
    }
    return true;
}

#else
// Targets without SSE2 (WebAssembly without SIMD, for one): left to the caller.
bool ResampleRowPairSse2(const ResampleRow &, const ResampleRow &, int64_t, ptrdiff_t, ptrdiff_t, const ResampleOut &,
                         int32_t, int32_t) {
    return false;
}
#endif

}  // namespace efx
