// What bounds turn: its gathers replayed with no decisions. For each size and
// position, turn's column maps are worked out beforehand, per path, as what
// that path's gathers take (sse2: the source column of every pixel; avx2:
// byte offsets of 32-pixel blocks and a base per 16; avx512: byte offsets of
// 64-pixel blocks and one base; sse2-net: the SSE2 resampler's windows and
// byte-shift stages, their masks per 16-pixel block), then a frame is drawn from them alone: the
// background filled, both luma rows of every drawn pair gathered over the
// pixels both draw, the four chroma samples of each pair gathered and meaned.
// Nothing about the map is computed while timed. Each replay is timed against
// a three-plane frame copy in the same run, best of `reps` batches, as the
// sweep times the transitions. Writes JSON to stdout.
//
//   erasefx_turn_bound [--sizes 576p,1080p,2160p] [--at 0.34,0.4,0.68] [--reps 5]
#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"
#include "frame/isa.h"
#include "frame/mean.h"
#include "frame/numeric.h"
#include "frame/shaping.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using bench::Frame;
using bench::Touch;


// One drawn row as turn draws it: its source row and column of every pixel.
struct MapRow {
    int32_t y, sr, xs, xe;
    std::vector<int32_t> sx;  // sx[x - xs]
};

// turn's rows at `fraction` (the shaped progress and the card as the
// transition works them out).
std::vector<MapRow> TurnRows(double fraction, int64_t W, int64_t H) {
    TransProgress rec{};
    rec.position = fraction;
    rec.duration = 1.0;
    const efx::Progress pr = efx::ShapeProgress(&rec, efx::Shaping::SineThenSmooth);
    const double f = pr.position / pr.duration, pi = 3.141592653589793;
    const bool first = f < 0.5;
    const double k = first ? std::cos(f * pi) : std::cos((1.0 - f) * pi);
    const int64_t halfW = W / 2, halfH = H / 2;
    const int64_t y0 = efx::TruncInt64((1.0 - k) * double(halfH) + 0.5);
    const int64_t y1 = efx::TruncInt64(double(halfH) * (1.0 + k) - 0.5), n = y1 - y0;
    const int64_t e = first ? ((y1 - halfH) * (W - halfW)) / H : ((halfH - y0) * (W - halfW)) / H;
    const int64_t s = halfW + 2 * e, dd = 2 * W - 2 * s;
    std::vector<MapRow> rows;
    for (int64_t y = y0; y < y1 && y < H; ++y) {
        const int64_t m = y - y0, t = first ? n - m : m;
        const int64_t xl = efx::TruncInt64(0.5 * (double(W) - (double(t) * double(dd) / double(n) + double(s))));
        const int64_t len = W - 2 * xl, xs = std::max<int64_t>(xl, 0), xe = std::min<int64_t>(W - xl, W);
        if (xs >= xe) continue;
        MapRow r{int32_t(y), int32_t(efx::TruncInt64(double(m) / k + 0.5)), int32_t(xs), int32_t(xe), {}};
        for (int64_t x = xs; x < xe; ++x) r.sx.push_back(int32_t((x - xl) * W / len));
        rows.push_back(std::move(r));
    }
    return rows;
}

// A pair of drawn rows and the pixels [x0, x1) both draw in whole pairs, with
// the gathers' operands laid out for one path.
struct PairPlan {
    int32_t cr, srE, srO, x0, x1;
    std::vector<uint16_t> colE, colO;            // sse2: source columns of [x0, x1)
    std::vector<uint8_t> offE, offO, cOffE, cOffO;  // avx2 / avx512: byte offsets per block
    std::vector<int32_t> baseE, baseO, cBaseE, cBaseO;
    bool one = false;  // avx512: every luma offset below 64, one table a block
};

constexpr int kSse2 = 0, kAvx2 = 1, kAvx512 = 2, kSse2Net = 3;

// Offsets of the blocks of `block` pixels over [x0, x1) (the last one ending
// at x1), each `part` pixels from one base that keeps a window of `window`
// bytes inside the row.
void Blocks(const std::vector<int32_t> &cols, int32_t x0, int32_t x1, int block, int part, int window,
            int32_t limit, std::vector<uint8_t> &off, std::vector<int32_t> &base) {
    for (int32_t x = x0; x < x1; x += block) {
        const int32_t at = std::min(x, x1 - block);
        for (int p = 0; p < block; p += part) {
            const int32_t b = std::min(cols[size_t(at + p - x0)], limit - window);
            base.push_back(b);
            for (int i = 0; i < part; ++i) off.push_back(uint8_t(cols[size_t(at + p + i - x0)] - b));
        }
    }
}

std::vector<PairPlan> Plan(const std::vector<MapRow> &rows, int path, int32_t yPitch, int32_t cPitch) {
    std::vector<PairPlan> plans;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const MapRow &e = rows[i], &o = rows[i + 1];
        if (e.y % 2 != 0 || o.y != e.y + 1) continue;
        PairPlan p{e.y / 2, e.sr, o.sr, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        p.x0 = (std::max(e.xs, o.xs) + 1) & ~1;
        p.x1 = std::min(e.xe, o.xe) & ~1;
        const int block = path == kAvx512 ? 64 : 32;
        if (p.x1 - p.x0 < block) continue;
        std::vector<int32_t> ce, co, he, ho;
        for (int32_t x = p.x0; x < p.x1; ++x) {
            ce.push_back(e.sx[size_t(x - e.xs)]);
            co.push_back(o.sx[size_t(x - o.xs)]);
            he.push_back(ce.back() >> 1);
            ho.push_back(co.back() >> 1);
        }
        if (path == kSse2) {
            p.colE.assign(ce.begin(), ce.end());
            p.colO.assign(co.begin(), co.end());
        } else {
            const int part = path == kAvx512 ? 64 : 16;
            const int yWin = path == kAvx512 ? 128 : 32, cWin = path == kAvx512 ? 64 : 16;
            // AVX-512 takes one 64-byte table where both rows' offsets allow it, as turn does.
            if (path == kAvx512) {
                Blocks(ce, p.x0, p.x1, block, part, 64, yPitch, p.offE, p.baseE);
                Blocks(co, p.x0, p.x1, block, part, 64, yPitch, p.offO, p.baseO);
                const auto below64 = [](const std::vector<uint8_t> &off) {
                    return std::all_of(off.begin(), off.end(), [](uint8_t b) { return b < 64; });
                };
                p.one = below64(p.offE) && below64(p.offO);
                if (!p.one) p.offE.clear(), p.offO.clear(), p.baseE.clear(), p.baseO.clear();
            }
            if (!p.one) {
                Blocks(ce, p.x0, p.x1, block, part, yWin, yPitch, p.offE, p.baseE);
                Blocks(co, p.x0, p.x1, block, part, yWin, yPitch, p.offO, p.baseO);
            }
            Blocks(he, p.x0, p.x1, block, part, cWin, cPitch, p.cOffE, p.cBaseE);
            Blocks(ho, p.x0, p.x1, block, part, cWin, cPitch, p.cOffO, p.cBaseO);
        }
        plans.push_back(std::move(p));
    }
    return plans;
}

inline uint8_t Mean(int e0, int e1, int o0, int o1) { return uint8_t((o1 + 3 * ((o0 + 2 * ((e1 + e0) >> 1)) / 3)) >> 2); }

void ReplaySse2(const PairPlan &p, const PairPlan &maps, const Frame &src, Frame &out) {
    const int32_t yp = out.f.yPitch, cp = out.f.uPitch, n = p.x1 - p.x0;
    // Locals: the byte stores could otherwise alias the maps' storage.
    const uint16_t *cE = maps.colE.data(), *cO = maps.colO.data();
    const uint8_t *ye = src.y.data() + size_t(p.srE) * yp, *yo = src.y.data() + size_t(p.srO) * yp;
    uint8_t *de = out.y.data() + size_t(2 * p.cr) * yp + p.x0, *dov = out.y.data() + size_t(2 * p.cr + 1) * yp + p.x0;
    for (int32_t i = 0; i < n; ++i) {
        de[i] = ye[cE[i]];
        dov[i] = yo[cO[i]];
    }
    for (int plane = 0; plane < 2; ++plane) {
        const uint8_t *sp = (plane ? src.v : src.u).data();
        const uint8_t *ce = sp + size_t(p.srE / 2) * cp, *co = sp + size_t(p.srO / 2) * cp;
        uint8_t *dc = (plane ? out.v : out.u).data() + size_t(p.cr) * cp + p.x0 / 2;
        for (int32_t i = 0; i < n; i += 2)
            dc[i / 2] = Mean(ce[cE[i] >> 1], ce[cE[i + 1] >> 1], co[cO[i] >> 1], co[cO[i + 1] >> 1]);
    }
}

// sse2-net: one row's blocks of 16 pixels over [x0, x1) (the last ending at
// x1) as the SSE2 resampler gathers them: a stretching row (len >= W) from
// one window at the block's first column through the stages 8, 4, 2, 1; a
// shrinking one per half of 8 from a window at the half's first column
// through 1, 2, 4. The masks are worked out here by following each pixel's
// path back through the stages; blocks whose windows would pass the rows'
// ends are gathered pixel by pixel, as the resampler does.
struct NetRow {
    bool shrink = false;
    int stages = 1;
    std::vector<uint8_t> masks;  // per block: stages 0-3 of half A, then of half B, 16 bytes each
    std::vector<int32_t> bases;  // per block: A, B
    std::vector<uint8_t> scalar;
    std::vector<uint16_t> cols;  // source columns of [x0, x1)
};
struct NetPlan {
    NetRow e, o;
};

inline int BitLength(int64_t v) {
    int n = 0;
    for (; v > 0; v >>= 1) ++n;
    return n;
}

// A row's blocks from its columns: shrinking where its map steps by 2
// anywhere, the stages as many as its largest shift needs.
NetRow PlanNetRow(const std::vector<uint16_t> &cols, int32_t x0, int32_t x1, int32_t yPitch, int32_t cPitch) {
    NetRow r;
    for (size_t i = 1; i < cols.size(); ++i) r.shrink |= cols[i] - cols[i - 1] == 2;
    r.cols = cols;
    const int32_t lastBase = std::min(yPitch - 16, 2 * (cPitch - 9) + 1);
    int most = 0;
    for (int32_t x = x0; x < x1; x += 16) {
        const int32_t at = std::min(x, x1 - 16) - x0;
        uint8_t m[8][16] = {};
        int32_t base[2] = {cols[size_t(at)], cols[size_t(at + 8)]};
        if (!r.shrink) {
            base[1] = base[0];
            for (int i = 0; i < 16; ++i) {
                int e = i - (cols[size_t(at + i)] - base[0]), pos = i;
                most = std::max(most, e);
                for (int t = 0; t < 4; ++t)
                    if (e >> t & 1) m[t][pos] = 0xFF, pos -= 1 << t;
            }
        } else {
            for (int h = 0; h < 2; ++h)
                for (int i = 0; i < 8; ++i) {
                    int d = cols[size_t(at + 8 * h + i)] - base[h] - i, pos = i;
                    most = std::max(most, d);
                    for (int t = 2; t >= 0; --t)
                        if (d >> t & 1) m[4 * h + t][pos] = 0xFF, pos += 1 << t;
                }
        }
        r.masks.insert(r.masks.end(), &m[0][0], &m[0][0] + sizeof m);
        r.bases.push_back(base[0]);
        r.bases.push_back(base[1]);
        r.scalar.push_back(base[1] > lastBase);
    }
    r.stages = std::max(1, BitLength(most));
    return r;
}

std::vector<NetPlan> PlanNet(const std::vector<PairPlan> &plans, int32_t yPitch, int32_t cPitch) {
    std::vector<NetPlan> nets;
    for (const PairPlan &p : plans) {
        NetPlan n{PlanNetRow(p.colE, p.x0, p.x1, yPitch, cPitch), PlanNetRow(p.colO, p.x0, p.x1, yPitch, cPitch)};
        // As the resampler: rows of one kind through the larger count, a
        // mixed pair through every stage of each kind.
        if (n.e.shrink == n.o.shrink) {
            n.e.stages = n.o.stages = std::max(n.e.stages, n.o.stages);
        } else {
            n.e.stages = n.e.shrink ? 3 : 4;
            n.o.stages = n.o.shrink ? 3 : 4;
        }
        nets.push_back(std::move(n));
    }
    return nets;
}

// The source rows a pair reads and the output rows it writes.
struct PairRows {
    const uint8_t *ye, *yo, *ue, *uo, *ve, *vo;
    uint8_t *de, *dov, *du, *dv;
    PairRows(const PairPlan &p, const Frame &src, Frame &out) {
        const int32_t yp = out.f.yPitch, cp = out.f.uPitch;
        ye = src.y.data() + size_t(p.srE) * yp, yo = src.y.data() + size_t(p.srO) * yp;
        ue = src.u.data() + size_t(p.srE / 2) * cp, uo = src.u.data() + size_t(p.srO / 2) * cp;
        ve = src.v.data() + size_t(p.srE / 2) * cp, vo = src.v.data() + size_t(p.srO / 2) * cp;
        de = out.y.data() + size_t(2 * p.cr) * yp, dov = out.y.data() + size_t(2 * p.cr + 1) * yp;
        du = out.u.data() + size_t(p.cr) * cp, dv = out.v.data() + size_t(p.cr) * cp;
    }
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define BOUND_AVX2 __attribute__((target("avx2")))
#define BOUND_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2")))

BOUND_AVX2 inline __m256i MeanOfPairs(__m256i e, __m256i o) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(e, low), _mm256_srli_epi16(e, 8)), 1);
    const __m256i x = _mm256_add_epi16(_mm256_and_si256(o, low), _mm256_add_epi16(t, t));
    const __m256i u = _mm256_mulhi_epu16(x, _mm256_set1_epi16(21846));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(o, 8), _mm256_add_epi16(u, _mm256_add_epi16(u, u))), 2);
}

BOUND_AVX2 inline __m256i Window(const uint8_t *src, const int32_t *base, int at) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(src + base[1] + at),
                               reinterpret_cast<const __m128i *>(src + base[0] + at));
}

BOUND_AVX2 inline __m256i Luma32(const uint8_t *row, const uint8_t *off, const int32_t *base) {
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(off));
    const __m256i lo = Window(row, base, 0), hi = Window(row, base, 16);
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(lo, o), _mm256_shuffle_epi8(hi, o), _mm256_slli_epi16(o, 3));
}

BOUND_AVX2 void ReplayAvx2(const PairPlan &p, const PairPlan &m, const Frame &src, Frame &out) {
    const PairRows r(p, src, out);
    const uint8_t *ye = r.ye, *yo = r.yo, *ue = r.ue, *uo = r.uo, *ve = r.ve, *vo = r.vo;
    uint8_t *de = r.de, *dov = r.dov, *du = r.du, *dv = r.dv;
    size_t k = 0;
    for (int32_t x = p.x0; x < p.x1; x += 32, ++k) {
        const int32_t at = std::min(x, p.x1 - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(de + at), Luma32(ye, m.offE.data() + 32 * k, m.baseE.data() + 2 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dov + at), Luma32(yo, m.offO.data() + 32 * k, m.baseO.data() + 2 * k));
        const __m256i ce = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m.cOffE.data() + 32 * k));
        const __m256i co = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m.cOffO.data() + 32 * k));
        const int32_t *be = m.cBaseE.data() + 2 * k, *bo = m.cBaseO.data() + 2 * k;
        const __m256i mu = MeanOfPairs(_mm256_shuffle_epi8(Window(ue, be, 0), ce), _mm256_shuffle_epi8(Window(uo, bo, 0), co));
        const __m256i mv = MeanOfPairs(_mm256_shuffle_epi8(Window(ve, be, 0), ce), _mm256_shuffle_epi8(Window(vo, bo, 0), co));
        const __m256i uv = _mm256_permute4x64_epi64(_mm256_packus_epi16(mu, mv), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(du + at / 2), _mm256_castsi256_si128(uv));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dv + at / 2), _mm256_extracti128_si256(uv, 1));
    }
}

BOUND_AVX512 inline __m512i MeanOfPairs512(__m512i e, __m512i o) {
    const __m512i low = _mm512_set1_epi16(0x00FF);
    const __m512i t = _mm512_srli_epi16(_mm512_add_epi16(_mm512_and_si512(e, low), _mm512_srli_epi16(e, 8)), 1);
    const __m512i x = _mm512_add_epi16(_mm512_and_si512(o, low), _mm512_add_epi16(t, t));
    const __m512i u = _mm512_mulhi_epu16(x, _mm512_set1_epi16(21846));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_srli_epi16(o, 8), _mm512_add_epi16(u, _mm512_add_epi16(u, u))), 2);
}

BOUND_AVX512 inline __m512i Luma64(const uint8_t *row, const uint8_t *off, int32_t base) {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(row + base), _mm512_loadu_si512(off),
                                    _mm512_loadu_si512(row + base + 64));
}

BOUND_AVX512 inline __m512i Chroma64(const uint8_t *row, int32_t base, __m512i off) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), off, _mm512_loadu_si512(row + base));
}

// One table of 64 luma bytes.
BOUND_AVX512 inline __m512i LumaOne64(const uint8_t *row, const uint8_t *off, int32_t base) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), _mm512_loadu_si512(off), _mm512_loadu_si512(row + base));
}

template <bool kOne>
BOUND_AVX512 void ReplayAvx512(const PairPlan &p, const PairPlan &m, const Frame &src, Frame &out) {
    const PairRows r(p, src, out);
    const uint8_t *ye = r.ye, *yo = r.yo, *ue = r.ue, *uo = r.uo, *ve = r.ve, *vo = r.vo;
    uint8_t *de = r.de, *dov = r.dov, *du = r.du, *dv = r.dv;
    size_t k = 0;
    for (int32_t x = p.x0; x < p.x1; x += 64, ++k) {
        const int32_t at = std::min(x, p.x1 - 64);
        const uint8_t *offE = m.offE.data() + 64 * k, *offO = m.offO.data() + 64 * k;
        _mm512_storeu_si512(de + at, kOne ? LumaOne64(ye, offE, m.baseE[k]) : Luma64(ye, offE, m.baseE[k]));
        _mm512_storeu_si512(dov + at, kOne ? LumaOne64(yo, offO, m.baseO[k]) : Luma64(yo, offO, m.baseO[k]));
        const __m512i ce = _mm512_loadu_si512(m.cOffE.data() + 64 * k), co = _mm512_loadu_si512(m.cOffO.data() + 64 * k);
        const int32_t be = m.cBaseE[k], bo = m.cBaseO[k];
        const __m512i mu = MeanOfPairs512(Chroma64(ue, be, ce), Chroma64(uo, bo, co));
        const __m512i mv = MeanOfPairs512(Chroma64(ve, be, ce), Chroma64(vo, bo, co));
        const __m512i uv = _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                                          _mm512_packus_epi16(mu, mv));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(du + at / 2), _mm512_maskz_extracti64x4_epi64(0xF, uv, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dv + at / 2), _mm512_maskz_extracti64x4_epi64(0xF, uv, 1));
    }
}
#endif

#if defined(__SSE2__)
// sse2-net's replay of one row's block: the windows through the stages, the
// masks read from the plan (kStages of each kind; a stage beyond a row's own
// moves nothing).
inline __m128i NetBlend(__m128i m, __m128i s, __m128i w) { return _mm_xor_si128(w, _mm_and_si128(m, _mm_xor_si128(w, s))); }
inline __m128i NetMask(const uint8_t *m, int t) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(m + 16 * t)); }

template <int kStages>
inline __m128i NetStretch(__m128i w, const uint8_t *m) {
    if (kStages > 3) w = NetBlend(NetMask(m, 3), _mm_slli_si128(w, 8), w);
    if (kStages > 2) w = NetBlend(NetMask(m, 2), _mm_slli_si128(w, 4), w);
    if (kStages > 1) w = NetBlend(NetMask(m, 1), _mm_slli_si128(w, 2), w);
    return NetBlend(NetMask(m, 0), _mm_slli_si128(w, 1), w);
}
template <int kStages>
inline __m128i NetShrink(__m128i w, const uint8_t *m) {
    w = NetBlend(NetMask(m, 0), _mm_srli_si128(w, 1), w);
    if (kStages > 1) w = NetBlend(NetMask(m, 1), _mm_srli_si128(w, 2), w);
    if (kStages > 2) w = NetBlend(NetMask(m, 2), _mm_srli_si128(w, 4), w);
    return w;
}

// Luma or doubled chroma (sample base/2 + j/2 in lane j, one on where base is odd).
template <bool kChroma>
inline __m128i NetWindow(const uint8_t *row, int32_t base) {
    if (!kChroma) return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + base));
    const uint8_t *p = row + (base >> 1);
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (base & 1))));
}

template <bool kShrink, int kStages, bool kChroma>
inline __m128i NetGather(const uint8_t *row, const uint8_t *m, const int32_t *base) {
    if (!kShrink) return NetStretch<kStages>(NetWindow<kChroma>(row, base[0]), m);
    return _mm_unpacklo_epi64(NetShrink<kStages>(NetWindow<kChroma>(row, base[0]), m),
                              NetShrink<kStages>(NetWindow<kChroma>(row, base[1]), m + 64));
}

struct NetBlock {
    __m128i y, u, v;
};

template <bool kShrink, int kStages>
inline NetBlock NetRowBlock(const NetRow &r, size_t k, int32_t at, const uint8_t *y, const uint8_t *u,
                            const uint8_t *v) {
    if (r.scalar[k]) {
        alignas(16) uint8_t gy[16], gu[16], gv[16];
        for (int i = 0; i < 16; ++i) {
            const int32_t c = r.cols[size_t(at + i)];
            gy[i] = y[c], gu[i] = u[c >> 1], gv[i] = v[c >> 1];
        }
        return {_mm_load_si128(reinterpret_cast<const __m128i *>(gy)), _mm_load_si128(reinterpret_cast<const __m128i *>(gu)),
                _mm_load_si128(reinterpret_cast<const __m128i *>(gv))};
    }
    const uint8_t *m = r.masks.data() + 128 * k;
    const int32_t *b = r.bases.data() + 2 * k;
    return {NetGather<kShrink, kStages, false>(y, m, b), NetGather<kShrink, kStages, true>(u, m, b),
            NetGather<kShrink, kStages, true>(v, m, b)};
}

template <bool kShrinkE, int kStagesE, bool kShrinkO, int kStagesO>
void ReplayNetAs(const PairPlan &p, const NetPlan &n, const Frame &src, Frame &out) {
    const PairRows r(p, src, out);
    const uint8_t *ye = r.ye, *yo = r.yo, *ue = r.ue, *uo = r.uo, *ve = r.ve, *vo = r.vo;
    uint8_t *de = r.de, *dov = r.dov, *du = r.du, *dv = r.dv;
    size_t k = 0;
    for (int32_t x = p.x0; x < p.x1; x += 16, ++k) {
        const int32_t at = std::min(x, p.x1 - 16);
        const NetBlock be = NetRowBlock<kShrinkE, kStagesE>(n.e, k, at - p.x0, ye, ue, ve);
        const NetBlock bo = NetRowBlock<kShrinkO, kStagesO>(n.o, k, at - p.x0, yo, uo, vo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(de + at), be.y);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dov + at), bo.y);
        const __m128i mu = efx::RunningMeanOfPairs(be.u, bo.u), mv = efx::RunningMeanOfPairs(be.v, bo.v);
        const __m128i uv = _mm_packus_epi16(mu, mv);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(du + at / 2), uv);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dv + at / 2), _mm_srli_si128(uv, 8));
    }
}

void ReplayNet(const PairPlan &p, const NetPlan &n, const Frame &src, Frame &out) {
    const int t = n.e.stages;
    if (n.e.shrink != n.o.shrink)
        return n.e.shrink ? ReplayNetAs<true, 3, false, 4>(p, n, src, out) : ReplayNetAs<false, 4, true, 3>(p, n, src, out);
    if (n.e.shrink)
        return t == 1 ? ReplayNetAs<true, 1, true, 1>(p, n, src, out)
               : t == 2 ? ReplayNetAs<true, 2, true, 2>(p, n, src, out)
                        : ReplayNetAs<true, 3, true, 3>(p, n, src, out);
    return t == 1 ? ReplayNetAs<false, 1, false, 1>(p, n, src, out)
           : t == 2 ? ReplayNetAs<false, 2, false, 2>(p, n, src, out)
           : t == 3 ? ReplayNetAs<false, 3, false, 3>(p, n, src, out)
                    : ReplayNetAs<false, 4, false, 4>(p, n, src, out);
}
#endif

// The whole frame from the plans: background over every row (as turn fills
// every row it does not draw), then the drawn pairs, each from its own maps
// or, with `hot`, every pair from the maps of the widest one (the same
// instructions and source rows, the maps staying in the first-level cache;
// what it writes is then not turn's picture).
void Replay(int path, bool hot, const std::vector<PairPlan> &plans, const std::vector<NetPlan> &nets,
            const std::vector<MapRow> &rows, const Frame &src, Frame &out) {
    const int32_t yp = out.f.yPitch, h = out.f.height;
    // Rows outside the card, whole; drawn rows only outside their spans.
    size_t r = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = out.y.data() + size_t(y) * yp;
        if (r < rows.size() && rows[r].y == y) {
            std::memset(row, 16, size_t(rows[r].xs));
            std::memset(row + rows[r].xe, 16, size_t(yp - rows[r].xe));
            ++r;
        } else {
            std::memset(row, 16, size_t(yp));
        }
    }
    std::memset(out.u.data(), 128, out.u.size());
    std::memset(out.v.data(), 128, out.v.size());
    const PairPlan *widest = &plans[0];
    for (const PairPlan &p : plans)
        if (p.x1 - p.x0 > widest->x1 - widest->x0) widest = &p;
    for (const PairPlan &p : plans) {
        const PairPlan &m = hot ? *widest : p;
#if defined(__SSE2__)
        if (path == kSse2Net) {
            ReplayNet(p, nets[size_t((hot ? widest : &p) - plans.data())], src, out);
            continue;
        }
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
        if (path == kAvx512) {
            m.one ? ReplayAvx512<true>(p, m, src, out) : ReplayAvx512<false>(p, m, src, out);
            continue;
        }
        if (path == kAvx2) {
            ReplayAvx2(p, m, src, out);
            continue;
        }
#endif
        ReplaySse2(p, m, src, out);
    }
}

// Whether the replay writes what turn writes over every pixel and sample it
// replays (so the maps are turn's own).
template <typename Draw>
bool SameAsTurn(const TransInfo *turn, double fraction, const std::vector<PairPlan> &plans, Frame &from, Frame &to,
                Frame &out, Draw draw) {
    TransProgress p{};
    p.position = fraction;
    p.duration = 1.0;
    turn->proc(&out.f, &from.f, &to.f, &p);
    const Frame want = out;
    draw();
    const int32_t yp = out.f.yPitch, cp = out.f.uPitch;
    for (const PairPlan &q : plans)
        for (int32_t x = q.x0; x < q.x1; ++x) {
            for (int32_t y : {2 * q.cr, 2 * q.cr + 1})
                if (out.y[size_t(y) * yp + x] != want.y[size_t(y) * yp + x]) return false;
            const size_t c = size_t(q.cr) * cp + size_t(x / 2);
            if (out.u[c] != want.u[c] || out.v[c] != want.v[c]) return false;
        }
    return !plans.empty();
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    if (args.at.empty()) args.at = {0.34, 0.4, 0.68};
    const efx::Isa isas[] = {efx::Isa::Sse2, efx::Isa::Avx2, efx::Isa::Avx512, efx::Isa::Sse2};
    const char *const names[] = {"sse2", "avx2", "avx512", "sse2-net"};
    const TransInfo *turn = bench::FindRow("turn");
    if (!turn) return 1;
    std::printf("{\n  \"bound\": [");
    bool firstLine = true;
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        Frame from(size.width, size.height, false, 1), to(size.width, size.height, false, 2),
            out(size.width, size.height, false, 3);
        for (const double fraction : args.at) {
            const std::vector<MapRow> rows = TurnRows(fraction, size.width, size.height);
            const Frame &src = fraction < 0.5 ? from : to;
            for (int path = kSse2; path <= kSse2Net; ++path) {
                if (!efx::IsaSupported(isas[path])) continue;
                const std::vector<PairPlan> plans =
                    Plan(rows, path == kSse2Net ? kSse2 : path, out.f.yPitch, out.f.uPitch);
                const std::vector<NetPlan> nets =
                    path == kSse2Net ? PlanNet(plans, out.f.yPitch, out.f.uPitch) : std::vector<NetPlan>{};
                if (!SameAsTurn(turn, fraction, plans, from, to, out,
                                [&] { Replay(path, false, plans, nets, rows, src, out); })) {
                    std::fprintf(stderr, "%s %s %g: the replay differs from turn\n", names[path], size.name,
                                 fraction);
                    return 1;
                }
                for (const bool hot : {false, true}) {
                    const std::vector<double> t = bench::BestInTurn(
                        {[&](int) {
                             Replay(path, hot, plans, nets, rows, src, out);
                             Touch(out);
                         },
                         [&](int k) { bench::CopyFrame(out, from, to, k); }},
                        args.reps, 0.02);
                    const double best = t[0], bestCopy = t[1];
                    std::printf("%s\n    {\"path\": \"%s\", \"maps\": \"%s\", \"size\": \"%s\", \"position\": %.4f, "
                                "\"ms\": %.5f, \"copy_ms\": %.5f, \"ratio\": %.4f}",
                                firstLine ? "" : ",", names[path], hot ? "hot" : "own", size.name,
                                fraction, best * 1e3, bestCopy * 1e3, best / bestCopy);
                    firstLine = false;
                }
            }
        }
    }
    std::printf("\n  ]\n}\n");
    return 0;
}
