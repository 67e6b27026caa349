// erase: the wipe edge, the chroma that follows even columns, padding and
// guard bands left alone.
#include <gtest/gtest.h>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

struct Fixture : MaskFixture {
    Fixture(int32_t w, int32_t h, int32_t extra) : MaskFixture(w, h, extra, uint64_t(w) * 1000 + uint64_t(h)) {}
    void Run(double duration, double position) { MaskFixture::Run("erase", duration, position); }
    // Luma column j of every row shows `to` exactly when j < t, and chroma
    // column c shows `to` exactly when luma column 2c does.
    void ExpectEdge(int32_t t) {
        for (int32_t i = 0; i < out.Height(); ++i)
            for (int32_t j = 0; j < out.Width(); ++j)
                ASSERT_EQ(out.Y().At(i, j), (j < t ? to : from).Y().At(i, j)) << i << "," << j;
        for (int k = 1; k < 3; ++k)
            for (int32_t r = 0; r < out.Plane(k).Shape().rows; ++r)
                for (int32_t c = 0; c < out.Plane(k).Shape().cols; ++c)
                    ASSERT_EQ(out.Plane(k).At(r, c), (2 * c < t ? to : from).Plane(k).At(r, c))
                        << "plane " << k << " " << r << "," << c;
        EXPECT_TRUE(out.PaddingIntact());
        EXPECT_TRUE(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact());
    }
};

TEST(Erase, EdgeColumn) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        int32_t edge;
    } rows[] = {
        {50, 20, 7, 10, 5, 25},     // trunc(25.5): chroma 0 ... 12 follow luma 0 ... 24
        {50, 21, 0, 10, 0, 0},      // all `from`
        {49, 21, 3, 10, 10, 49},    // all `to`
        {33, 9, 16, 10, 2.1, 7},    // odd edge: chroma column 3 follows luma column 6
        {33, 9, 1, 10, 11, 33},     // past the end: all `to`
        {33, 9, 1, 10, -0.01, 0},   // before the start: all `from`
        {1, 1, 0, 1, 1, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position);
        Fixture f(r.w, r.h, r.extra);
        f.Run(r.duration, r.position);
        f.ExpectEdge(r.edge);
    }
}

TEST(Erase, EmptyFramesWriteNothing) {
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -3}}) {
        Fixture f(w > 0 ? w : 4, h > 0 ? h : 4, 3);
        f.out.Frame()->width = w;
        f.out.Frame()->height = h;
        TestFrame copy(f.out.Width(), f.out.Height(), 3);
        SplitMix rng(uint64_t(f.out.Width()) * 1000 + uint64_t(f.out.Height()));
        f.from.FillRandom(rng);
        f.to.FillRandom(rng);
        copy.FillRandom(rng);
        f.Run(10, 5);
        EXPECT_TRUE(f.out.SameBytes(copy)) << w << "x" << h;
    }
}

}  // namespace
}  // namespace efx::test
