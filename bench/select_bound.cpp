// The bound of a row drawn as a per-byte select of two pictures: its
// output's one-bit-per-column masks, found once, replayed through the bit
// select with no planning at all ("select": every row read from both
// pictures), and again with the runs of at least --long bytes copied from
// their one picture and only the bytes between them selected ("mixed"),
// each timed against the row itself and a three-plane memcpy of the same
// frame in the same run. Both replays are checked to rebuild the rendered
// frame byte for byte first. For TrCirque also its planning alone ("plan"):
// the kept mask stepped through the rows the call visits, no picture read;
// and its rows as the call pairs them (each row with its mirror about the
// centre row) replayed through the pair select, whole rows from the upper
// row's mask ("pair"); and the floor of any per-byte select of the two
// pictures: the three planes selected whole, padding included, through the
// bit select in 4096-byte pieces by one mask that stays in the first-level
// cache ("blend": contiguous, no decisions).
// Writes JSON to stdout.
//
//   erasefx_select_bound [--rows TrCirque] [--sizes 576p,1080p] [--at 0.5]
//                        [--step 0.02] [--reps 5] [--long 64]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "frame/planes.h"
#include "frame/numeric.h"
#include "frame/select_bits.h"
#include "transitions/mask/tr_cirque.h"
#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"

namespace {

using bench::Frame;
using bench::Touch;

// One plane row of the replay: its mask (bit set: `to`), its rows and its
// pieces: copies from one picture (pic 1 `to`, 0 `from`) or selects (pic 2).
struct Piece {
    int32_t k, n, pic;
};
struct Row {
    std::vector<uint64_t> bits;
    efx::SelectRow sel;
    std::vector<Piece> pieces;
};

// Masks and pieces of every plane row of `out`: a byte equal in both
// pictures keeps the picture of the byte before it.
std::vector<Row> Derive(const Frame &from, const Frame &to, Frame &replay, const Frame &out, int32_t longRun) {
    std::vector<Row> rows;
    const int32_t w = out.f.width, h = out.f.height, cw = (w + 1) / 2, ch = efx::ChromaRows(h);
    auto plane = [&](const bench::Bytes &f, const bench::Bytes &t, bench::Bytes &o,
                     const bench::Bytes &ref, int32_t pitch, int32_t n, int32_t r) {
        Row row;
        const size_t at = size_t(pitch) * r;
        row.bits.assign(size_t(n) / 64 + 2, 0);
        row.sel = {t.data() + at, f.data() + at, o.data() + at};
        int prev = 0, runPic = -1, runStart = 0, selStart = 0;
        auto endRun = [&](int32_t j) {
            if (runPic < 0) return;
            if (j - runStart >= longRun) {
                if (runStart > selStart) row.pieces.push_back({selStart, runStart - selStart, 2});
                row.pieces.push_back({runStart, j - runStart, runPic});
                selStart = j;
            }
        };
        for (int32_t j = 0; j < n; ++j) {
            const uint8_t b = ref[at + j];
            const int pic = b == t[at + j] && b != f[at + j] ? 1 : b == f[at + j] && b != t[at + j] ? 0 : prev;
            if (pic) row.bits[size_t(j) >> 6] |= uint64_t(1) << (j & 63);
            if (pic != runPic) {
                endRun(j);
                runPic = pic, runStart = j;
            }
            prev = pic;
        }
        endRun(n);
        if (n > selStart) row.pieces.push_back({selStart, n - selStart, 2});
        rows.push_back(std::move(row));
    };
    for (int32_t r = 0; r < h; ++r) plane(from.y, to.y, replay.y, out.y, out.f.yPitch, w, r);
    for (int32_t r = 0; r < ch; ++r) plane(from.u, to.u, replay.u, out.u, out.f.uPitch, cw, r);
    for (int32_t r = 0; r < ch; ++r) plane(from.v, to.v, replay.v, out.v, out.f.vPitch, cw, r);
    return rows;
}

void ReplaySelect(efx::Isa isa, const std::vector<Row> &rows) {
    for (const Row &r : rows) {
        const size_t n = size_t(r.pieces.back().k + r.pieces.back().n);
        efx::SelectBitsRows(isa, r.bits.data(), n, &r.sel, 1);
    }
}

void ReplayMixed(efx::Isa isa, const std::vector<Row> &rows) {
    for (const Row &r : rows)
        for (const Piece &p : r.pieces) {
            if (p.pic == 2) {
                // The select of bits [k, k + n): the rows and mask from column k (k is a multiple of 64 or 0
                // only after a copy; the mask is read from its word with the shift the select takes).
                if (p.k % 64 == 0) {
                    const efx::SelectRow s{r.sel.a + p.k, r.sel.b + p.k, r.sel.dst + p.k};
                    efx::SelectBitsRows(isa, r.bits.data() + p.k / 64, size_t(p.n), &s, 1);
                } else {
                    uint64_t local[64 + 2];
                    const int32_t words = (p.n + 63) / 64;
                    for (int32_t q = 0; q <= words && q < 64; ++q)
                        local[q] = efx::BitsFrom(r.bits.data(), size_t(p.k) + 64 * size_t(q));
                    const efx::SelectRow s{r.sel.a + p.k, r.sel.b + p.k, r.sel.dst + p.k};
                    efx::SelectBitsRows(isa, local, size_t(p.n), &s, 1);
                }
            } else {
                std::memcpy(r.sel.dst + p.k, (p.pic ? r.sel.a : r.sel.b) + p.k, size_t(p.n));
            }
        }
}

// The rows as TrCirque pairs them, each pair (row i and 2 cy - i, with the
// chroma rows of an even pair) through the pair select by one mask: a column
// takes the picture its first byte that tells the pictures apart shows.
struct Pair {
    std::vector<uint64_t> bits;
    efx::SelectRow luma[2], chroma[4];
    int lumaRows, chromaRows;
    size_t n;
};

std::vector<Pair> PairsOf(const std::vector<Row> &rows, int32_t w, int32_t h) {
    std::vector<Pair> pairs;
    const int32_t ch = efx::ChromaRows(h), cy = (h + 1) / 2;
    for (int32_t i = 0; i <= cy && i < h; ++i) {
        const int32_t m = 2 * cy - i;
        const bool mirrored = i < cy && m < h;
        Pair p{std::vector<uint64_t>(size_t(w) / 64 + 3, 0), {}, {}, mirrored ? 2 : 1, 0, size_t(w)};
        p.luma[0] = rows[size_t(i)].sel;
        if (mirrored) p.luma[1] = rows[size_t(m)].sel;
        if (i % 2 == 0)
            for (int r = 0; r < p.lumaRows; ++r) {
                const int32_t c = (r ? m : i) / 2;
                p.chroma[p.chromaRows++] = rows[size_t(h + c)].sel;
                p.chroma[p.chromaRows++] = rows[size_t(h + ch + c)].sel;
            }
        for (int32_t j = 0; j < w; ++j) {
            int pic = -1;
            auto look = [&](const efx::SelectRow &r, int32_t k) {
                if (pic < 0 && r.a[k] != r.b[k]) pic = r.dst[k] == r.a[k] ? 1 : 0;
            };
            for (int r = 0; r < p.lumaRows; ++r) look(p.luma[r], j);
            for (int r = 0; r < p.chromaRows && j % 2 == 0; ++r) look(p.chroma[r], j / 2);
            if (pic == 1) p.bits[size_t(j) >> 6] |= uint64_t(1) << (j & 63);
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

void BlendPlanes(efx::Isa isa, const Frame &from, const Frame &to, Frame &replay) {
    static uint64_t mask[4096 / 64 + 2];
    for (size_t w = 0; w < 4096 / 64; ++w) mask[w] = 0x0F0FF0F05555AAAAull ^ (w * 0x9E3779B97F4A7C15ull);
    auto plane = [&](const bench::Bytes &a, const bench::Bytes &b, bench::Bytes &o) {
        for (size_t k = 0; k < o.size(); k += 4096)
            efx::SelectBits(isa, a.data() + k, b.data() + k, mask, o.data() + k, std::min<size_t>(4096, o.size() - k));
    };
    plane(to.y, from.y, replay.y);
    plane(to.u, from.u, replay.u);
    plane(to.v, from.v, replay.v);
}

void ReplayPairs(efx::Isa isa, const std::vector<Pair> &pairs) {
    for (const Pair &p : pairs)
        efx::SelectBitsPair(isa, p.bits.data(), 0, p.n, p.luma, p.lumaRows, p.chroma, p.chromaRows);
}

// TrCirque's planning for a w x h frame at fraction f: the kept mask moved
// through the rows the call draws (each pair once, from the top to the centre
// row), as the call computes them; returns a word of the masks so it is kept.
uint64_t PlanCirque(int32_t w, int32_t h, double f) {
    const int64_t cx = (int64_t(w) + 1) / 2, cy = (int64_t(h) + 1) / 2;
    const int64_t reach = efx::TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = efx::TruncInt(2 * (m * reach) + 0.5), r2 = radius * radius;
    const int64_t kTop = efx::RingOf(r2), xMax = std::max<int64_t>(cx, w - 1 - cx);
    efx::RingMask mask(cx, w, kTop, kTop % 2 == (f < 0.5 ? 1 : 0), efx::ActiveIsa());
    uint64_t seen = 0;
    for (int64_t i = 0; i <= cy && i < h; ++i) {  // rows below the centre row are drawn with these
        const int64_t dy = cy - i;
        if (dy * dy > r2) continue;
        mask.Update(dy, std::min(efx::FloorSqrt(r2 - dy * dy), xMax));
        seen ^= mask.Luma()[(cx >> 6) + (dy & 1)];
    }
    return seen;
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    args.rows = {"TrCirque"};
    if (!bench::ParseArgs(argc, argv, {}, args, {"--long"})) return 2;
    const int longRun = std::max(1, args.Int("--long", 64));
    const efx::Isa isa = efx::ActiveIsa();
    std::printf("{\n  \"isa\": \"%s\",\n  \"long\": %d,\n  \"bound\": [", efx::IsaName(isa), longRun);
    const char *sep = "";
    bool exact = true;
    uint64_t planned = 0;
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        for (int32_t i = 0; i < GetTransCount(); ++i) {
            const TransInfo *row = GetTransInfo(i);
            if (!bench::Wanted(args.rows, row->name)) continue;
            Frame from(size.width, size.height, false, 1), to(size.width, size.height, false, 2),
                out(size.width, size.height, false, 3), replay(size.width, size.height, false, 4);
            for (const double f : args.Positions()) {
                TransProgress p{};
                p.duration = 1.0;
                p.position = f;
                row->proc(&out.f, &from.f, &to.f, &p);
                const std::vector<Row> rows = Derive(from, to, replay, out, longRun);
                size_t pieces = 0, selected = 0;
                for (const Row &r : rows)
                    for (const Piece &q : r.pieces) ++pieces, selected += q.pic == 2 ? size_t(q.n) : 0;
                // The padding as rendered, the rows' bytes cleared before each replay.
                replay.CopyFrom(out);
                const bool cirque = std::strcmp(row->name, "TrCirque") == 0;
                // The pairs' masks read from the rendered rows, which the replay holds until it is cleared.
                const std::vector<Pair> pairs = cirque ? PairsOf(rows, size.width, size.height) : std::vector<Pair>{};
                auto clear = [&] {
                    for (const Row &r : rows) std::memset(r.sel.dst, 0, size_t(r.pieces.back().k + r.pieces.back().n));
                };
                clear();
                ReplaySelect(isa, rows);
                bool same = replay.y == out.y && replay.u == out.u && replay.v == out.v;
                clear();
                ReplayMixed(isa, rows);
                same = same && replay.y == out.y && replay.u == out.u && replay.v == out.v;
                if (cirque) {
                    clear();
                    ReplayPairs(isa, pairs);
                    same = same && replay.y == out.y && replay.u == out.u && replay.v == out.v;
                }
                exact = exact && same;
                const std::vector<double> t = bench::BestInTurn(
                    {[&](int) {
                         p.position = f;
                         row->proc(&out.f, &from.f, &to.f, &p);
                         Touch(out);
                     },
                     [&](int) {
                         ReplaySelect(isa, rows);
                         Touch(replay);
                     },
                     [&](int) {
                         ReplayMixed(isa, rows);
                         Touch(replay);
                     },
                     [&](int k) { bench::CopyFrame(out, from, to, k); },
                     [&](int) {
                         if (cirque) planned ^= PlanCirque(size.width, size.height, f);
                     },
                     [&](int) {
                         ReplayPairs(isa, pairs);
                         Touch(replay);
                     },
                     [&](int) {
                         BlendPlanes(isa, from, to, replay);
                         Touch(replay);
                     }},
                    args.reps, 2e-3);
                const size_t bytes = size_t(size.width) * size.height + 2 * size_t((size.width + 1) / 2) * efx::ChromaRows(size.height);
                std::printf("%s\n    {\"row\": \"%s\", \"size\": \"%s\", \"position\": %.4f, \"exact\": %s, "
                            "\"selected_share\": %.3f, \"pieces\": %zu, \"copy_ms\": %.5f, \"ratio\": %.4f, "
                            "\"select_ratio\": %.4f, \"mixed_ratio\": %.4f, \"plan_ratio\": %.4f, \"pair_ratio\": %.4f, \"blend_ratio\": %.4f}",
                            sep, row->name, size.name, f, same ? "true" : "false", double(selected) / double(bytes),
                            pieces, t[3] * 1e3, t[0] / t[3], t[1] / t[3], t[2] / t[3], cirque ? t[4] / t[3] : 0.0, cirque ? t[5] / t[3] : 0.0, t[6] / t[3]);
                sep = ",";
            }
        }
    }
    std::printf("\n  ],\n  \"plan_word\": %llu\n}\n", static_cast<unsigned long long>(planned & 1));
    return exact ? 0 : 1;
}
