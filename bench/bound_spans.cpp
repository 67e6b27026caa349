// The bound of a mask transition: what copying its output's runs costs with
// no decisions at all. Every output byte of a mask row is the byte of `from`
// or of `to` at the same place (erase_slide's `to` part: the same row, a
// fixed number of columns further right), so a rendered frame splits each
// plane row into runs, each taken from one picture at one column offset.
// Those runs, found once, are replayed (luma rows 2c and 2c + 1, then chroma
// row c of both planes) with the frame helpers' plain and streamed row copies
// ("streams" says which one they pick for this frame size), and timed against the row itself and a three-plane
// memcpy of the same frame in the same run. Bytes the row leaves alone are
// left alone. Before timing, the replay is checked to rebuild the rendered
// frame byte for byte. Writes JSON to stdout.
//
//   erasefx_bound [--step 0.02] [--reps 5] [--rows a,b] [--sizes 576p,1080p]
//                 [--at position]
//
// Without --rows it takes the mask family (erase, erase_slide, bar,
// 4Triangle, nTriangle, Triangle2, Triangle3, TrCirque); a row given that is
// not made of such runs is reported with "mask": false.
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
#include "frame/short_copy.h"
#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"

namespace {

using bench::Frame;
using bench::kSizes;
using bench::Size;
using bench::Touch;

const char *const kMaskRows[] = {"erase",     "erase_slide", "bar",       "4Triangle",
                                 "nTriangle", "Triangle2",   "Triangle3", "TrCirque"};

// One copy of the replay: n bytes from src to dst.
struct Run {
    const uint8_t *src;
    uint8_t *dst;
    size_t n;
};

// Bytes of a row of one plane of the three frames.
struct PlaneRow {
    const uint8_t *from, *to, *out;
    const uint8_t *written;  // nonzero where the row wrote the byte
    uint8_t *dst;
    int32_t bytes;
};

// How many bytes from column j on `pic` shifted by d matches `out`, where written.
int32_t MatchLength(const PlaneRow &r, const uint8_t *pic, int32_t j, int32_t d) {
    int32_t k = j;
    while (k < r.bytes && r.written[k] && k + d >= 0 && k + d < r.bytes && pic[k + d] == r.out[k]) ++k;
    return k - j;
}

constexpr int32_t kShiftedRun = 8;

// Splits a row into runs left to right: a run goes on while its picture and
// offset still match; a new one takes the longest match at the same place,
// else at any offset inside the row. False when a written byte matches
// nothing.
bool RowRuns(const PlaneRow &r, std::vector<Run> &runs) {
    int32_t j = 0;
    while (j < r.bytes) {
        if (!r.written[j]) {
            ++j;
            continue;
        }
        const uint8_t *best = nullptr;
        int32_t bestD = 0, bestLen = 0;
        for (const uint8_t *pic : {r.from, r.to}) {
            const int32_t len = MatchLength(r, pic, j, 0);
            if (len > bestLen) best = pic, bestD = 0, bestLen = len;
        }
        if (!best)
            for (int32_t d = -j; d < r.bytes - j; ++d)
                for (const uint8_t *pic : {r.from, r.to}) {
                    if (pic[j + d] != r.out[j]) continue;
                    const int32_t len = MatchLength(r, pic, j, d);
                    // A shifted run of random bytes is real when it is long or
                    // meets the row's written edge; short ones elsewhere are chance.
                    const bool edge = j == 0 || j + len == r.bytes || !r.written[j + len];
                    if (len > bestLen && (len >= kShiftedRun || edge)) best = pic, bestD = d, bestLen = len;
                }
        if (!best) return false;
        runs.push_back({best + j + bestD, r.dst + j, size_t(bestLen)});
        j += bestLen;
    }
    return true;
}

// A frame's copy, its planes its own.
Frame CopyOf(const Frame &src) {
    Frame f = src;
    f.f.yPlane = f.y.data();
    f.f.uPlane = f.u.data();
    f.f.vPlane = f.v.data();
    return f;
}

struct Bound {
    bool mask;
    std::vector<Run> runs;
};

// Renders `row` at `fraction` twice over two different prior outputs (so
// that bytes it leaves alone show), then splits the result into runs.
Bound Derive(const TransInfo *row, Frame &from, Frame &to, Frame &out, double fraction) {
    TransProgress p{};
    p.duration = 1.0;
    p.position = fraction;
    Frame other = CopyOf(out);
    for (auto *pl : {&other.y, &other.u, &other.v})
        for (auto &b : *pl) b = uint8_t(b + 1);
    row->proc(&out.f, &from.f, &to.f, &p);
    p.position = fraction;
    row->proc(&other.f, &from.f, &to.f, &p);

    Bound b{true, {}};
    const int32_t h = out.f.height, ch = efx::ChromaRows(h);
    std::vector<uint8_t> written;
    auto plane = [&](const bench::Bytes &f, const bench::Bytes &t, bench::Bytes &o,
                     const bench::Bytes &o2, int32_t pitch, int32_t r) {
        const size_t at = size_t(r) * size_t(pitch);
        written.assign(size_t(pitch), 0);
        for (int32_t k = 0; k < pitch; ++k) written[size_t(k)] = o[at + size_t(k)] == o2[at + size_t(k)];
        const PlaneRow pr{f.data() + at, t.data() + at, o.data() + at, written.data(), o.data() + at, pitch};
        if (!RowRuns(pr, b.runs)) b.mask = false;
    };
    for (int32_t c = 0; c < ch && b.mask; ++c) {
        for (int32_t r = 2 * c; r < std::min(2 * c + 2, h); ++r)
            plane(from.y, to.y, out.y, other.y, out.f.yPitch, r);
        plane(from.u, to.u, out.u, other.u, out.f.uPitch, c);
        plane(from.v, to.v, out.v, other.v, out.f.vPitch, c);
    }
    return b;
}

template <typename Copy>
inline void Replay(const std::vector<Run> &runs, Copy copy) {
    for (const Run &r : runs) copy(r.src, r.dst, r.n);
}

struct Sample {
    double row, bound, streamed, copy;
};

// Per call: the best of `reps` batches of the row, of the replay with plain
// and with streamed copies and of the frame copy, one after the other, each
// batch lasting about `batchSeconds`.
Sample Measure(const TransInfo *row, const Bound &bound, Frame &from, Frame &to, Frame &out,
               double fraction, int reps, double batchSeconds) {
    TransProgress p{};
    p.duration = 1.0;
    const std::vector<double> t = bench::BestInTurn(
        {[&](int) {
             p.position = fraction;
             row->proc(&out.f, &from.f, &to.f, &p);
             Touch(out);
         },
         [&](int) {
             Replay(bound.runs, efx::CopyBytes);
             Touch(out);
         },
         [&](int) {
             const ptrdiff_t ahead = efx::StreamAhead(efx::GeometryOf(out.f));
             Replay(bound.runs, [&](const uint8_t *src, uint8_t *dst, size_t n) {
                 efx::StreamBytes(src, dst, n, ahead);
             });
             efx::StreamFence();
             Touch(out);
         },
         [&](int k) { bench::CopyFrame(out, from, to, k); }},
        reps, batchSeconds);
    return {t[0], t[1], t[2], t[3]};
}

bool SameFrame(const Frame &a, const Frame &b) { return a.y == b.y && a.u == b.u && a.v == b.v; }

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    args.rows.assign(std::begin(kMaskRows), std::end(kMaskRows));
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    const std::vector<std::string> &rows = args.rows, &sizes = args.sizes;
    const double step = args.step;
    const int reps = args.reps;

    std::printf("{\n  \"isa\": \"%s\",\n  \"step\": %g,\n  \"reps\": %d,\n  \"bound\": [",
                efx::IsaName(efx::ActiveIsa()), step, reps);
    bool first = true;
    for (const Size &size : kSizes) {
        if (!bench::Wanted(sizes, size.name)) continue;
        for (int32_t i = 0; i < GetTransCount(); ++i) {
            const TransInfo *row = GetTransInfo(i);
            if (!bench::Wanted(rows, row->name)) continue;
            const bool full = row->flag == 1;
            Frame from(size.width, size.height, full, 11), to(size.width, size.height, full, 12),
                out(size.width, size.height, full, 13);
            const efx::Geometry g = efx::GeometryOf(out.f);
            const bool streams = efx::StreamsRows(g);  // what the frame helpers pick for this size
            for (const double f : args.Positions()) {
                const Bound bound = full ? Bound{false, {}} : Derive(row, from, to, out, f);
                std::printf("%s\n    {\"row\": \"%s\", \"size\": \"%s\", \"position\": %.4f, \"mask\": %s",
                            first ? "" : ",", row->name, size.name, f, bound.mask ? "true" : "false");
                first = false;
                if (bound.mask) {
                    // The replay over a spoiled output must give what the row itself gives over it.
                    for (auto *pl : {&out.y, &out.u, &out.v})
                        for (auto &b : *pl) b = uint8_t(b ^ 0x5A);
                    Frame rendered = CopyOf(out);
                    TransProgress p{};
                    p.duration = 1.0;
                    p.position = f;
                    row->proc(&rendered.f, &from.f, &to.f, &p);
                    Replay(bound.runs, efx::CopyBytes);
                    const bool exact = SameFrame(out, rendered);
                    size_t bytes = 0;
                    for (const Run &r : bound.runs) bytes += r.n;
                    const Sample m = Measure(row, bound, from, to, out, f, reps, 2e-3);
                    std::printf(", \"exact\": %s, \"runs\": %zu, \"bytes_per_run\": %.1f, \"streams\": %s, "
                                "\"ms\": %.5f, \"bound_ms\": %.5f, \"streamed_bound_ms\": %.5f, "
                                "\"copy_ms\": %.5f, \"ratio\": %.4f, \"bound_ratio\": %.4f, "
                                "\"streamed_bound_ratio\": %.4f",
                                exact ? "true" : "false", bound.runs.size(),
                                bound.runs.empty() ? 0.0 : double(bytes) / double(bound.runs.size()),
                                streams ? "true" : "false", m.row * 1e3, m.bound * 1e3, m.streamed * 1e3,
                                m.copy * 1e3, m.row / m.copy, m.bound / m.copy, m.streamed / m.copy);
                }
                std::printf("}");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n  ]\n}\n");
    return 0;
}
