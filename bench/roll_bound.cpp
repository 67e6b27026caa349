// The bound of roll: the same row copies it makes (the `to` strip, the
// `from` strip, the band's luma and chroma spans; chroma on even rows), with
// the band copied plainly instead of mirrored and shaded, and no decisions:
// the spans are laid out once per position. Timed against roll itself and
// against a three-plane memcpy of the same frame in the same run; the strips
// are copied with the row copy the frame helpers pick for the frame size
// (whole streamed lines past the last-level cache), as roll's are. Writes
// JSON to stdout.
//
//   erasefx_roll_bound [--step 0.02] [--reps 5] [--sizes 576p,1080p] [--at position]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "transitions/rows/roll_widths.h"
#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"

namespace {

using bench::Frame;
using bench::Touch;

// One copy of the replay: bytes [j0, j1) of a row, read from `src` at j0 + shift.
struct Span {
    const uint8_t *src;
    uint8_t *dst;
    int32_t j0, j1, shift;
};

// Roll's spans for position f (duration 1), every row.
std::vector<Span> RollSpans(const Frame &from, const Frame &to, Frame &out, double f) {
    const int32_t W = out.f.width, H = out.f.height, cw = (W + 1) / 2;
    const int32_t e = efx::Clamp(efx::RoundHalfUp(W * f / 1.0), 0, W);
    const int32_t band = std::min(efx::RollBandWidth(W), e), cut = std::min(W - e, band);
    const int32_t c0 = e / 2, nc = cut > 0 ? (e + cut - 1) / 2 - c0 + 1 : 0;
    const int32_t s0 = std::min(e - c0, cw - 1);
    std::vector<Span> spans;
    for (int32_t y = 0; y < H; ++y) {
        const ptrdiff_t row = efx::At(y, out.f.yPitch, 0);
        spans.push_back({to.f.yPlane + row, out.f.yPlane + row, 0, e, 0});
        spans.push_back({from.f.yPlane + row, out.f.yPlane + row, e + cut, W, 0});
        spans.push_back({from.f.yPlane + row, out.f.yPlane + row, e, e + cut, 1 - cut});  // the band's sources
        if (y % 2 != 0) continue;
        const ptrdiff_t c = efx::At(y / 2, out.f.uPitch, 0);
        for (int k = 0; k < 2; ++k) {
            const uint8_t *t = (k ? to.f.vPlane : to.f.uPlane) + c, *s = (k ? from.f.vPlane : from.f.uPlane) + c;
            uint8_t *o = (k ? out.f.vPlane : out.f.uPlane) + c;
            if (e > 0) spans.push_back({t, o, 0, (e + 1) / 2, 0});
            if (W - e > 0) spans.push_back({s, o, e / 2, cw, 0});
            if (nc > 0) spans.push_back({s, o, c0, c0 + nc, s0 - nc + 1 - c0});
        }
    }
    return spans;
}

template <typename Copy>
void Replay(const std::vector<Span> &spans, Copy copy) {
    for (const Span &s : spans)
        if (s.j1 > s.j0) copy(s.src + s.shift, s.dst, s.j0, s.j1, s.j1);
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    const TransInfo *roll = bench::FindRow("roll");
    if (!roll) return 1;
    const int reps = args.reps;
    std::printf("{\n  \"isa\": \"%s\",\n  \"reps\": %d,\n  \"bound\": [", efx::IsaName(efx::ActiveIsa()), reps);
    bool first = true;
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        Frame from(size.width, size.height, false, 11), to(size.width, size.height, false, 12),
            out(size.width, size.height, false, 13);
        const bool streams = efx::StreamsRows(efx::GeometryOf(out.f));
        for (const double f : args.Positions()) {
            const std::vector<Span> spans = RollSpans(from, to, out, f);
            TransProgress p{};
            p.duration = 1.0;
            const std::vector<double> t = bench::BestInTurn(
                {[&](int) {
                     p.position = f;
                     roll->proc(&out.f, &from.f, &to.f, &p);
                     Touch(out);
                 },
                 [&](int) {
                     if (streams) {
                         Replay(spans, efx::StreamLineCopy{efx::StreamAhead(efx::GeometryOf(out.f))});
                         efx::StreamFence();
                     } else {
                         Replay(spans, efx::ExactCopy{});
                     }
                     Touch(out);
                 },
                 [&](int k) { bench::CopyFrame(out, from, to, k); }},
                reps, 2e-3);
            const double bestRow = t[0], bestBound = t[1], bestCopy = t[2];
            std::printf("%s\n    {\"row\": \"roll\", \"size\": \"%s\", \"position\": %.4f, \"spans\": %zu, "
                        "\"streams\": %s, \"ms\": %.5f, \"bound_ms\": %.5f, \"copy_ms\": %.5f, \"ratio\": %.4f, "
                        "\"bound_ratio\": %.4f}",
                        first ? "" : ",", size.name, f, spans.size(), streams ? "true" : "false", bestRow * 1e3,
                        bestBound * 1e3, bestCopy * 1e3, bestRow / bestCopy, bestBound / bestCopy);
            first = false;
            std::fflush(stdout);
        }
    }
    std::printf("\n  ]\n}\n");
    return 0;
}
