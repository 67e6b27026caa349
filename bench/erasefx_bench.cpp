// Per-frame cost of every catalogue row against the cost of copying one frame
// (the three planes with memcpy), measured in the same run; the literal
// reference path at 1080p; and frames per second with several threads, each
// rendering its own frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "erasefx/erasefx.h"
#include "bench_frame.h"
#include "reference/reference.h"
#include "transition_list.h"

namespace {

using bench::kSizes;
using bench::Size;
const double kFractions[] = {0.1, 0.25, 0.5, 0.75, 0.9};

using bench::Frame;

// Seconds for one frame copy of this size and layout: the median of a few
// timed batches, measured next to each benchmark so that both see the same
// machine state.
double FrameCopySeconds(int32_t w, int32_t h, bool full) {
    Frame a(w, h, full, 1), b(w, h, full, 2);
    std::vector<double> runs;
    for (int r = 0; r < 9; ++r) {
        const int n = 20;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k) {
            b.CopyFrom(a);
            benchmark::DoNotOptimize(b.y.data());
            benchmark::ClobberMemory();
        }
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

using Render = void (*)(TransFrame *, const TransFrame *, const TransFrame *, TransProgress *, const uint32_t *);

void RunFrames(benchmark::State &state, const TransInfo *row, Render ref, const Size &size, double fraction) {
    const bool full = row->flag == 1;
    Frame from(size.width, size.height, full, 11), to(size.width, size.height, full, 12),
        out(size.width, size.height, full, 13);
    std::vector<uint32_t> randoms(size_t(size.height + 1) / 2 + 1, 0x9E3779B9u);
    TransProgress p{};
    p.duration = 1.0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        p.position = fraction;  // six transitions write the shaped value back
        if (ref)
            ref(&out.f, &from.f, &to.f, &p, randoms.data());
        else
            row->proc(&out.f, &from.f, &to.f, &p);
        benchmark::DoNotOptimize(out.y.data());
        benchmark::ClobberMemory();
    }
    const double perFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["x_copy"] = perFrame / FrameCopySeconds(size.width, size.height, full);
    state.counters["fps"] = 1.0 / perFrame;
}

void RunThroughput(benchmark::State &state, const TransInfo *row, const Size &size) {
    const bool full = row->flag == 1;
    Frame from(size.width, size.height, full, 21), to(size.width, size.height, full, 22),
        out(size.width, size.height, full, 23);
    TransProgress p{};
    p.duration = 1.0;
    for (auto _ : state) {
        p.position = 0.5;
        row->proc(&out.f, &from.f, &to.f, &p);
        benchmark::DoNotOptimize(out.y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Registered from main: the reference path registers itself during static
// initialisation, whose order across files is unspecified.
void RegisterAll() {
    for (const efx::TransitionFacts &t : efx::kTransitions) {
        const TransInfo *row = GetTransInfo(t.row);
        for (const Size &size : kSizes)
            for (double f : kFractions)
                benchmark::RegisterBenchmark(
                    (std::string("frame/") + row->name + "/" + size.name + "/" + std::to_string(f).substr(0, 4)).c_str(),
                    [row, size, f](benchmark::State &s) { RunFrames(s, row, nullptr, size, f); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.05);
        if (const efx::ref::Entry *e = efx::ref::Find(row->name))
            for (double f : kFractions) {
                Render ref = e->reference;
                benchmark::RegisterBenchmark(
                    (std::string("reference/") + row->name + "/1080p/" + std::to_string(f).substr(0, 4)).c_str(),
                    [row, ref, f](benchmark::State &s) { RunFrames(s, row, ref, kSizes[1], f); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.05);
            }
        for (int threads : {1, 2, 4, 8})
            benchmark::RegisterBenchmark((std::string("threads/") + row->name + "/1080p").c_str(),
                                         [row](benchmark::State &s) { RunThroughput(s, row, kSizes[1]); })
                ->Threads(threads)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.1);
    }
}

}  // namespace

int main(int argc, char **argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
