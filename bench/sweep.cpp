// The dense sweep: every catalogue row at every step of position from 0 to 1
// inclusive at 576p, 1080p and 2160p, each call timed against a three-plane
// memcpy of the same frame in the same run (the copy's source alternating
// between the two pictures); and frames per second with 1, 2, 4 and 8
// threads next to the frames per second memcpy reaches on as many threads.
// Writes JSON to stdout.
//
//   erasefx_sweep [--step 0.02] [--reps 5] [--rows a,b] [--sizes 576p,1080p]
//                 [--at p[,p ...]] [--threads] [--no-sweep]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "erasefx/erasefx.h"
#include "frame/isa.h"
#include "bench_args.h"
#include "bench_frame.h"
#include "bench_timing.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Frame;
using bench::kSizes;
using bench::Size;
using bench::Touch;
using bench::Wanted;

struct Sample {
    double seconds, copySeconds;
};

// Per call: the best of `reps` batches of calls, each followed by as many
// frame copies, so both see the same machine state; a batch lasts at least
// about `batchSeconds`.
Sample Measure(const TransInfo *row, Frame &from, Frame &to, Frame &out, double fraction, int reps,
               double batchSeconds) {
    TransProgress p{};
    p.duration = 1.0;
    const std::vector<double> best = bench::BestInTurn(
        {[&](int) {
             p.position = fraction;  // six transitions write the shaped value back
             row->proc(&out.f, &from.f, &to.f, &p);
             Touch(out);
         },
         [&](int k) { bench::CopyFrame(out, from, to, k); }},
        reps, batchSeconds);
    return {best[0], best[1]};
}

// Frames per second of `threads` threads, each rendering (at every 0.02 of
// position in turn) or, with a null row, copying its own frames for about
// `seconds`: the best of `reps` runs.
double Throughput(const TransInfo *row, const Size &size, int threads, double seconds, int reps) {
    const bool full = row && row->flag == 1;
    std::vector<Frame> frames;
    frames.reserve(size_t(threads) * 3);
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < 3; ++k) frames.emplace_back(size.width, size.height, full, uint64_t(100 + 3 * t + k));
    double best = 0;
    for (int r = 0; r < reps; ++r) {
        std::atomic<int64_t> total{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                Frame &from = frames[size_t(3 * t)], &to = frames[size_t(3 * t + 1)], &out = frames[size_t(3 * t + 2)];
                while (!go.load()) std::this_thread::yield();
                TransProgress p{};
                p.duration = 1.0;
                int64_t done = 0;
                const auto end = Clock::now() + std::chrono::duration<double>(seconds);
                while (Clock::now() < end) {
                    if (row) {
                        p.position = double(done % 51) / 50;  // the sweep's positions in turn
                        row->proc(&out.f, &from.f, &to.f, &p);
                    } else {
                        out.CopyFrom(done % 2 == 0 ? from : to);
                    }
                    Touch(out);
                    ++done;
                }
                total += done;
            });
        const auto t0 = Clock::now();
        go = true;
        for (auto &th : pool) th.join();
        best = std::max(best, double(total.load()) / std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    bench::Args args;
    if (!bench::ParseArgs(argc, argv, {"--threads", "--no-sweep"}, args)) return 2;
    const bool threads = args.Has("--threads"), sweep = !args.Has("--no-sweep");
    const std::vector<std::string> &rows = args.rows, &sizes = args.sizes;
    const double step = args.step;
    const int reps = args.reps;

    std::printf("{\n  \"isa\": \"%s\",\n  \"step\": %g,\n  \"reps\": %d,\n  \"sweep\": [", efx::IsaName(efx::ActiveIsa()),
                step, reps);
    bool first = true;
    if (sweep)
        for (const Size &size : kSizes) {
            if (!Wanted(sizes, size.name)) continue;
            for (int32_t i = 0; i < GetTransCount(); ++i) {
                const TransInfo *row = GetTransInfo(i);
                if (!Wanted(rows, row->name)) continue;
                const bool full = row->flag == 1;
                Frame from(size.width, size.height, full, 11), to(size.width, size.height, full, 12),
                    out(size.width, size.height, full, 13);
                for (const double f : args.Positions()) {
                    const Sample m = Measure(row, from, to, out, f, reps, 2e-3);
                    std::printf("%s\n    {\"row\": \"%s\", \"size\": \"%s\", \"position\": %.4f, \"ms\": %.5f, "
                                "\"copy_ms\": %.5f, \"ratio\": %.4f}",
                                first ? "" : ",", row->name, size.name, f, m.seconds * 1e3, m.copySeconds * 1e3,
                                m.seconds / m.copySeconds);
                    first = false;
                    std::fflush(stdout);
                }
            }
        }
    std::printf("\n  ],\n  \"threads\": [");
    first = true;
    if (threads)
        for (const Size &size : kSizes) {
            if (std::strcmp(size.name, "576p") == 0 || !Wanted(sizes, size.name)) continue;
            for (int n : {1, 2, 4, 8}) {
                const double copyFps = Throughput(nullptr, size, n, 0.3, 3);
                std::printf("%s\n    {\"row\": \"memcpy\", \"size\": \"%s\", \"threads\": %d, \"fps\": %.1f}",
                            first ? "" : ",", size.name, n, copyFps);
                first = false;
                for (int32_t i = 0; i < GetTransCount(); ++i) {
                    const TransInfo *row = GetTransInfo(i);
                    if (!Wanted(rows, row->name)) continue;
                    std::printf(",\n    {\"row\": \"%s\", \"size\": \"%s\", \"threads\": %d, \"fps\": %.1f}", row->name,
                                size.name, n, Throughput(row, size, n, 0.3, 3));
                    std::fflush(stdout);
                }
            }
        }
    std::printf("\n  ]\n}\n");
    return 0;
}
