// What bounds a triangle row: its rows' spans, read back from its output and
// written beforehand as lists, replayed through the same row writer the
// call uses (CopySitePieces: whole 32- or 64-byte blocks from AVX2 on, the
// short copies on SSE2) with no planning at all, timed against the sweep's
// three-plane memcpy in the same run. Rows go top to bottom, or for
// Triangle2 and Triangle3 as the call takes them, rows cy - d and cy + d in
// turn from the centre out.
//
//   erasefx_pieces_bound [--rows a,b] [--sizes 576p,1080p] [--step 0.02 | --at f] [--reps 5]
//
// Prints one line per row, size and position: the call's ratio to the frame
// copy, the replay's, the spans a frame has, and the ratio of the same rows
// with as many spans each, cut evenly and from the two pictures in turn (what
// the access pattern alone costs, whatever the shape).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"
#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "frame/piece_row.h"

namespace {

using bench::Frame;
using bench::Touch;

// A row's spans: where each of its pieces starts in the list, and the row.
struct Row {
    int32_t row, first, count;
};

// The luma pieces of every row, from which picture each output byte came
// (two calls with constant pictures: a byte following both is a copy).
void Trace(const TransInfo *t, int32_t w, int32_t h, double f, std::vector<Row> &rows,
           std::vector<efx::SitePiece> &pieces, const efx::Planes &fromPlanes, const efx::Planes &toPlanes) {
    Frame a(w, h, false, 1), b(w, h, false, 2), o(w, h, false, 3);
    bench::Bytes first;
    for (int pass = 0; pass < 2; ++pass) {
        std::memset(a.y.data(), pass ? 0x11 : 0xEE, a.y.size());
        std::memset(b.y.data(), pass ? 0x22 : 0xDD, b.y.size());
        TransProgress p{};
        p.duration = 1.0;
        p.position = f;
        t->proc(&o.f, &a.f, &b.f, &p);
        if (pass == 0) first = o.y;
    }
    for (int32_t i = 0; i < h; ++i) {
        const Row r{i, int32_t(pieces.size()), 0};
        rows.push_back(r);
        for (int32_t j = 0; j < w; ++j) {
            const size_t at = size_t(i) * size_t(o.f.yPitch) + size_t(j);
            const bool isFrom = first[at] == 0xEE && o.y[at] == 0x11, isTo = first[at] == 0xDD && o.y[at] == 0x22;
            if (!isFrom && !isTo) continue;
            const efx::Planes *src = isFrom ? &fromPlanes : &toPlanes;
            if (!pieces.empty() && rows.back().count > 0 && pieces.back().src == src && pieces.back().j1 == j)
                ++pieces.back().j1;
            else
                pieces.push_back({src, j, j + 1}), ++rows.back().count;
        }
    }
}

// The rows with each one's count of spans cut to equal lengths, from the
// row's first picture and the other in turn.
std::vector<efx::SitePiece> EvenPieces(const std::vector<Row> &rows, const std::vector<efx::SitePiece> &pieces,
                                       int32_t w, const efx::Planes *fromPlanes, const efx::Planes *toPlanes) {
    std::vector<efx::SitePiece> even(pieces.size());
    for (const Row &r : rows)
        for (int32_t k = 0; k < r.count; ++k) {
            const efx::Planes *first = pieces[size_t(r.first)].src;
            const efx::Planes *other = first == fromPlanes ? toPlanes : fromPlanes;
            even[size_t(r.first + k)] = {k % 2 == 0 ? first : other, int32_t(int64_t(w) * k / r.count),
                                         int32_t(int64_t(w) * (k + 1) / r.count)};
        }
    return even;
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    if (args.rows.empty()) args.rows = {"4Triangle", "nTriangle", "Triangle2", "Triangle3"};
    std::printf("row size position call_ratio replay_ratio spans copy_ms even_ratio\n");
    const efx::Isa isa = efx::ActiveIsa();
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        for (int32_t n = 0; n < GetTransCount(); ++n) {
            const TransInfo *t = GetTransInfo(n);
            if (!bench::Wanted(args.rows, t->name) || t->flag == 1) continue;
            const bool pairs = std::strcmp(t->name, "Triangle2") == 0 || std::strcmp(t->name, "Triangle3") == 0;
            Frame from(size.width, size.height, false, 11), to(size.width, size.height, false, 12),
                out(size.width, size.height, false, 13);
            const efx::Planes fromPlanes = efx::PlanesOf(from.f), toPlanes = efx::PlanesOf(to.f),
                              outPlanes = efx::PlanesOf(out.f);
            const efx::Geometry g = efx::GeometryOf(out.f);
            for (const double f : args.Positions()) {
                std::vector<Row> rows;
                std::vector<efx::SitePiece> pieces;
                Trace(t, size.width, size.height, f, rows, pieces, fromPlanes, toPlanes);
                if (pairs) {  // the call's order: from the top row to the centre, each with its mirror below
                    const int32_t cy = (size.height + 1) / 2;
                    std::vector<Row> paired;
                    for (int32_t i = 0; i <= cy && i < size.height; ++i) {
                        paired.push_back(rows[size_t(i)]);
                        if (i < cy && 2 * cy - i < size.height) paired.push_back(rows[size_t(2 * cy - i)]);
                    }
                    for (int32_t i = 2 * cy + 1; i < size.height; ++i) paired.push_back(rows[size_t(i)]);
                    rows = paired;
                }
                const std::vector<efx::SitePiece> even = EvenPieces(rows, pieces, size.width, &fromPlanes, &toPlanes);
                TransProgress p{};
                p.duration = 1.0;
                const auto replay = [&](const std::vector<efx::SitePiece> &list) {
                    for (const Row &r : rows)
                        efx::CopySitePieces(isa, list.data() + r.first, r.count, outPlanes, efx::SiteRowOf(g, r.row));
                    Touch(out);
                };
                const std::vector<double> best = bench::BestInTurn(
                    {[&](int) {
                         p.position = f;
                         t->proc(&out.f, &from.f, &to.f, &p);
                         Touch(out);
                     },
                     [&](int) { replay(pieces); }, [&](int) { replay(even); },
                     [&](int k) { bench::CopyFrame(out, from, to, k); }},
                    args.reps, 2e-3);
                std::printf("%s %s %.2f %.3f %.3f %zu %.4f %.3f\n", t->name, size.name, f, best[0] / best[3],
                            best[1] / best[3], pieces.size(), best[3] * 1e3, best[2] / best[3]);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
