// The dense sweep: every catalogue row at every step of position from 0 to 1
// inclusive at 576p, 1080p and 2160p, each call timed against a three-plane
// memcpy of the same frame in the same run (the copy's source alternating
// between the two pictures); and frames per second with 1, 2, 4 and 8
// threads next to the frames per second memcpy reaches on as many threads.
// Writes JSON to stdout.
//
//   erasefx_sweep [--step 0.02] [--reps 5] [--rows a,b] [--sizes 576p,1080p]
//                 [--at position] [--threads] [--no-sweep]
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

namespace {

using Clock = std::chrono::steady_clock;

using bench::Frame;
using bench::kSizes;
using bench::Size;
using bench::Split;
using bench::Wanted;

// Keeps the compiler from dropping the stores of a timed loop.
inline void Touch(const Frame &f) {
    asm volatile("" : : "r"(f.y.data()), "r"(f.u.data()), "r"(f.v.data()) : "memory");
}

struct Sample {
    double seconds, copySeconds;
};

// Per call: the best of `reps` batches, each batch of calls followed by as
// many frame copies, so both see the same machine state. A batch lasts at
// least about `batchSeconds`.
Sample Measure(const TransInfo *row, Frame &from, Frame &to, Frame &out, double fraction, int reps,
               double batchSeconds) {
    TransProgress p{};
    p.duration = 1.0;
    auto call = [&] {
        p.position = fraction;  // six transitions write the shaped value back
        row->proc(&out.f, &from.f, &to.f, &p);
        Touch(out);
    };
    auto copy = [&](int k) {
        out.CopyFrom(k % 2 == 0 ? from : to);
        Touch(out);
    };
    call();
    const auto t0 = Clock::now();
    call();
    const double once = std::chrono::duration<double>(Clock::now() - t0).count();
    const int n = std::max(1, int(batchSeconds / std::max(once, 1e-7)));
    double best = 1e30, bestCopy = 1e30;
    for (int r = 0; r < reps; ++r) {
        const auto a = Clock::now();
        for (int k = 0; k < n; ++k) call();
        const auto b = Clock::now();
        for (int k = 0; k < n; ++k) copy(k);
        const auto c = Clock::now();
        best = std::min(best, std::chrono::duration<double>(b - a).count() / n);
        bestCopy = std::min(bestCopy, std::chrono::duration<double>(c - b).count() / n);
    }
    return {best, bestCopy};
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
    double step = 0.02, at = -1;
    int reps = 5;
    bool threads = false, sweep = true;
    std::vector<std::string> rows, sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--step")
            step = std::atof(next().c_str());
        else if (a == "--reps")
            reps = std::atoi(next().c_str());
        else if (a == "--rows")
            rows = Split(next());
        else if (a == "--sizes")
            sizes = Split(next());
        else if (a == "--at")
            at = std::atof(next().c_str());
        else if (a == "--threads")
            threads = true;
        else if (a == "--no-sweep")
            sweep = false;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (!(step > 0) || reps < 1) return 2;
    const int steps = int(std::lround(1.0 / step));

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
                for (int s = 0; s <= steps; ++s) {
                    const double f = at >= 0 ? at : s == steps ? 1.0 : s * step;
                    if (at >= 0 && s > 0) break;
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
