#include "frame/resample.h"

#include <algorithm>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define EFX_RESAMPLE_AVX2 1
#endif

namespace efx {
namespace {

// Widest frame and longest map whose columns and remainders fit 16-bit lanes.
constexpr int64_t kMaxWidth = 8192;
constexpr int64_t kMaxLen = 16383;
constexpr int32_t kBlock = 32;

// Whether 16 neighbouring columns of a map span at most 29 source columns
// (so their chroma columns span at most 15): floor((len - 1 + 15 W) / len) <= 29.
inline bool NarrowMap(int64_t W, int64_t len) { return 15 * W <= 29 * len; }

// (d W / len, d W % len) for the strides the blocks step by: pixels 0 ... 8
// from a single pixel's by adding with carry, then doubled and summed (one
// division per row).
struct Strides {
    int32_t q[9], r[9];
    int32_t q16, r16, q32, r32, q48, r48, q64, r64;
    Strides(int64_t W, int64_t L) : len(int32_t(L)) {
        const int32_t qs = int32_t(W / L), rs = int32_t(W % L);
        q[0] = r[0] = 0;
        for (int32_t d = 1; d <= 8; ++d) Sum(q[d - 1], r[d - 1], qs, rs, q[d], r[d]);
        Sum(q[8], r[8], q[8], r[8], q16, r16);
        Sum(q16, r16, q16, r16, q32, r32);
        Sum(q32, r32, q16, r16, q48, r48);
        Sum(q32, r32, q32, r32, q64, r64);
    }

private:
    int32_t len;
    void Sum(int32_t aq, int32_t ar, int32_t bq, int32_t br, int32_t &q_, int32_t &r_) const {
        // Branch-free: the carry depends on the data.
        const int32_t r = ar + br, carry = r >= len ? 1 : 0;
        r_ = r - carry * len;
        q_ = aq + bq + carry;
    }
};

#if defined(EFX_RESAMPLE_AVX2)
// floor(acc / len) and its remainder for the first pixel of a row's range
// (in 32 bits: acc < 8192 * 16383).
inline void FirstColumn(const ResampleRow &row, int64_t W, int32_t x, int32_t &q, int32_t &r) {
    const uint32_t acc = uint32_t((x - row.xl) * W), L = uint32_t(row.len);
    q = int32_t(acc / L);
    r = int32_t(acc % L);
}

// Where a row's block offsets come from: stepped from its map, stepped and
// kept, or read from a kept map.
enum class MapUse { kStep, kStepAndKeep, kKept };

// A map is kept with all that its offsets depend on.
struct MapKey {
    int64_t W;
    int32_t x0, x1, lastBase, block;
};

inline bool Holds(const ResampleMaps::Slot &s, const ResampleRow &row, const MapKey &key) {
    return s.xl == row.xl && s.len == row.len && s.width == key.W && s.x0 == key.x0 && s.x1 == key.x1 &&
           s.lastBase == key.lastBase && s.block == key.block;
}

// The kept map of `row` over [x0, x1), or a slot other than `keep` to keep
// it in (use says which).
inline ResampleMaps::Slot *SlotFor(ResampleMaps &maps, const ResampleRow &row, const MapKey &key,
                                   const ResampleMaps::Slot *keep, MapUse &use) {
    for (ResampleMaps::Slot &s : maps.slots)
        if (Holds(s, row, key)) {
            use = MapUse::kKept;
            return &s;
        }
    ResampleMaps::Slot *s = &maps.slots[maps.next];
    if (s == keep) s = &maps.slots[maps.next ^= 1];
    maps.next ^= 1;
    s->xl = row.xl;
    s->len = row.len;
    s->width = key.W;
    s->x0 = key.x0;
    s->x1 = key.x1;
    s->lastBase = key.lastBase;
    s->block = key.block;
    use = MapUse::kStepAndKeep;
    return s;
}

// The last even base of a window of `window` luma bytes, read no further
// than yLimit nor twice cLimit (so the chroma window of half as many at half
// of it ends within the chroma rows).
inline int32_t LastEvenBase(ptrdiff_t yLimit, ptrdiff_t cLimit, int32_t window) {
    const ptrdiff_t limit = yLimit < 2 * cLimit ? yLimit : 2 * cLimit;
    return int32_t((limit - window) & ~ptrdiff_t(1));
}

#define EFX_RESAMPLE_TARGET __attribute__((target("avx2,bmi2")))

// The map of one row over a block of 32 pixels in 16-bit lanes: column q and
// remainder r of (x - xl) W / len, pixels 0-7 and 16-23 in `a`, 8-15 and
// 24-31 in `b`, so that one pack puts each half block in its own 128-bit lane;
// and the columns of pixels 0 and 16 again in scalars, for the halves' bases.
struct BlockMap {
    __m256i qa, qb, ra, rb;
    __m256i stepQ, stepR, lenLess1, len;
    int32_t q0, r0, q16, r16, sq, sr, len0;
};

// q += sq, r += sr (sr <= len), carrying one where r reaches len.
EFX_RESAMPLE_TARGET inline void Step(__m256i &q, __m256i &r, __m256i sq, __m256i sr, __m256i lenLess1, __m256i len) {
    r = _mm256_add_epi16(r, sr);
    const __m256i carry = _mm256_cmpgt_epi16(r, lenLess1);
    r = _mm256_sub_epi16(r, _mm256_and_si256(carry, len));
    q = _mm256_sub_epi16(_mm256_add_epi16(q, sq), carry);
}

// q += sq, r += sr (sr <= len) in scalars, branch-free.
inline void StepScalar(int32_t &q, int32_t &r, int32_t sq, int32_t sr, int32_t len) {
    r += sr;
    const int32_t carry = r >= len ? 1 : 0;
    r -= carry * len;
    q += sq + carry;
}

// The map at pixel x (x >= xl): the first column by division, pixels 1-7 of
// each lane by the steps of 1 ... 7 pixels, then +16 in the high lanes and +8
// for `b`.
EFX_RESAMPLE_TARGET inline void StartMap(BlockMap &m, const ResampleRow &row, int64_t W, int32_t x) {
    const Strides st(W, row.len);
    m.len = _mm256_set1_epi16(int16_t(row.len));
    m.lenLess1 = _mm256_set1_epi16(int16_t(row.len - 1));
    int16_t jq[8], jr[8];
    for (int j = 0; j < 8; ++j) jq[j] = int16_t(st.q[j]), jr[j] = int16_t(st.r[j]);
    const __m128i iq = _mm_loadu_si128(reinterpret_cast<const __m128i *>(jq));
    const __m128i ir = _mm_loadu_si128(reinterpret_cast<const __m128i *>(jr));
    FirstColumn(row, W, x, m.q0, m.r0);
    m.len0 = int32_t(row.len);
    m.q16 = m.q0;
    m.r16 = m.r0;
    StepScalar(m.q16, m.r16, st.q16, st.r16, m.len0);
    m.sq = st.q32;
    m.sr = st.r32;
    m.qa = _mm256_set1_epi16(int16_t(m.q0));
    m.ra = _mm256_set1_epi16(int16_t(m.r0));
    Step(m.qa, m.ra, _mm256_broadcastsi128_si256(iq), _mm256_broadcastsi128_si256(ir), m.lenLess1, m.len);
    const __m256i highLane = _mm256_setr_epi64x(0, 0, -1, -1);
    Step(m.qa, m.ra, _mm256_and_si256(_mm256_set1_epi16(int16_t(st.q16)), highLane),
         _mm256_and_si256(_mm256_set1_epi16(int16_t(st.r16)), highLane), m.lenLess1, m.len);
    m.qb = m.qa;
    m.rb = m.ra;
    Step(m.qb, m.rb, _mm256_set1_epi16(int16_t(st.q[8])), _mm256_set1_epi16(int16_t(st.r[8])), m.lenLess1, m.len);
    m.stepQ = _mm256_set1_epi16(int16_t(st.q32));
    m.stepR = _mm256_set1_epi16(int16_t(st.r32));
}

EFX_RESAMPLE_TARGET inline void Advance(BlockMap &m) {
    Step(m.qa, m.ra, m.stepQ, m.stepR, m.lenLess1, m.len);
    Step(m.qb, m.rb, m.stepQ, m.stepR, m.lenLess1, m.len);
    StepScalar(m.q0, m.r0, m.sq, m.sr, m.len0);
    StepScalar(m.q16, m.r16, m.sq, m.sr, m.len0);
}

// Back by d pixels (0 < d < 32).
EFX_RESAMPLE_TARGET inline void Retreat(BlockMap &m, int64_t W, int64_t L, int32_t d) {
    // Back by d is forward by len - (d W % len) in the remainder, one less in
    // the column: forward by (-(d W / len) - 1, len - d W % len).
    const int32_t q = int32_t((d * W) / L), r = int32_t((d * W) % L);
    const __m256i sq = _mm256_set1_epi16(int16_t(-q - 1)), sr = _mm256_set1_epi16(int16_t(L - r));
    Step(m.qa, m.ra, sq, sr, m.lenLess1, m.len);
    Step(m.qb, m.rb, sq, sr, m.lenLess1, m.len);
    StepScalar(m.q0, m.r0, -q - 1, int32_t(L) - r, m.len0);
    StepScalar(m.q16, m.r16, -q - 1, int32_t(L) - r, m.len0);
}

// The block's columns as byte offsets from each half's even base: its first
// column rounded down to even or, near the row's end, the last window the
// row holds.
EFX_RESAMPLE_TARGET inline __m256i Offsets(const BlockMap &m, int32_t lastBase, int32_t &base0, int32_t &base1) {
    base0 = std::min(m.q0 & ~1, lastBase);
    base1 = std::min(m.q16 & ~1, lastBase);
    const __m256i b = _mm256_setr_m128i(_mm_set1_epi16(int16_t(base0)), _mm_set1_epi16(int16_t(base1)));
    return _mm256_packus_epi16(_mm256_sub_epi16(m.qa, b), _mm256_sub_epi16(m.qb, b));
}

// 32 bytes, each half from 32 source bytes at its own base: two 16-byte
// windows, the one each offset falls in chosen by its bit 4.
EFX_RESAMPLE_TARGET inline __m256i Gather32(const uint8_t *src, int32_t base0, int32_t base1, __m256i off) {
    const __m256i lo = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(src + base1),
                                           reinterpret_cast<const __m128i *>(src + base0));
    const __m256i hi = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(src + base1 + 16),
                                           reinterpret_cast<const __m128i *>(src + base0 + 16));
    // Bit 4 of each byte to its bit 7 (offsets are below 32).
    const __m256i second = _mm256_slli_epi16(off, 3);
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(lo, off), _mm256_shuffle_epi8(hi, off), second);
}

// 32 bytes, each half from 16 source bytes at its own base (offsets below 16).
EFX_RESAMPLE_TARGET inline __m256i Gather16(const uint8_t *src, int32_t base0, int32_t base1, __m256i off) {
    const __m256i w = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(src + base1),
                                          reinterpret_cast<const __m128i *>(src + base0));
    return _mm256_shuffle_epi8(w, off);
}

// The running mean of each pixel pair of the even row's gather `e` and the
// odd row's `o`: ((o1 + 3 ((o0 + 2 ((e1 + e0) >> 1)) / 3)) >> 2 per 16-bit
// lane, the division by 3 of x <= 765 as the high half of x * 21846 (exact
// on that range).
// The even row's two samples are summed by one byte multiply-add: 2 ((e1 +
// e0) >> 1) is that sum with its low bit cleared.
EFX_RESAMPLE_TARGET inline __m256i MeanOfPairs(__m256i e, __m256i o) {
    const __m256i sum = _mm256_maddubs_epi16(e, _mm256_set1_epi8(1));
    const __m256i x =
        _mm256_add_epi16(_mm256_and_si256(o, _mm256_set1_epi16(0x00FF)), _mm256_and_si256(sum, _mm256_set1_epi16(-2)));
    const __m256i u = _mm256_mulhi_epu16(x, _mm256_set1_epi16(21846));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(o, 8), _mm256_add_epi16(u, _mm256_add_epi16(u, u))), 2);
}

// Pixels kChunk at most of one row per pass, the even row's chroma gathers
// kept for the odd row's pass.
constexpr int32_t kChunk = 256;

// `blocks` blocks of one row from pixel x: luma stored; the even row's
// chroma gathers to eu, ev, the odd row's meaned with them into the chroma
// rows; the offsets stepped from the map (then advanced past each block),
// stepped and kept, or read from a kept map, as kUse says.
template <bool kOdd, MapUse kUse>
EFX_RESAMPLE_TARGET inline void RowBlocks(BlockMap &m, const ResampleRow &row, int32_t yLast, uint8_t *yDst,
                                          uint8_t *eu, uint8_t *ev, uint8_t *uDst, uint8_t *vDst, int32_t blocks,
                                          uint8_t *keptOff, int32_t *keptBase) {
    // Locals: the byte stores could otherwise change the row's pointers.
    const uint8_t *const y = row.y, *const u = row.u, *const v = row.v;
    for (int32_t k = 0; k < blocks; ++k) {
        int32_t b0, b1;
        __m256i off;
        if (kUse == MapUse::kKept) {
            off = _mm256_load_si256(reinterpret_cast<const __m256i *>(keptOff) + k);
            b0 = keptBase[2 * k];
            b1 = keptBase[2 * k + 1];
        } else {
            off = Offsets(m, yLast, b0, b1);
            if (kUse == MapUse::kStepAndKeep) {
                _mm256_store_si256(reinterpret_cast<__m256i *>(keptOff) + k, off);
                keptBase[2 * k] = b0;
                keptBase[2 * k + 1] = b1;
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(yDst + kBlock * k), Gather32(y, b0, b1, off));
        // The bases are even: chroma column q/2 lies off/2 from base/2.
        const __m256i coff = _mm256_and_si256(_mm256_srli_epi16(off, 1), _mm256_set1_epi8(0x7F));
        const __m256i gu = Gather16(u, b0 >> 1, b1 >> 1, coff), gv = Gather16(v, b0 >> 1, b1 >> 1, coff);
        __m256i *bu = reinterpret_cast<__m256i *>(eu) + k, *bv = reinterpret_cast<__m256i *>(ev) + k;
        if (kOdd) {
            // Samples 0-7 | 8-15 of u and of v: u's 16 to the low half, v's to the high.
            const __m256i uv = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(MeanOfPairs(_mm256_load_si256(bu), gu), MeanOfPairs(_mm256_load_si256(bv), gv)),
                0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(uDst + 16 * k), _mm256_castsi256_si128(uv));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(vDst + 16 * k), _mm256_extracti128_si256(uv, 1));
        } else {
            _mm256_store_si256(bu, gu);
            _mm256_store_si256(bv, gv);
        }
        if (kUse != MapUse::kKept) Advance(m);
    }
}

// One row of the pair over blocks [k0, k0 + blocks) from pixel x, as `use` says.
template <bool kOdd>
EFX_RESAMPLE_TARGET inline void RowBlocksAs(MapUse use, BlockMap &m, const ResampleRow &row, int32_t yLast,
                                            uint8_t *yDst, uint8_t *eu, uint8_t *ev, uint8_t *uDst, uint8_t *vDst,
                                            int32_t blocks, ResampleMaps::Slot *slot, int32_t k0) {
    uint8_t *off = slot ? slot->off + kBlock * k0 : nullptr;
    int32_t *base = slot ? slot->base + 2 * k0 : nullptr;
    if (use == MapUse::kKept)
        RowBlocks<kOdd, MapUse::kKept>(m, row, yLast, yDst, eu, ev, uDst, vDst, blocks, off, base);
    else if (use == MapUse::kStepAndKeep)
        RowBlocks<kOdd, MapUse::kStepAndKeep>(m, row, yLast, yDst, eu, ev, uDst, vDst, blocks, off, base);
    else
        RowBlocks<kOdd, MapUse::kStep>(m, row, yLast, yDst, eu, ev, uDst, vDst, blocks, off, base);
}

// The maps of the pair's rows: kept ones where they hold them, else stepped
// (and kept where there is room).
inline void ChooseMaps(ResampleMaps *maps, const ResampleRow &e, const ResampleRow &o, const MapKey &key,
                       MapUse &useE, MapUse &useO, ResampleMaps::Slot *&sE, ResampleMaps::Slot *&sO) {
    useE = useO = MapUse::kStep;
    sE = sO = nullptr;
    if (!maps || key.x1 - key.x0 > ResampleMaps::kWidth) return;
    sE = SlotFor(*maps, e, key, nullptr, useE);
    // The odd row of the same map reads what the even row's pass keeps.
    if (o.xl == e.xl && o.len == e.len)
        sO = sE, useO = MapUse::kKept;
    else
        sO = SlotFor(*maps, o, key, sE, useO);
}

// What the two rows of a pair share: nothing, their map (the odd row reads
// the even row's offsets), or their map and their chroma rows (the odd row's
// chroma gathers are then the even row's).
enum class Share { kNone, kMap, kMapAndChroma };

// The share of a pair whose rows' maps are sE and sO (null: not kept).
inline Share ShareOf(const ResampleRow &e, const ResampleRow &o, const ResampleMaps::Slot *sE,
                     const ResampleMaps::Slot *sO) {
    const bool sameMap = (sE && sO == sE) || (!sE && o.xl == e.xl && o.len == e.len);
    return !sameMap ? Share::kNone : e.u == o.u && e.v == o.v ? Share::kMapAndChroma : Share::kMap;
}

// Both rows from kept maps, block by block in one pass: no map to step, so
// both rows' gathers and their means stay in registers; what the rows share
// is read and gathered once.
template <Share kShare>
EFX_RESAMPLE_TARGET inline void KeptPair(const ResampleRow &e, const ResampleRow &o, const ResampleOut &out,
                                         const ResampleMaps::Slot &sE, const ResampleMaps::Slot &sO, int32_t x0,
                                         int32_t x1) {
    const uint8_t *const ey = e.y, *const eu = e.u, *const ev = e.v, *const oy = o.y, *const ou = o.u, *const ov = o.v;
    uint8_t *const yE = out.yE, *const yO = out.yO, *const u = out.u, *const v = out.v;
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    const int32_t blocks = (x1 - x0 + kBlock - 1) / kBlock;
    for (int32_t k = 0; k < blocks; ++k) {
        // The last block ends at x1, over part of the one before.
        const int32_t x = k + 1 < blocks ? x0 + kBlock * k : x1 - kBlock;
        constexpr bool kSame = kShare != Share::kNone;
        const __m256i offE = _mm256_load_si256(reinterpret_cast<const __m256i *>(sE.off) + k);
        const __m256i offO = kSame ? offE : _mm256_load_si256(reinterpret_cast<const __m256i *>(sO.off) + k);
        const int32_t e0 = sE.base[2 * k], e1 = sE.base[2 * k + 1];
        const int32_t o0 = kSame ? e0 : sO.base[2 * k], o1 = kSame ? e1 : sO.base[2 * k + 1];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(yE + x), Gather32(ey, e0, e1, offE));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(yO + x), Gather32(oy, o0, o1, offO));
        // The bases are even: chroma column q/2 lies off/2 from base/2.
        const __m256i cE = _mm256_and_si256(_mm256_srli_epi16(offE, 1), low7);
        const __m256i cO = kSame ? cE : _mm256_and_si256(_mm256_srli_epi16(offO, 1), low7);
        const __m256i gEu = Gather16(eu, e0 >> 1, e1 >> 1, cE), gEv = Gather16(ev, e0 >> 1, e1 >> 1, cE);
        constexpr bool kOneChroma = kShare == Share::kMapAndChroma;
        const __m256i gOu = kOneChroma ? gEu : Gather16(ou, o0 >> 1, o1 >> 1, cO);
        const __m256i gOv = kOneChroma ? gEv : Gather16(ov, o0 >> 1, o1 >> 1, cO);
        const __m256i mu = MeanOfPairs(gEu, gOu), mv = MeanOfPairs(gEv, gOv);
        // Samples 0-7 | 8-15 of u and of v: u's 16 to the low half, v's to the high.
        const __m256i uv = _mm256_permute4x64_epi64(_mm256_packus_epi16(mu, mv), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(u + x / 2), _mm256_castsi256_si128(uv));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v + x / 2), _mm256_extracti128_si256(uv, 1));
    }
}

__attribute__((flatten)) EFX_RESAMPLE_TARGET void RowPairAvx2(const ResampleRow &e, const ResampleRow &o, int64_t W,
                                                              ptrdiff_t yLimit, ptrdiff_t cLimit,
                                                              const ResampleOut &out, int32_t x0, int32_t x1,
                                                              ResampleMaps *maps) {
    // The last even window base of 32 luma bytes; its chroma window of 16
    // then ends within the chroma row too.
    const int32_t yLast = LastEvenBase(yLimit, cLimit, 32);
    MapUse useE, useO;
    ResampleMaps::Slot *sE, *sO;
    ChooseMaps(maps, e, o, MapKey{W, x0, x1, yLast, kBlock}, useE, useO, sE, sO);
    if (useE == MapUse::kKept && useO == MapUse::kKept) {
        const Share share = ShareOf(e, o, sE, sO);
        if (share == Share::kMapAndChroma) return KeptPair<Share::kMapAndChroma>(e, o, out, *sE, *sO, x0, x1);
        if (share == Share::kMap) return KeptPair<Share::kMap>(e, o, out, *sE, *sO, x0, x1);
        return KeptPair<Share::kNone>(e, o, out, *sE, *sO, x0, x1);
    }
    BlockMap me{}, mo{};
    if (useE != MapUse::kKept) StartMap(me, e, W, x0);
    if (useO != MapUse::kKept) StartMap(mo, o, W, x0);
    alignas(32) uint8_t eu[kChunk], ev[kChunk];
    const auto blocksAt = [&](int32_t x, int32_t blocks, int32_t k0) {
        RowBlocksAs<false>(useE, me, e, yLast, out.yE + x, eu, ev, nullptr, nullptr, blocks, sE, k0);
        RowBlocksAs<true>(useO, mo, o, yLast, out.yO + x, eu, ev, out.u + x / 2, out.v + x / 2, blocks, sO, k0);
    };
    int32_t x = x0, k = 0;
    for (; x + kChunk <= x1; x += kChunk, k += kChunk / kBlock) blocksAt(x, kChunk / kBlock, k);
    const int32_t rest = (x1 - x) / kBlock;
    blocksAt(x, rest, k);
    x += rest * kBlock;
    k += rest;
    // The last pixels as one more block ending at x1, over part of the one before.
    if (x < x1) {
        if (useE != MapUse::kKept) Retreat(me, W, e.len, kBlock - (x1 - x));
        if (useO != MapUse::kKept) Retreat(mo, W, o.len, kBlock - (x1 - x));
        blocksAt(x1 - kBlock, 1, k);
    }
}

// The AVX-512 path: blocks of 64 pixels, the same lane order per 128-bit lane
// (a: pixels 16k + 0-7, b: 16k + 8-15), luma by one two-table byte permute
// from 128 source bytes (96 where the row allows), chroma by one permute from
// 64; both rows of a pair in one pass.
#define EFX_RESAMPLE_TARGET512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2,bmi2")))
constexpr int32_t kBlock512 = 64;
// Every lane: the zero-masked forms, whose headers leave no lane undefined.
constexpr __mmask64 kAll = ~__mmask64(0);

struct BlockMap512 {
    __m512i qa, qb, ra, rb;
    __m512i stepQ, stepR, lenLess1, len;
    // The first pixel's column and remainder again in scalars, so that the
    // block's base is at hand without a trip out of the vector.
    int32_t q0, r0, sq0, sr0, len0;
};



EFX_RESAMPLE_TARGET512 inline void Step(__m512i &q, __m512i &r, __m512i sq, __m512i sr, __m512i lenLess1,
                                        __m512i len) {
    r = _mm512_add_epi16(r, sr);
    const __mmask32 carry = _mm512_cmpgt_epi16_mask(r, lenLess1);
    r = _mm512_mask_sub_epi16(r, carry, r, len);
    q = _mm512_mask_add_epi16(_mm512_add_epi16(q, sq), carry, _mm512_add_epi16(q, sq), _mm512_set1_epi16(1));
}

// Per 128-bit lane k, the value v[k] in each of its words.
EFX_RESAMPLE_TARGET512 inline __m512i PerLane(int64_t v0, int64_t v1, int64_t v2, int64_t v3) {
    const auto w = [](int64_t v) { return int(uint32_t(uint16_t(v)) * 0x10001u); };
    return _mm512_setr_epi32(w(v0), w(v0), w(v0), w(v0), w(v1), w(v1), w(v1), w(v1), w(v2), w(v2), w(v2), w(v2), w(v3),
                             w(v3), w(v3), w(v3));
}

EFX_RESAMPLE_TARGET512 inline void StartMap(BlockMap512 &m, const ResampleRow &row, int64_t W, int32_t x) {
    const Strides st(W, row.len);
    m.len = _mm512_set1_epi16(int16_t(row.len));
    m.lenLess1 = _mm512_set1_epi16(int16_t(row.len - 1));
    // The steps of pixels 0 ... 7 in every 128-bit lane.
    alignas(64) int16_t jq[32], jr[32];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 4; ++k) jq[8 * k + j] = int16_t(st.q[j]), jr[8 * k + j] = int16_t(st.r[j]);
    FirstColumn(row, W, x, m.q0, m.r0);
    m.len0 = int32_t(row.len);
    m.sq0 = st.q64;
    m.sr0 = st.r64;
    m.qa = _mm512_set1_epi16(int16_t(m.q0));
    m.ra = _mm512_set1_epi16(int16_t(m.r0));
    Step(m.qa, m.ra, _mm512_load_si512(jq), _mm512_load_si512(jr), m.lenLess1, m.len);
    Step(m.qa, m.ra, PerLane(0, st.q16, st.q32, st.q48), PerLane(0, st.r16, st.r32, st.r48), m.lenLess1,
         m.len);
    m.qb = m.qa;
    m.rb = m.ra;
    Step(m.qb, m.rb, _mm512_set1_epi16(int16_t(st.q[8])), _mm512_set1_epi16(int16_t(st.r[8])), m.lenLess1, m.len);
    m.stepQ = _mm512_set1_epi16(int16_t(st.q64));
    m.stepR = _mm512_set1_epi16(int16_t(st.r64));
}

EFX_RESAMPLE_TARGET512 inline void Advance(BlockMap512 &m) {
    Step(m.qa, m.ra, m.stepQ, m.stepR, m.lenLess1, m.len);
    Step(m.qb, m.rb, m.stepQ, m.stepR, m.lenLess1, m.len);
    StepScalar(m.q0, m.r0, m.sq0, m.sr0, m.len0);
}

// Back by d pixels (0 < d < 64), as forward by (-(d W / len) - 1, len - d W % len).
EFX_RESAMPLE_TARGET512 inline void Retreat(BlockMap512 &m, int64_t W, int64_t L, int32_t d) {
    const int64_t q = (d * W) / L, r = (d * W) % L;
    const __m512i sq = _mm512_set1_epi16(int16_t(-q - 1)), sr = _mm512_set1_epi16(int16_t(L - r));
    Step(m.qa, m.ra, sq, sr, m.lenLess1, m.len);
    Step(m.qb, m.rb, sq, sr, m.lenLess1, m.len);
    StepScalar(m.q0, m.r0, int32_t(-q - 1), int32_t(L - r), m.len0);
}

// The block's columns as byte offsets from one even base: the block's first
// column rounded down to even or, near the row's end, the last window the
// row holds.
EFX_RESAMPLE_TARGET512 inline __m512i Offsets(const BlockMap512 &m, int32_t lastBase, int32_t &base) {
    base = std::min(m.q0 & ~1, lastBase);
    const __m512i b = _mm512_set1_epi16(int16_t(base));
    return _mm512_packus_epi16(_mm512_sub_epi16(m.qa, b), _mm512_sub_epi16(m.qb, b));
}

// As the AVX2 mean, with the even row's two samples summed by one byte
// multiply-add: 2 ((e1 + e0) >> 1) is that sum with its low bit cleared.
EFX_RESAMPLE_TARGET512 inline __m512i MeanOfPairs(__m512i e, __m512i o) {
    const __m512i sum = _mm512_maddubs_epi16(e, _mm512_set1_epi8(1));
    const __m512i x =
        _mm512_add_epi16(_mm512_and_si512(o, _mm512_set1_epi16(0x00FF)), _mm512_and_si512(sum, _mm512_set1_epi16(-2)));
    const __m512i u = _mm512_mulhi_epu16(x, _mm512_set1_epi16(21846));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_srli_epi16(o, 8), _mm512_add_epi16(u, _mm512_add_epi16(u, u))), 2);
}

// Where the one-pass kernel takes a row's block offsets from: its map
// stepped (and kept, as kUse says) or its kept map.
struct RowOffsets512 {
    BlockMap512 map;
    uint8_t *off;
    int32_t *base;
};

template <MapUse kUse>
EFX_RESAMPLE_TARGET512 inline __m512i BlockOffsets(RowOffsets512 &r, int32_t yLast, int32_t k, int32_t &base) {
    if (kUse == MapUse::kKept) {
        base = r.base[k];
        return _mm512_load_si512(r.off + kBlock512 * k);
    }
    const __m512i off = Offsets(r.map, yLast, base);
    if (kUse == MapUse::kStepAndKeep) {
        _mm512_store_si512(r.off + kBlock512 * k, off);
        r.base[k] = base;
    }
    return off;
}

// Whether every block of a row's map has its offsets below 96: 64 columns
// span at most ceil(63 W / len) + 1 from an even base, and a block based at
// the last base reads up to column W - 1.
inline bool Narrow96(int64_t W, int64_t len, int32_t lastBase) { return 63 * W <= 94 * len && lastBase >= W - 96; }

// A block's luma from the 128 bytes at `window`, or from 96 where its offsets
// stay below 96: the second table then one 32-byte load, its upper half never
// read (the block's loads are what bound the kernel).
EFX_RESAMPLE_TARGET512 inline __m512i Luma512(const uint8_t *window, __m512i off, bool narrow) {
    const __m512i hi = narrow ? _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(window + 64)))
                              : _mm512_loadu_si512(window + 64);
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(window), off, hi);
}

// Whether every block of a row's map has its offsets below 64 (one table):
// 64 columns span at most 62 + 1 from an even base where 63 W <= 62 len, and
// a block based at the last base reads up to column W - 1.
inline bool Narrow64(int64_t W, int64_t len, int32_t lastBase) { return 63 * W <= 62 * len && lastBase >= W - 64; }

// A block's luma and its chroma row's samples from one table each: 64 luma
// bytes, and 32 chroma bytes (their indices are below 32), the upper half
// never read.
EFX_RESAMPLE_TARGET512 inline __m512i LumaOne512(const uint8_t *window, __m512i off) {
    return _mm512_maskz_permutexvar_epi8(kAll, off, _mm512_loadu_si512(window));
}
EFX_RESAMPLE_TARGET512 inline __m512i ChromaOf512(const uint8_t *window, __m512i index, bool one) {
    const __m512i table = one ? _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(window)))
                              : _mm512_loadu_si512(window);
    return _mm512_maskz_permutexvar_epi8(kAll, index, table);
}

// Both rows block by block in one pass, each block's offsets from the rows'
// maps as kE and kO say (kO unused where they share their map), both rows'
// gathers and means in registers.
template <MapUse kE, MapUse kO, Share kShare, bool kOne>
EFX_RESAMPLE_TARGET512 inline void Pair512(const ResampleRow &e, const ResampleRow &o, int64_t W, int32_t yLast,
                                           const ResampleOut &out, int32_t x0, int32_t x1, ResampleMaps::Slot *sE,
                                           ResampleMaps::Slot *sO) {
    const bool narrowE = Narrow96(W, e.len, yLast), narrowO = Narrow96(W, o.len, yLast);
    // Locals: the byte stores could otherwise change the rows' pointers.
    const uint8_t *const ey = e.y, *const eu = e.u, *const ev = e.v, *const oy = o.y, *const ou = o.u, *const ov = o.v;
    uint8_t *const yE = out.yE, *const yO = out.yO, *const u = out.u, *const v = out.v;
    RowOffsets512 re{{}, sE ? sE->off : nullptr, sE ? sE->base : nullptr};
    RowOffsets512 ro{{}, sO ? sO->off : nullptr, sO ? sO->base : nullptr};
    constexpr bool kSame = kShare != Share::kNone, kSameChroma = kShare == Share::kMapAndChroma;
    constexpr bool kStepE = kE != MapUse::kKept, kStepO = !kSame && kO != MapUse::kKept;
    if (kStepE) StartMap(re.map, e, W, x0);
    if (kStepO) StartMap(ro.map, o, W, x0);
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    const auto block = [&](int32_t x, int32_t k) EFX_RESAMPLE_TARGET512 {
        int32_t bE, bO;
        const __m512i offE = BlockOffsets<kE>(re, yLast, k, bE);
        const __m512i offO = kSame ? offE : BlockOffsets<kO>(ro, yLast, k, bO);
        if (kSame) bO = bE;
        // Both rows' offsets below 64 (kOne): one table each.
        _mm512_storeu_si512(yE + x, kOne ? LumaOne512(ey + bE, offE) : Luma512(ey + bE, offE, narrowE));
        _mm512_storeu_si512(yO + x, kOne ? LumaOne512(oy + bO, offO) : Luma512(oy + bO, offO, narrowO));
        // The bases are even: chroma column q/2 lies off/2 from base/2. The
        // permute reads the low six bits of each index, so the bit the shift
        // brings in from the next byte is left as it is.
        const __m512i cE = _mm512_srli_epi16(offE, 1), cO = kSame ? cE : _mm512_srli_epi16(offO, 1);
        const int32_t hE = bE >> 1, hO = bO >> 1;
        const __m512i gEu = ChromaOf512(eu + hE, cE, kOne), gEv = ChromaOf512(ev + hE, cE, kOne);
        const __m512i gOu = kSameChroma ? gEu : ChromaOf512(ou + hO, cO, kOne);
        const __m512i gOv = kSameChroma ? gEv : ChromaOf512(ov + hO, cO, kOne);
        // Per 128-bit lane u's 8 samples then v's: u's 32 to the low half, v's to the high.
        const __m512i uv =
            _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(MeanOfPairs(gEu, gOu), MeanOfPairs(gEv, gOv)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(u + x / 2), _mm512_maskz_extracti64x4_epi64(0xF, uv, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(v + x / 2), _mm512_maskz_extracti64x4_epi64(0xF, uv, 1));
    };
    const int32_t full = (x1 - x0) / kBlock512, rest = (x1 - x0) % kBlock512;
    for (int32_t k = 0; k < full; ++k) {
        block(x0 + kBlock512 * k, k);
        if (kStepE) Advance(re.map);
        if (kStepO) Advance(ro.map);
    }
    // The last pixels as one more block ending at x1, over part of the one before.
    if (rest) {
        if (kStepE) Retreat(re.map, W, e.len, kBlock512 - rest);
        if (kStepO) Retreat(ro.map, W, o.len, kBlock512 - rest);
        block(x1 - kBlock512, full);
    }
}

// The map uses and share of a pair, as types.
template <MapUse kE_, MapUse kO_, Share kShare_>
struct Kinds {
    static constexpr MapUse kE = kE_, kO = kO_;
    static constexpr Share kShare = kShare_;
};

__attribute__((flatten)) EFX_RESAMPLE_TARGET512 void RowPair512(const ResampleRow &e, const ResampleRow &o, int64_t W,
                                                                ptrdiff_t yLimit, ptrdiff_t cLimit,
                                                                const ResampleOut &out, int32_t x0, int32_t x1,
                                                                ResampleMaps *maps) {
    // The last even window base of 128 luma bytes; its chroma window of 64
    // then ends within the chroma row too. Rows whose offsets stay below 64
    // read 64 luma bytes and 32 chroma bytes from theirs.
    const int32_t last64 = LastEvenBase(yLimit, cLimit, 64);
    const bool one = last64 >= 0 && Narrow64(W, e.len, last64) && Narrow64(W, o.len, last64);
    const auto run = [&](auto oneTable) EFX_RESAMPLE_TARGET512 {
        constexpr bool kOne = decltype(oneTable)::value;
        const int32_t yLast = kOne ? last64 : LastEvenBase(yLimit, cLimit, 128);
        MapUse useE, useO;
        ResampleMaps::Slot *sE, *sO;
        ChooseMaps(maps, e, o, MapKey{W, x0, x1, yLast, kBlock512}, useE, useO, sE, sO);
        // The rows share their map where both keep it in one slot, or neither keeps it.
        const Share share = ShareOf(e, o, sE, sO);
        using M = MapUse;
        const auto pair = [&](auto kinds) EFX_RESAMPLE_TARGET512 {
            using K = decltype(kinds);
            Pair512<K::kE, K::kO, K::kShare, kOne>(e, o, W, yLast, out, x0, x1, sE, sO);
        };
        const auto shared = [&](auto use) EFX_RESAMPLE_TARGET512 {
            constexpr M kUse = decltype(use)::value;
            if (share == Share::kMapAndChroma) return pair(Kinds<kUse, kUse, Share::kMapAndChroma>{});
            pair(Kinds<kUse, kUse, Share::kMap>{});
        };
        if (share != Share::kNone) {
            if (useE == M::kKept) return shared(std::integral_constant<M, M::kKept>{});
            if (useE == M::kStepAndKeep) return shared(std::integral_constant<M, M::kStepAndKeep>{});
            return shared(std::integral_constant<M, M::kStep>{});
        }
        if (useE == M::kKept) {
            if (useO == M::kKept) return pair(Kinds<M::kKept, M::kKept, Share::kNone>{});
            return pair(Kinds<M::kKept, M::kStepAndKeep, Share::kNone>{});
        }
        if (useE == M::kStepAndKeep) {
            if (useO == M::kKept) return pair(Kinds<M::kStepAndKeep, M::kKept, Share::kNone>{});
            return pair(Kinds<M::kStepAndKeep, M::kStepAndKeep, Share::kNone>{});
        }
        pair(Kinds<M::kStep, M::kStep, Share::kNone>{});
    };
    if (one) return run(std::true_type{});
    run(std::false_type{});
}

// 32 bytes widened to 16-bit lanes.
EFX_RESAMPLE_TARGET512 inline __m512i Widen32(const uint8_t *p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

// The running mean of four rows, 32 samples a step in 16-bit lanes.
EFX_RESAMPLE_TARGET512 void MeanOfFour512(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1,
                                          uint8_t *dst, int32_t n) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i t = _mm512_srli_epi16(_mm512_add_epi16(Widen32(e0 + i), Widen32(e1 + i)), 1);
        const __m512i u = _mm512_mulhi_epu16(_mm512_add_epi16(Widen32(o0 + i), _mm512_add_epi16(t, t)), _mm512_set1_epi16(21846));
        const __m512i m = _mm512_srli_epi16(_mm512_add_epi16(Widen32(o1 + i), _mm512_add_epi16(u, _mm512_add_epi16(u, u))), 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), _mm512_maskz_cvtepi16_epi8(~__mmask32(0), m));
    }
    // The last samples as one more step ending at n, over part of the one before.
    if (i < n && n >= 32) MeanOfFour512(e0 + n - 32, e1 + n - 32, o0 + n - 32, o1 + n - 32, dst + n - 32, 32);
}

// 16 bytes widened to 16-bit lanes.
EFX_RESAMPLE_TARGET inline __m256i Widen16(const uint8_t *p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// As above, 16 samples a step.
EFX_RESAMPLE_TARGET void MeanOfFourAvx2(const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1,
                                        uint8_t *dst, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i t = _mm256_srli_epi16(_mm256_add_epi16(Widen16(e0 + i), Widen16(e1 + i)), 1);
        const __m256i u = _mm256_mulhi_epu16(_mm256_add_epi16(Widen16(o0 + i), _mm256_add_epi16(t, t)), _mm256_set1_epi16(21846));
        const __m256i m = _mm256_srli_epi16(_mm256_add_epi16(Widen16(o1 + i), _mm256_add_epi16(u, _mm256_add_epi16(u, u))), 2);
        const __m256i packed = _mm256_packus_epi16(m, m);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    }
    if (i < n && n >= 16) MeanOfFourAvx2(e0 + n - 16, e1 + n - 16, o0 + n - 16, o1 + n - 16, dst + n - 16, 16);
}
#endif

}  // namespace

bool RunningMeanOfFourWide(Isa isa, const uint8_t *e0, const uint8_t *e1, const uint8_t *o0, const uint8_t *o1,
                           uint8_t *dst, int32_t n) {
#if defined(EFX_RESAMPLE_AVX2)
    // Runs shorter than one step are left to the caller; AVX-512 takes those
    // under 32 by the AVX2 form.
    if (isa == Isa::Avx512 && n >= 32) {
        MeanOfFour512(e0, e1, o0, o1, dst, n);
        return true;
    }
    if (isa != Isa::Sse2 && n >= 16) {
        MeanOfFourAvx2(e0, e1, o0, o1, dst, n);
        return true;
    }
#endif
    (void)isa, (void)e0, (void)e1, (void)o0, (void)o1, (void)dst, (void)n;
    return false;
}

bool ResampleRowPair(Isa isa, const ResampleRow &e, const ResampleRow &o, int64_t W, ptrdiff_t yLimit,
                     ptrdiff_t cLimit, const ResampleOut &out, int32_t x0, int32_t x1, ResampleMaps *maps) {
    if (isa == Isa::Sse2) return ResampleRowPairSse2(e, o, W, yLimit, cLimit, out, x0, x1);
    const bool fits = W <= kMaxWidth && e.len <= kMaxLen && o.len <= kMaxLen && NarrowMap(W, e.len) &&
                      NarrowMap(W, o.len) && x1 - x0 >= kBlock;
#if defined(EFX_RESAMPLE_AVX2)
    // Windows are based in 16-bit lanes: read no further than they reach.
    const ptrdiff_t lanes = kMaxLen, yLim = yLimit < lanes ? yLimit : lanes, cLim = cLimit < lanes ? cLimit : lanes;
    // Offsets from the last even base reach column W - 1 within the window.
    if (isa == Isa::Avx512 && fits && yLim >= 129 && cLim >= 65 && LastEvenBase(yLim, cLim, 128) + 127 >= W - 1 &&
        x1 - x0 >= kBlock512) {
        RowPair512(e, o, W, yLim, cLim, out, x0, x1, maps);
        return true;
    }
    if (isa != Isa::Sse2 && fits && yLim >= 33 && cLim >= 17 && LastEvenBase(yLim, cLim, 32) + 31 >= W - 1) {
        RowPairAvx2(e, o, W, yLim, cLim, out, x0, x1, maps);
        return true;
    }
#endif
    (void)isa, (void)e, (void)o, (void)out, (void)x0, (void)x1, (void)fits, (void)maps, (void)yLimit, (void)cLimit;
    return false;
}

}  // namespace efx
