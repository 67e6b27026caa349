// What wind's call is made of: the call itself (the system's random source),
// the same call with the streaks' values injected (a fresh set of values each
// call, so that no machine state learns them), the random source alone for
// as many streaks, and the call with one value for every streak (the same
// copies with one push for all rows: the row copies with a regular access
// pattern). Each timed against a three-plane memcpy of the same frame in the
// same run. Writes JSON to stdout.
//
//   erasefx_wind_bound [--step 0.02] [--reps 5] [--sizes 576p,1080p] [--at p[,p ...]]
#include <cstdint>
#include <cstdio>
#include <vector>

#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "platform/random.h"
#include "transitions/tiles/wind.h"
#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"

namespace {

using bench::Frame;
using bench::Touch;

// Sets of values the injected calls take in turn.
constexpr size_t kSets = 64;

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {}, args)) return 2;
    const TransInfo *wind = bench::FindRow("wind");
    if (!wind) return 1;
    const int reps = args.reps;
    std::printf("{\n  \"isa\": \"%s\",\n  \"reps\": %d,\n  \"bound\": [", efx::IsaName(efx::ActiveIsa()), reps);
    bool first = true;
    for (const bench::Size &size : bench::kSizes) {
        if (!bench::Wanted(args.sizes, size.name)) continue;
        Frame from(size.width, size.height, false, 11), to(size.width, size.height, false, 12),
            out(size.width, size.height, false, 13);
        const size_t streaks = size_t(size.height + 1) / 2;
        std::vector<uint32_t> sets(streaks * kSets), one(streaks, 0x80000000u), drawn(streaks);
        efx::SystemRandom(sets.data(), sets.size());
        size_t turn = 0;
        for (const double f : args.Positions()) {
            TransProgress p{};
            p.duration = 1.0;
            const std::vector<double> t = bench::BestInTurn(
                {[&](int) {
                     p.position = f;
                     wind->proc(&out.f, &from.f, &to.f, &p);
                     Touch(out);
                 },
                 [&](int) {
                     p.position = f;
                     efx::WindWithValues(&out.f, &from.f, &to.f, &p, sets.data() + streaks * (turn++ % kSets));
                     Touch(out);
                 },
                 [&](int) {
                     efx::SystemRandom(drawn.data(), streaks);
                     asm volatile("" : : "r"(drawn.data()) : "memory");
                 },
                 [&](int) {
                     p.position = f;
                     efx::WindWithValues(&out.f, &from.f, &to.f, &p, one.data());
                     Touch(out);
                 },
                 [&](int k) { bench::CopyFrame(out, from, to, k); }},
                reps, 2e-3);
            const double copy = t[4];
            std::printf("%s\n    {\"row\": \"wind\", \"size\": \"%s\", \"position\": %.4f, \"ms\": %.5f, "
                        "\"copy_ms\": %.5f, \"ratio\": %.4f, \"injected_ratio\": %.4f, \"source_ratio\": %.4f, "
                        "\"one_push_ratio\": %.4f}",
                        first ? "" : ",", size.name, f, t[0] * 1e3, copy * 1e3, t[0] / copy, t[1] / copy,
                        t[2] / copy, t[3] / copy);
            first = false;
            std::fflush(stdout);
        }
    }
    std::printf("\n  ]\n}\n");
    return 0;
}
