// Shipped procedures against their literal references on random frames:
// every byte of all three planes (padding and guard bands included) and the
// written-back position must agree. The seed is printed so that a failure
// can be replayed with ERASEFX_SEED.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "reference/reference.h"
#include "support/catalogue.h"
#include "support/frames.h"

namespace efx::test {
namespace {

uint64_t Seed() {
    static const uint64_t seed = [] {
        const char *env = std::getenv("ERASEFX_SEED");
        const uint64_t s = env ? std::strtoull(env, nullptr, 0) : 0x5EEDull ^ uint64_t(std::time(nullptr));
        std::printf("differential seed: ERASEFX_SEED=%llu\n", static_cast<unsigned long long>(s));
        return s;
    }();
    return seed;
}

struct Case {
    int32_t width, height, extra;
    double duration, position;
};

// Runs one case through both paths and compares everything.
void Compare(const TransInfo &row, const ref::Entry &entry, const Case &c, SplitMix &rng) {
    const Layout layout = row.flag == ERASEFX_FLAG_444 ? Layout::Yuv444 : Layout::Yuv420;
    TestFrame from(c.width, c.height, c.extra, layout), to(c.width, c.height, c.extra, layout);
    TestFrame outRef(c.width, c.height, c.extra, layout), outNew(c.width, c.height, c.extra, layout);
    from.FillRandom(rng);
    to.FillRandom(rng);
    SplitMix same = rng;
    outRef.FillRandom(rng);
    outNew.FillRandom(same);
    std::vector<uint32_t> randoms(size_t(c.height > 0 ? (c.height + 1) / 2 : 0) + 1);
    for (auto &r : randoms) r = static_cast<uint32_t>(rng.Next());

    TransProgress pRef = MakeProgress(c.duration, c.position), pNew = pRef;
    entry.reference(outRef.Frame(), from.Frame(), to.Frame(), &pRef, randoms.data());
    if (entry.shipped)
        entry.shipped(outNew.Frame(), from.Frame(), to.Frame(), &pNew, randoms.data());
    else
        row.proc(outNew.Frame(), from.Frame(), to.Frame(), &pNew);

    SCOPED_TRACE(testing::Message() << row.name << " " << c.width << "x" << c.height << " +" << c.extra
                                    << " duration " << c.duration << " position " << c.position);
    for (int k = 0; k < 3; ++k) {
        const auto &a = outRef.Plane(k).Raw(), &b = outNew.Plane(k).Raw();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(int(a[i]), int(b[i])) << "plane " << k << " byte " << (int64_t(i) - int64_t(kGuardBytes));
    }
    EXPECT_EQ(0, std::memcmp(&pRef, &pNew, sizeof pRef)) << "progress record differs";
    EXPECT_TRUE(outNew.GuardsIntact());
}

class Differential : public testing::TestWithParam<int> {};

TEST_P(Differential, MatchesReference) {
    const TransInfo *row = GetTransInfo(GetParam());
    ASSERT_NE(row, nullptr);
    const ref::Entry *entry = ref::Find(row->name);
    ASSERT_NE(entry, nullptr) << "every catalogue row has a literal reference; none for " << row->name;
    SplitMix rng(Seed() * 31 + uint64_t(GetParam()));

    std::vector<Case> cases;
    const double d = 1.0 + rng.Below(1000) / 10.0;
    std::vector<double> fractions = {0.0, 1.0, 0.5, 0.25, 0.75};
    for (double f : entry->fractions) fractions.push_back(f);
    // Small frames, every position of interest.
    for (int n = 0; n < 40; ++n) {
        const int32_t w = int32_t(rng.Below(131)), h = int32_t(rng.Below(131)), extra = int32_t(rng.Below(65));
        for (double f : fractions) cases.push_back({w, h, extra, d, f * d});
        for (int k = 0; k < 3; ++k) cases.push_back({w, h, extra, d, d * (rng.Below(1000001) / 1000000.0)});
    }
    // A few broadcast sizes.
    for (auto [w, h] : {std::pair{720, 576}, std::pair{1921, 1081}})
        for (double f : {0.1, 0.5, 0.9}) cases.push_back({w, h, int32_t(rng.Below(65)), 100.0, f * 100.0});
    // A UHD frame, past the size from which rows are written with streaming
    // stores, on rows that do not start on a cache line.
    for (double f : {0.3, 0.7}) cases.push_back({3840, 2160, 1 + int32_t(rng.Below(63)), 100.0, f * 100.0});
    for (const Case &c : cases) {
        Compare(*row, *entry, c, rng);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Differential, EachRow(), RowTestName);

}  // namespace
}  // namespace efx::test
