// How the benchmark programs time: pieces of work run one after the other in
// batches, each kept at its best batch, next to the frame copy.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_frame.h"
#include "erasefx/erasefx.h"

namespace bench {

// Keeps the compiler from dropping the stores of a timed loop.
inline void Touch(const Frame &f) {
    asm volatile("" : : "r"(f.y.data()), "r"(f.u.data()), "r"(f.v.data()) : "memory");
}

// The frame copy every ratio is taken against: `out` from each picture in
// turn (k is the run's index in its batch).
inline void CopyFrame(Frame &out, const Frame &from, const Frame &to, int k) {
    out.CopyFrom(k % 2 == 0 ? from : to);
    Touch(out);
}

// Seconds per run of each piece of work: `reps` rounds, each a batch of every
// piece in turn (so all see the same machine state), the best batch of each
// kept. A batch has as many runs as the first piece makes in about
// `batchSeconds`; each run gets its index in the batch.
inline std::vector<double> BestInTurn(const std::vector<std::function<void(int)>> &works, int reps,
                                      double batchSeconds) {
    using Clock = std::chrono::steady_clock;
    works[0](0);
    const auto t0 = Clock::now();
    works[0](1);
    const double once = std::chrono::duration<double>(Clock::now() - t0).count();
    const int n = std::max(1, int(batchSeconds / std::max(once, 1e-7)));
    std::vector<double> best(works.size(), 1e30);
    for (int r = 0; r < reps; ++r)
        for (size_t w = 0; w < works.size(); ++w) {
            const auto a = Clock::now();
            for (int k = 0; k < n; ++k) works[w](k);
            best[w] = std::min(best[w], std::chrono::duration<double>(Clock::now() - a).count() / n);
        }
    return best;
}

// The catalogue row named `name`, or null.
inline const TransInfo *FindRow(const char *name) {
    for (int32_t i = 0; i < GetTransCount(); ++i)
        if (std::strcmp(GetTransInfo(i)->name, name) == 0) return GetTransInfo(i);
    return nullptr;
}

}  // namespace bench
