// Every procedure rendering on eight threads at once, each thread with its own
// out frames and progress records and all of them reading one shared `from`
// and `to`: the pictures and written-back positions equal the single-threaded
// ones (wind through the catalogue draws its own random pushes; with injected
// values it is compared too), and the shared frames stay unchanged. The
// ThreadSanitizer build runs this test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/frames.h"
#include "transitions/tiles/wind.h"

namespace efx::test {
namespace {

constexpr int kThreads = 8;
constexpr int32_t kWidth = 67, kHeight = 45, kExtra = 5;
const double kPositions[] = {0.0, 0.13, 0.5, 0.77, 1.0, -2.0, 1e300};

struct Job {
    int row;         // catalogue row; kInjectedWind = wind with injected values
    double position;
};

struct Shared {
    TestFrame from420{kWidth, kHeight, kExtra, Layout::Yuv420}, to420{kWidth, kHeight, kExtra, Layout::Yuv420};
    TestFrame from444{kWidth, kHeight, kExtra, Layout::Yuv444}, to444{kWidth, kHeight, kExtra, Layout::Yuv444};
    std::vector<uint32_t> winds;
    Shared() {
        SplitMix rng(2024);
        from420.FillRandom(rng);
        to420.FillRandom(rng);
        from444.FillRandom(rng);
        to444.FillRandom(rng);
        for (int i = 0; i < (kHeight + 1) / 2; ++i) winds.push_back(uint32_t(rng.Next()));
    }
};

struct Result {
    std::vector<uint8_t> planes[3];
    TransProgress progress;
};

constexpr int kWind = RowIndex("wind");
// The job past the last row: wind with injected values.
constexpr int kInjectedWind = kTransitionCount;

bool IsWind(int row) { return row == kWind; }

// Renders one job into a fresh out frame of its own.
Result Render(Shared &s, const Job &job) {
    const int catalogueRow = job.row == kInjectedWind ? kWind : job.row;
    const TransInfo *info = GetTransInfo(catalogueRow);
    const bool full = info->flag == ERASEFX_FLAG_444;
    TestFrame out(kWidth, kHeight, kExtra, full ? Layout::Yuv444 : Layout::Yuv420);
    SplitMix rng(uint64_t(job.row) * 977 + 3);
    out.FillRandom(rng);
    TransProgress p = MakeProgress(3.0, job.position * 3.0);
    TestFrame &from = full ? s.from444 : s.from420, &to = full ? s.to444 : s.to420;
    if (job.row == kInjectedWind)
        WindWithValues(out.Frame(), from.Frame(), to.Frame(), &p, s.winds.data());
    else
        info->proc(out.Frame(), from.Frame(), to.Frame(), &p);
    Result r;
    for (int k = 0; k < 3; ++k) r.planes[k] = out.Plane(k).Raw();
    r.progress = p;
    return r;
}

TEST(Threads, EveryProcedureConcurrentlyMatchesSingleThreaded) {
    Shared shared;
    std::vector<uint8_t> before[4][3];
    TestFrame *frames[4] = {&shared.from420, &shared.to420, &shared.from444, &shared.to444};
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 3; ++k) before[f][k] = frames[f]->Plane(k).Raw();

    std::vector<Job> jobs;
    for (int row = 0; row <= kInjectedWind; ++row)
        for (double f : kPositions) jobs.push_back({row, f});
    std::vector<Result> expected;
    for (const Job &j : jobs) expected.push_back(Render(shared, j));

    // Each thread walks the whole list from its own starting point, twice.
    std::atomic<int> mismatches{0};
    std::vector<std::string> messages[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t n = 0; n < 2 * jobs.size(); ++n) {
                const size_t k = (n + size_t(t) * 13) % jobs.size();
                const Result r = Render(shared, jobs[k]);
                if (IsWind(jobs[k].row)) continue;
                bool same = std::memcmp(&r.progress, &expected[k].progress, sizeof r.progress) == 0;
                for (int p = 0; p < 3; ++p) same = same && r.planes[p] == expected[k].planes[p];
                if (!same) {
                    ++mismatches;
                    if (messages[t].size() < 3)
                        messages[t].push_back(std::string(GetTransInfo(jobs[k].row == kInjectedWind ? kWind : jobs[k].row)->name) +
                                              " at " + std::to_string(jobs[k].position));
                }
            }
        });
    for (std::thread &th : threads) th.join();

    for (int t = 0; t < kThreads; ++t)
        for (const std::string &m : messages[t]) ADD_FAILURE() << "thread " << t << ": " << m << " differs";
    EXPECT_EQ(mismatches.load(), 0);
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(frames[f]->Plane(k).Raw() == before[f][k]) << "shared frame changed";
}

}  // namespace
}  // namespace efx::test
