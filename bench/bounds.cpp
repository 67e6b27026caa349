// What bounds a row: its own bytes' copies replayed with no decisions, timed
// against the same three-plane memcpy the sweep uses, in the same run.
//
// The copies are read off the row's output: eight calls with pictures whose
// bytes spell out their own offsets (three bytes of the offset, one call
// each, for either picture) or a constant, tell for every output byte which
// picture and which source byte it came from. Neighbouring output bytes
// whose sources advance by one fixed step form one copy: a step of one is a
// CopyBytes (the library's short copy, memcpy past 64 bytes), a step of the
// pitch a column of the source read into a row, and 16 such rows side by
// side one 16 x 16 transposed tile (taken four bands of tiles at a time,
// column by column, as roll_right_top takes them). Bytes that are computed
// (shading) and bytes no call writes are left out. The replay, row by row,
// is what the same copies cost with no decisions at all: what bounds the
// row once its planning is free.
//
//   erasefx_bounds [--rows a,b] [--sizes 576p,1080p] [--step 0.02 | --at f] [--reps 5]
//
// Prints one line per row, size and position: the call's ratio to the frame
// copy, the replay's, how many copies and tiles the replay makes, the frame
// copy's time, and the replay's ratio with each row's copies of step 1 that
// follow one another (from at most two pictures) written as one row of
// pieces by the library's row writer, short pieces as blocks running on. Each is the best of `reps` batches of at least 2 ms.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"
#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "frame/row_pieces.h"
#include "frame/short_copy.h"
#include "frame/transpose.h"
#include "transitions/tiles/wind.h"

namespace {

using bench::Bytes;
using bench::Frame;
using bench::Touch;

// One replayed write: n bytes at dst of a plane, from `pic` (0 from, 1 to) at
// src, src + step, ...; tiles: 16 rows of 16 bytes transposed.
struct Copy {
    int64_t src, dst, step;
    int32_t n;
    uint8_t pic;
};
struct Tile {
    int64_t src, dst;
    uint8_t pic;
};
struct PlaneReplay {
    std::vector<Copy> copies;
    std::vector<Tile> tiles;
};

using Proc = void (*)(TransFrame *, const TransFrame *, const TransFrame *, TransProgress *);

// wind's streaks from a fixed table, so that every call draws the same frame.
std::vector<uint32_t> g_windValues;
void WindFixed(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *p) {
    efx::WindWithValues(out, from, to, p, g_windValues.data());
}

Bytes &PlaneOf(Frame &f, int k) { return k == 0 ? f.y : (k == 1 ? f.u : f.v); }

// Which picture and source offset each output byte of plane k came from
// (-1: not written or not a copy), for one position.
void Trace(Proc proc, Frame &from, Frame &to, Frame &out, double fraction, std::vector<int> &pic,
           std::vector<int64_t> &src, int k) {
    auto call = [&] {
        TransProgress p{};
        p.duration = 1.0;
        p.position = fraction;
        proc(&out.f, &from.f, &to.f, &p);
    };
    auto fill = [](Bytes &v, int byte, int constant) {
        for (size_t i = 0; i < v.size(); ++i) v[i] = byte < 0 ? uint8_t(constant) : uint8_t(i >> (8 * byte));
    };
    Bytes &f = PlaneOf(from, k), &t = PlaneOf(to, k), &o = PlaneOf(out, k);
    const size_t n = o.size();
    // A copied byte follows its picture's constant in both calls; a computed
    // or unwritten one does not.
    fill(f, -1, 0x5A), fill(t, -1, 0x00), fill(o, -1, 0x11);
    call();
    Bytes a = o;
    fill(f, -1, 0xA5), fill(t, -1, 0xFF), fill(o, -1, 0x22);
    call();
    Bytes b = o;
    std::vector<int64_t> fromAt(n, 0), toAt(n, 0);
    for (int byte = 0; byte < 3; ++byte) {
        fill(f, byte, 0), fill(t, -1, 0);
        call();
        for (size_t i = 0; i < n; ++i) fromAt[i] |= int64_t(o[i]) << (8 * byte);
        fill(f, -1, 0), fill(t, byte, 0);
        call();
        for (size_t i = 0; i < n; ++i) toAt[i] |= int64_t(o[i]) << (8 * byte);
    }
    pic.assign(n, -1);
    src.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const bool isFrom = a[i] == 0x5A && b[i] == 0xA5, isTo = a[i] == 0x00 && b[i] == 0xFF;
        const int64_t at = isTo ? toAt[i] : fromAt[i];
        if ((!isFrom && !isTo) || at >= int64_t(n)) continue;
        pic[i] = isTo ? 1 : 0;
        src[i] = at;
    }
}

// Output bytes to copies: runs along each row with a constant source step;
// then 16 transposed rows side by side (step = pitch, sources one apart from
// row to row) become tiles.
PlaneReplay Build(const std::vector<int> &pic, const std::vector<int64_t> &src, int64_t pitch, int64_t rows,
                  int64_t width) {
    PlaneReplay r;
    std::vector<Copy> runs;
    for (int64_t y = 0; y < rows; ++y) {
        int64_t x = 0;
        while (x < width) {
            const int64_t i = y * pitch + x;
            if (pic[size_t(i)] < 0) {
                ++x;
                continue;
            }
            int64_t n = 1, step = 1;
            if (x + 1 < width && pic[size_t(i + 1)] == pic[size_t(i)] && src[size_t(i + 1)] > src[size_t(i)])
                step = src[size_t(i + 1)] - src[size_t(i)];
            while (x + n < width && pic[size_t(i + n)] == pic[size_t(i)] &&
                   src[size_t(i + n)] == src[size_t(i)] + step * n)
                ++n;
            runs.push_back({src[size_t(i)], i, step, int32_t(n), uint8_t(pic[size_t(i)])});
            x += n;
        }
    }
    // Transposed runs by output row, to find whole tiles.
    std::vector<std::vector<size_t>> byRow(static_cast<size_t>(rows));
    for (size_t k = 0; k < runs.size(); ++k)
        if (runs[k].step == pitch && runs[k].n >= 16) byRow[size_t(runs[k].dst / pitch)].push_back(k);
    std::vector<uint8_t> tileMark(size_t(pitch * rows), 0);
    for (int64_t y0 = 0; y0 + 16 <= rows; y0 += 16)
        for (size_t k : byRow[size_t(y0)]) {
            const Copy &top = runs[k];
            const int64_t x0 = top.dst - y0 * pitch;
            for (int64_t x = x0; x + 16 <= x0 + top.n; x += 16) {
                bool whole = true;
                for (int64_t r = 0; r < 16 && whole; ++r) {
                    const size_t i = size_t((y0 + r) * pitch + x);
                    for (int64_t c = 0; c < 16 && whole; ++c)
                        whole = pic[i + size_t(c)] == top.pic &&
                                src[i + size_t(c)] == src[size_t(y0 * pitch + x)] + c * pitch + r;
                }
                if (!whole) continue;
                r.tiles.push_back({src[size_t(y0 * pitch + x)], y0 * pitch + x, top.pic});
                for (int64_t rr = 0; rr < 16; ++rr) std::memset(&tileMark[size_t((y0 + rr) * pitch + x)], 1, 16);
            }
        }
    // Tiles in blocks of four bands, column by column inside a block, as
    // the rows that transpose take them.
    if (!r.tiles.empty()) {
        const int64_t top = r.tiles.front().dst / pitch;
        std::stable_sort(r.tiles.begin(), r.tiles.end(), [&](const Tile &a, const Tile &b) {
            const int64_t ya = a.dst / pitch, yb = b.dst / pitch;
            const int64_t ba = (ya - top) / 64, bb = (yb - top) / 64;
            if (ba != bb) return ba < bb;
            if (a.dst % pitch != b.dst % pitch) return a.dst % pitch < b.dst % pitch;
            return ya < yb;
        });
    }
    // What the tiles leave of each run, as copies.
    for (const Copy &c : runs) {
        int64_t at = 0;
        while (at < c.n) {
            if (tileMark[size_t(c.dst + at)]) {
                ++at;
                continue;
            }
            int64_t e = at;
            while (e < c.n && !tileMark[size_t(c.dst + e)]) ++e;
            r.copies.push_back({c.src + c.step * at, c.dst + at, c.step, int32_t(e - at), c.pic});
            at = e;
        }
    }
    return r;
}

// One copy with its places resolved, ready to replay; `base` and `limit`
// bound the source plane.
struct Op {
    const uint8_t *src;
    uint8_t *dst;
    int64_t step;
    int32_t n;
    const uint8_t *base, *limit;
};

// Every plane's copies in the order the rows write them: luma rows 2c and
// 2c + 1, then chroma row c of each plane (full-resolution planes: row y of
// each in turn), so the replay walks the frames as a call does.
std::vector<Op> Ordered(const PlaneReplay *plane, Frame &from, Frame &to, Frame &out, bool full) {
    struct Keyed {
        int64_t band;
        int k;
        Op op;
    };
    std::vector<Keyed> all;
    for (int k = 0; k < 3; ++k) {
        const int64_t pitch = k == 0 ? out.f.yPitch : out.f.uPitch;
        for (const Copy &c : plane[k].copies) {
            const int64_t row = c.dst / pitch, band = k == 0 && !full ? row / 2 : row;
            const Bytes &srcPlane = c.pic ? PlaneOf(to, k) : PlaneOf(from, k);
            all.push_back({band, k, {srcPlane.data() + c.src, PlaneOf(out, k).data() + c.dst, c.step, c.n,
                                     srcPlane.data(), srcPlane.data() + srcPlane.size()}});
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Keyed &a, const Keyed &b) { return a.band != b.band ? a.band < b.band : a.k < b.k; });
    std::vector<Op> ops;
    for (const Keyed &e : all) ops.push_back(e.op);
    return ops;
}

void ReplayTiles(const PlaneReplay &r, const uint8_t *from, const uint8_t *to, uint8_t *out, int64_t pitch) {
    // Tiles side by side in the source and one below the other in `out` go
    // to the transposing kernel of this call's path together, as in the call.
    const efx::Isa isa = efx::ActiveIsa();
    for (size_t k = 0; k < r.tiles.size();) {
        const Tile &t = r.tiles[k];
        size_t n = 1;
        while (k + n < r.tiles.size() && n < 4 && r.tiles[k + n].pic == t.pic &&
               r.tiles[k + n].src == t.src + int64_t(16 * n) && r.tiles[k + n].dst == t.dst + int64_t(16 * n) * pitch)
            ++n;
        efx::TransposeTiles(isa, (t.pic ? to : from) + t.src, ptrdiff_t(pitch), out + t.dst, ptrdiff_t(pitch),
                            int32_t(n));
        k += n;
    }
}

void ReplayCopies(const std::vector<Op> &ops) {
    for (const Op &c : ops) {
        if (c.step == 1) {
            efx::CopyBytes(c.src, c.dst, size_t(c.n));
        } else {
            for (int32_t t = 0; t < c.n; ++t) c.dst[t] = c.src[c.step * t];
        }
    }
}

// The copies as rows of pieces: copies of step 1 each starting where the
// one before it ended, from at most two source planes, make one row; any
// other copy is a row of its own, replayed as ReplayCopies does.
struct PieceRow {
    efx::RowSources sources;
    uint8_t *dst;
    int32_t width;
    size_t first, count;  // pieces; count 0: op `first` replayed plainly
};

void BuildPieceRows(const std::vector<Op> &ops, std::vector<PieceRow> &rows, std::vector<efx::RowPiece> &pieces) {
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op &c = ops[i];
        PieceRow *row = rows.empty() ? nullptr : &rows.back();
        int32_t which = -1;
        if (row && row->count > 0 && c.step == 1 && row->dst + row->width == c.dst) {
            for (int32_t w = 0; w < 2; ++w)
                if (row->sources.base[w] == c.base || row->sources.base[w] == nullptr) {
                    which = w;
                    break;
                }
        }
        if (which < 0) {
            if (c.step != 1) {
                rows.push_back({{{nullptr, nullptr}, {nullptr, nullptr}}, c.dst, c.n, i, 0});
                continue;
            }
            rows.push_back({{{c.base, nullptr}, {c.limit, nullptr}}, c.dst, 0, pieces.size(), 0});
            row = &rows.back();
            which = 0;
        }
        row->sources.base[which] = c.base;
        row->sources.limit[which] = c.limit;
        pieces.push_back({c.src - c.base, c.n, which});
        row->width += c.n;
        ++row->count;
    }
}

void ReplayPieceRows(const std::vector<Op> &ops, const std::vector<PieceRow> &rows,
                     const std::vector<efx::RowPiece> &pieces) {
    const efx::Isa isa = efx::ActiveIsa();
    for (const PieceRow &r : rows) {
        if (r.count == 0) {
            const Op &c = ops[r.first];
            for (int32_t t = 0; t < c.n; ++t) c.dst[t] = c.src[c.step * t];
            continue;
        }
        efx::WriteRowPieces(isa, r.sources, pieces.data() + r.first, int(r.count), r.dst, r.width);
    }
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    std::printf("row size position call_ratio replay_ratio copies tiles copy_ms pieces_ratio\n");
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        for (int32_t i = 0; i < GetTransCount(); ++i) {
            const TransInfo *row = GetTransInfo(i);
            if (!bench::Wanted(args.rows, row->name)) continue;
            const bool full = row->flag == 1;
            Frame from(size.width, size.height, full, 11), to(size.width, size.height, full, 12),
                out(size.width, size.height, full, 13);
            Frame traceFrom(size.width, size.height, full, 1), traceTo(size.width, size.height, full, 2);
            g_windValues.assign(size_t(size.height + 1) / 2, 0);
            uint64_t s = 7;
            for (auto &w : g_windValues) w = uint32_t((s = s * 6364136223846793005ull + 1) >> 32);
            const Proc traced = std::strcmp(row->name, "wind") == 0 ? &WindFixed : row->proc;
            for (const double f : args.Positions()) {
                PlaneReplay plane[3];
                size_t copies = 0, tiles = 0;
                for (int k = 0; k < 3; ++k) {
                    std::vector<int> pic;
                    std::vector<int64_t> src;
                    Trace(traced, traceFrom, traceTo, out, f, pic, src, k);
                    const int64_t pitch = k == 0 ? out.f.yPitch : out.f.uPitch;
                    const int64_t prow = full || k == 0 ? size.height : (size.height + 1) / 2;
                    const int64_t pw = full || k == 0 ? size.width : (size.width + 1) / 2;
                    plane[k] = Build(pic, src, pitch, prow, pw);
                    copies += plane[k].copies.size();
                    tiles += plane[k].tiles.size();
                }
                TransProgress p{};
                p.duration = 1.0;
                const std::vector<Op> ops = Ordered(plane, from, to, out, full);
                std::vector<PieceRow> pieceRows;
                std::vector<efx::RowPiece> pieces;
                BuildPieceRows(ops, pieceRows, pieces);
                // Call, replay and copy in turn, each the best of its batches.
                const std::vector<double> t = bench::BestInTurn(
                    {[&](int) {
                         p.position = f;
                         row->proc(&out.f, &from.f, &to.f, &p);
                         Touch(out);
                     },
                     [&](int) {
                         for (int k = 0; k < 3; ++k)
                             ReplayTiles(plane[k], PlaneOf(from, k).data(), PlaneOf(to, k).data(),
                                         PlaneOf(out, k).data(), k == 0 ? out.f.yPitch : out.f.uPitch);
                         ReplayCopies(ops);
                         Touch(out);
                     },
                     [&](int k) { bench::CopyFrame(out, from, to, k); },
                     [&](int) {
                         for (int k = 0; k < 3; ++k)
                             ReplayTiles(plane[k], PlaneOf(from, k).data(), PlaneOf(to, k).data(),
                                         PlaneOf(out, k).data(), k == 0 ? out.f.yPitch : out.f.uPitch);
                         ReplayPieceRows(ops, pieceRows, pieces);
                         Touch(out);
                     }},
                    args.reps, 2e-3);
                const double callBest = t[0], replayBest = t[1], copyBest = t[2], piecesBest = t[3];
                std::printf("%s %s %.2f %.3f %.3f %zu %zu %.4f %.3f\n", row->name, size.name, f, callBest / copyBest,
                            replayBest / copyBest, copies, tiles, copyBest * 1e3, piecesBest / copyBest);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
