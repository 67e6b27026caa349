// erase_slide: the edge and the shift of `to`, the chroma columns of an odd
// shift, and the end inside `to`'s rows.
#include <gtest/gtest.h>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

// Luma column j < T shows column width - T + j of `to`; chroma column c with
// 2c < T shows chroma column (width - T + 2c)/2 of `to`.
void ExpectSlide(const MaskFixture &f, int32_t t) {
    const int32_t w = f.out.Width(), s = w - t;
    for (int32_t i = 0; i < f.out.Height(); ++i)
        for (int32_t j = 0; j < w; ++j)
            ASSERT_EQ(f.out.Y().At(i, j), j < t ? f.to.Y().At(i, s + j) : f.from.Y().At(i, j)) << i << "," << j;
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; r < f.out.Plane(k).Shape().rows; ++r)
            for (int32_t c = 0; c < f.out.Plane(k).Shape().cols; ++c)
                ASSERT_EQ(f.out.Plane(k).At(r, c),
                          2 * c < t ? f.to.Plane(k).At(r, (s + 2 * c) / 2) : f.from.Plane(k).At(r, c))
                    << "plane " << k << " " << r << "," << c;
    f.ExpectUntouched();
}

TEST(EraseSlide, EdgeAndShift) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        int32_t t;
    } rows[] = {
        {50, 20, 7, 10, 5, 25},   // S = 25: columns 0 ... 24 hold columns 25 ... 49 of `to`
        {33, 9, 4, 33, 4, 4},     // S = 29, odd
        {50, 7, 0, 50, 3, 3},     // odd T with an even width: S = 47, chroma shift 23
        {50, 6, 1, 10, 0, 0},     // all `from`
        {49, 5, 2, 10, 10, 49},   // S = 0: all `to`
        {1, 3, 0, 10, 5, 1},      // trunc(1.0): the single column slides in
        {1, 3, 0, 10, 4.99, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position << "/" << r.duration);
        MaskFixture f(r.w, r.h, r.extra);
        f.Run("erase_slide", r.duration, r.position);
        ExpectSlide(f, r.t);
    }
}

TEST(EraseSlide, OddShiftChromaColumns) {
    // Width 33, T = 4, S = 29: chroma columns 0 and 1 take columns 14 and 15
    // of `to`, chroma column 2 (luma column 4) takes `from`.
    MaskFixture f(33, 6, 3);
    f.Run("erase_slide", 33, 4);
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(f.out.Plane(k).At(r, 0), f.to.Plane(k).At(r, 14));
            EXPECT_EQ(f.out.Plane(k).At(r, 1), f.to.Plane(k).At(r, 15));
            EXPECT_EQ(f.out.Plane(k).At(r, 2), f.from.Plane(k).At(r, 2));
        }
    ExpectSlide(f, 4);
}

// At position = duration the slide must be complete (T = width, S = 0) and
// read `to` in place, for awkward durations whose quotient is inexact.
TEST(EraseSlide, EndStaysInsideToRows) {
    for (double d : {0.1, 0.3, 1.0 / 3.0, 7.0, 1e-9, 3e-300, 1e300, 12345.678})
        for (int32_t w = 1; w <= 130; ++w) {
            MaskFixture f(w, 3, 1);
            f.Run("erase_slide", d, d);
            SCOPED_TRACE(testing::Message() << "width " << w << " duration " << d);
            ExpectSlide(f, w);
            if (HasFatalFailure()) return;
        }
}

}  // namespace
}  // namespace efx::test
