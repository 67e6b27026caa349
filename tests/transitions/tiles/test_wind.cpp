// wind: streak pushes from injected values (0, the maximum, mixed), the
// shaped write-back, the pitch caps, odd and tiny heights, and the system
// source behind the catalogue row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/random.h"
#include "support/catalogue.h"
#include "support/frames.h"
#include "support/moved_fixture.h"
#include "transitions/tiles/wind.h"

namespace efx::test {
namespace {

constexpr uint32_t kMax = 4294967295u;

struct Fixture : MovedFixture {
    Fixture(int32_t w, int32_t h, int32_t extra)
        : MovedFixture(w, h, extra, Layout::Yuv420, uint64_t(w) * 7777 + uint64_t(h) * 13 + uint64_t(extra)) {}
    TransProgress Run(double duration, double position, const std::vector<uint32_t> &values) {
        TransProgress p = MakeProgress(duration, position);
        WindWithValues(out.Frame(), from.Frame(), to.Frame(), &p, values.data());
        return p;
    }
    // Row `r` of plane k holds `to` in bytes [0, d) and `from` shifted right
    // by d over the rest of the pitch.
    void ExpectPushed(int k, int32_t r, int32_t d) const {
        const GuardedPlane &outK = out.Plane(k), &toK = to.Plane(k), &fromK = from.Plane(k);
        for (int32_t j = 0; j < outK.Shape().pitch; ++j)
            ASSERT_EQ(outK.At(r, j), j < d ? toK.At(r, j) : fromK.At(r, j - d))
                << "plane " << k << " row " << r << " byte " << j << " push " << d;
    }
    void ExpectSourcesIntact() const { ExpectInputsUntouched(); }
};

// One case: luma push d and chroma push dc for every streak.
struct PushCase {
    const char *what;
    int32_t w, h, extra;
    double duration, position;
    std::vector<uint32_t> values;
    std::vector<int32_t> d, dc;
};

TEST(Wind, StreakPushes) {
    const std::vector<PushCase> cases = {
        // Start: s = 0, so out is `from` over the full pitch whatever the values.
        {"start", 33, 7, 5, 10, 0, {kMax, 0, kMax, 12345}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // End, even width: s = 40; k = 0 gives d = 40; k = s gives 80, capped at
        // the pitch 44, so that streak is `to` over the full pitch; its chroma
        // push is 22 of the chroma pitch 24.
        {"end even", 40, 4, 4, 10, 10, {0, kMax}, {40, 44}, {20, 22}},
        // End, odd width: s = 41, k = 0 gives d = 40 (made even), so the last
        // visible column still shows column 0 of `from`.
        {"end odd", 41, 4, 0, 10, 10, {0, kMax}, {40, 41}, {20, 20}},
        // Middle: p2 = 5, s = 20; k = 0, 20, 10, 10, 5 -> d = 20, 40, 30, 30, 24.
        // Odd height: the last streak is one luma row, its chroma row written.
        {"middle odd height", 40, 9, 3, 10, 5, {0, kMax, 0x80000000u, 0x7FFFFFFFu, 0x40000000u},
         {20, 40, 30, 30, 24}, {10, 20, 15, 15, 12}},
        {"height 1", 40, 1, 2, 10, 5, {kMax}, {40}, {20}},
        // Past the end is the end; before the start is the start.
        {"past end", 40, 2, 0, 10, 25, {0}, {40}, {20}},
        {"before start", 40, 2, 0, 10, -3, {kMax}, {0}, {0}},
        {"no duration", 40, 2, 0, 0, 3, {0}, {40}, {20}},
    };
    for (const PushCase &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.w, c.h, c.extra);
        f.Run(c.duration, c.position, c.values);
        for (size_t m = 0; m < c.d.size(); ++m) {
            f.ExpectPushed(0, int32_t(2 * m), c.d[m]);
            if (int32_t(2 * m + 1) < c.h) f.ExpectPushed(0, int32_t(2 * m + 1), c.d[m]);
            f.ExpectPushed(1, int32_t(m), c.dc[m]);
            f.ExpectPushed(2, int32_t(m), c.dc[m]);
        }
        if (c.position == 0) {
            EXPECT_TRUE(f.out.SameBytes(f.from));
        }
        f.ExpectSourcesIntact();
    }
}

TEST(Wind, WritesBackShapedPosition) {
    struct Row {
        int32_t w, h;
        double duration, position, stored;
    } rows[] = {
        {40, 6, 10, 2.5, 0.23259016495794274},
        {40, 6, 10, 0, 0},
        {40, 6, 10, 10, 10},
        {40, 0, 10, 7.5, 9.767409835042061},  // nothing drawn, still stored
        {0, 6, 10, 2.5, 0.23259016495794274},
    };
    for (const Row &r : rows) {
        Fixture f(r.w > 0 ? r.w : 4, r.h > 0 ? r.h : 4, 3);
        f.out.Frame()->width = r.w;
        f.out.Frame()->height = r.h;
        TransProgress p = MakeProgress(r.duration, r.position);
        const TransProgress before = p;
        int calls = 0;
        WindDraw(f.out.Frame(), f.from.Frame(), f.to.Frame(), &p,
                 [](uint32_t *, int32_t, int32_t, const void *ctx) { ++*static_cast<int *>(const_cast<void *>(ctx)); },
                 &calls);
        EXPECT_EQ(p.position, r.stored) << r.w << "x" << r.h << " at " << r.position;
        EXPECT_EQ(0, std::memcmp(&p, &before, 72)) << "only position is written";
        if (r.w <= 0 || r.h <= 0) {
            EXPECT_EQ(calls, 0) << "no random value for an empty frame";
            TestFrame fresh(f.out.Width(), f.out.Height(), 3);
            SplitMix rng(uint64_t(f.out.Width()) * 7777 + uint64_t(f.out.Height()) * 13 + 3);
            fresh.FillRandom(rng);
            fresh.FillRandom(rng);
            fresh.FillRandom(rng);
            EXPECT_TRUE(f.out.SameBytes(fresh)) << "nothing drawn";
        }
    }
}

// Every streak's value is asked for once, in order from the top.
TEST(Wind, AsksForEveryStreakInOrder) {
    for (int32_t h : {1, 2, 7, 511, 512, 513, 1201}) {
        Fixture f(8, h, 0);
        struct Log {
            int32_t next = 0;
            bool ordered = true;
        } log;
        TransProgress p = MakeProgress(10, 5);
        WindDraw(f.out.Frame(), f.from.Frame(), f.to.Frame(), &p,
                 [](uint32_t *values, int32_t first, int32_t count, const void *ctx) {
                     auto *l = static_cast<Log *>(const_cast<void *>(ctx));
                     l->ordered = l->ordered && first == l->next && count > 0;
                     for (int32_t i = 0; i < count; ++i) l->ordered = l->ordered && values[i] == 0;
                     l->next = first + count;
                 },
                 &log);
        EXPECT_TRUE(log.ordered) << h;
        EXPECT_EQ(log.next, (h + 1) / 2) << h;
    }
}

// A chroma pitch below half the luma pitch: the chroma push stops at the
// chroma pitch, and nothing past the chroma rows is touched.
TEST(Wind, ChromaPushCappedAtChromaPitch) {
    Fixture f(40, 6, 0);  // yPitch 40, chroma rows of 20 allocated
    for (TransFrame *fr : {f.out.Frame(), f.from.Frame(), f.to.Frame()}) fr->uPitch = 12;
    f.Run(10, 10, {kMax, kMax, kMax});  // d = 40, dc = 20 -> 12
    for (int k = 1; k < 3; ++k) {
        const uint8_t *outK = f.out.Plane(k).Data(), *toK = f.to.Plane(k).Data(), *outWas = f.outBefore.Plane(k).Data();
        for (int32_t i = 0; i < 3 * 12; ++i) ASSERT_EQ(outK[i], toK[i]) << "plane " << k << " byte " << i;
        for (int32_t i = 3 * 12; i < 3 * 20; ++i) ASSERT_EQ(outK[i], outWas[i]) << "plane " << k << " byte " << i;
    }
    f.ExpectSourcesIntact();
}

// The catalogue row draws from the system source: two calls differ, neither
// is the picture of all-zero values, and every streak is a push of s ... 2s.
TEST(Wind, CatalogueRowUsesSystemSource) {
    const TransInfo *row = &RowNamed("wind");
    ASSERT_NE(row, nullptr);
    ASSERT_STREQ(row->name, "wind");
    Fixture a(64, 400, 3), b(64, 400, 3), zero(64, 400, 3);
    TransProgress pa = MakeProgress(10, 5), pb = pa;
    row->proc(a.out.Frame(), a.from.Frame(), a.to.Frame(), &pa);
    row->proc(b.out.Frame(), b.from.Frame(), b.to.Frame(), &pb);
    zero.Run(10, 5, std::vector<uint32_t>(200, 0));
    EXPECT_EQ(pa.position, 5.0);
    EXPECT_FALSE(a.out.SameBytes(b.out)) << "two calls drew the same streaks";
    EXPECT_FALSE(a.out.SameBytes(zero.out));
    EXPECT_FALSE(b.out.SameBytes(zero.out));
    // s = 32: each streak's push is an even d in 32 ... 64.
    for (int32_t m = 0; m < 200; ++m) {
        int32_t found = -1;
        for (int32_t d = 32; d <= 64 && found < 0; d += 2) {
            bool match = true;
            for (int32_t j = 0; j < 67 && match; ++j)
                match = a.out.Y().At(2 * m, j) == (j < d ? a.to.Y().At(2 * m, j) : a.from.Y().At(2 * m, j - d));
            if (match) found = d;
        }
        ASSERT_GE(found, 0) << "streak " << m;
        a.ExpectPushed(0, 2 * m + 1, found);
        a.ExpectPushed(1, m, found / 2);
        a.ExpectPushed(2, m, found / 2);
    }
    a.ExpectSourcesIntact();
}

TEST(SystemRandom, DeliversFreshUniformValues) {
    std::vector<uint32_t> x(4096), y(4096);
    SystemRandom(x.data(), x.size());
    SystemRandom(y.data(), y.size());
    EXPECT_NE(x, y);
    // Bit balance of 131072 bits: far inside 0.5 +- 0.02 for a uniform source.
    uint64_t ones = 0;
    for (uint32_t v : x) ones += uint64_t(__builtin_popcount(v));
    EXPECT_NEAR(double(ones) / (32.0 * x.size()), 0.5, 0.02);
    SystemRandom(nullptr, 0);  // nothing asked, nothing touched
}

}  // namespace
}  // namespace efx::test
