// Every catalogue row over the robustness sweep: geometries from empty to
// 1920 wide or high, pitches with odd padding, and progress values inside and
// far outside the host contract (see support/sweep.h for what is checked).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "support/catalogue.h"
#include "support/sweep.h"
#include "transitions/tiles/wind.h"

namespace efx::test {
namespace {

class Sweep : public testing::TestWithParam<int> {};

TEST_P(Sweep, StaysInsideItsPlanesAndDrawsThePolicyPictures) {
    const TransInfo *row = GetTransInfo(GetParam());
    ASSERT_NE(row, nullptr);
    sweep::Report report;
    sweep::SweepCatalogueRow(*row, &sweep::CallDirect, nullptr, report);
    for (const std::string &m : report.messages) ADD_FAILURE() << m;
    EXPECT_EQ(report.failures, 0) << report.failures << " failing checks in " << report.calls << " calls";
    EXPECT_GT(report.calls, 10000);
}

// wind with fixed random values: deterministic, so the sweep compares its
// out-of-contract pictures with the in-contract ones as for every other row.
uint32_t injected[1024];

void ERASEFX_CALL WindInjected(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    WindWithValues(out, from, to, progress, injected);
}

TEST(Sweep, WindWithInjectedValues) {
    SplitMix rng(99);
    for (uint32_t &v : injected) v = uint32_t(rng.Next());
    injected[0] = 0;
    injected[1] = 0xFFFFFFFFu;
    TransInfo row{};
    std::strcpy(row.name, "wind (injected)");
    row.proc = &WindInjected;
    sweep::Report report;
    sweep::SweepCatalogueRow(row, &sweep::CallDirect, nullptr, report);
    for (const std::string &m : report.messages) ADD_FAILURE() << m;
    EXPECT_EQ(report.failures, 0) << report.failures << " failing checks in " << report.calls << " calls";
    EXPECT_GT(report.calls, 10000);
}

const TransInfo *Named(const char *name) {
    for (int32_t i = 0; i < GetTransCount(); ++i)
        if (std::strcmp(GetTransInfo(i)->name, name) == 0) return GetTransInfo(i);
    return nullptr;
}

// A luma or chroma pitch below the row leaves samples of the last row outside
// the plane: the per-sample mask transitions then draw nothing at all.
TEST(NarrowPitch, MaskTransitionsDrawNothing) {
    struct Case {
        int32_t w, h, extra, uPitch;  // uPitch 0: as allocated
    } cases[] = {{9, 5, -1, 0}, {9, 5, -9, 0}, {9, 5, -20, 0}, {64, 8, -1, 0}, {9, 5, 0, 4}, {9, 5, 0, -5}};
    for (const char *name : {"erase", "erase_slide", "bar", "4Triangle", "nTriangle"}) {
        const TransInfo *row = Named(name);
        ASSERT_NE(row, nullptr) << name;
        for (const Case &c : cases) {
            TestFrame from(c.w, c.h, c.extra), to(c.w, c.h, c.extra), out(c.w, c.h, c.extra);
            SplitMix rng(7);
            from.FillRandom(rng);
            to.FillRandom(rng);
            out.FillRandom(rng);
            if (c.uPitch != 0) out.Frame()->uPitch = c.uPitch;
            const sweep::Snapshot before(out);
            for (double f : {0.0, 0.5, 1.0}) {
                TransProgress p = MakeProgress(1.0, f);
                row->proc(out.Frame(), from.Frame(), to.Frame(), &p);
                EXPECT_TRUE(before.Equals(out)) << name << " " << c.w << "x" << c.h << " +" << c.extra << " uPitch "
                                                << out.Frame()->uPitch << " at " << f;
            }
        }
    }
}

// Pitches of 0 or below leave no plane bytes at all: no row draws anything.
TEST(NarrowPitch, NoPlaneBytesNothingDrawn) {
    for (int32_t i = 0; i < GetTransCount(); ++i) {
        const TransInfo *row = GetTransInfo(i);
        const Layout layout = row->flag == ERASEFX_FLAG_444 ? Layout::Yuv444 : Layout::Yuv420;
        for (int32_t extra : {-9, -20}) {
            TestFrame from(9, 5, extra, layout), to(9, 5, extra, layout), out(9, 5, extra, layout);
            sweep::MarkGuards(from, 0x3C);
            sweep::MarkGuards(to, 0xC3);
            const sweep::Snapshot before(out);
            for (double f : {0.0, 0.5, 1.0}) {
                TransProgress p = MakeProgress(1.0, f);
                row->proc(out.Frame(), from.Frame(), to.Frame(), &p);
                EXPECT_TRUE(before.Equals(out)) << row->name << " yPitch " << out.Frame()->yPitch << " at " << f;
            }
        }
    }
}

// An empty frame's planes are never touched: null plane pointers are fine,
// and the shaping rows still write their position back.
TEST(EmptyFrames, PlanesNeverTouched) {
    for (int32_t i = 0; i < GetTransCount(); ++i) {
        const TransInfo *row = GetTransInfo(i);
        for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, -3}, std::pair{INT32_MIN, 7}}) {
            TransFrame out{}, from{}, to{};
            for (TransFrame *f : {&out, &from, &to}) {
                f->width = w;
                f->height = h;
                f->yPitch = f->uPitch = f->vPitch = 16;
            }
            TransProgress p = MakeProgress(10, 2.5);
            row->proc(&out, &from, &to, &p);
            if (sweep::IsShaping(row->name)) {
                EXPECT_NE(p.position, 2.5) << row->name << " " << w << "x" << h << ": no write-back";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Sweep, EachRow(), RowTestName);

}  // namespace
}  // namespace efx::test
