// drop: where the strips land for the falls worth checking, whole pitch-wide
// rows (padding included), and both ends of the transition.
#include <gtest/gtest.h>

#include <vector>

#include "support/row_frames.h"

namespace efx::test {
namespace {

constexpr int kDrop = 3;

// With duration 2H the fall c equals the position.
TEST(Drop, StripsLandWhereTheFallPutsThem) {
    struct Case {
        int32_t h, c;
        std::vector<Segment> luma, chroma;
    };
    const Src F = Src::From, T = Src::To;
    const Case cases[] = {
        // Only the bottom strip moves: rows 448 ... 459 land on 468 ... 479.
        {480, 20, {{0, 447, F, 0}, {448, 467, T, 448}, {468, 479, F, 448}},
         {{0, 223, F, 0}, {224, 233, T, 224}, {234, 239, F, 224}}},
        // The bottom strip has left; the one above it fell 8 rows.
        {480, 40, {{0, 415, F, 0}, {416, 423, T, 416}, {424, 455, F, 416}, {456, 479, T, 456}},
         {{0, 207, F, 0}, {208, 211, T, 208}, {212, 227, F, 208}, {228, 239, T, 228}}},
        // Strips from rows 352 and 384 fell 4 and 36 rows.
        {480, 100,
         {{0, 351, F, 0}, {352, 355, T, 352}, {356, 387, F, 352}, {388, 419, T, 388}, {420, 451, F, 384},
          {452, 479, T, 452}},
         {{0, 175, F, 0}, {176, 177, T, 176}, {178, 193, F, 176}, {194, 209, T, 194}, {210, 225, F, 192},
          {226, 239, T, 226}}},
        // An odd fall: chroma rows of the even source rows land on (j + 21)/2.
        {480, 21, {{0, 447, F, 0}, {448, 468, T, 448}, {469, 479, F, 448}},
         {{0, 223, F, 0}, {224, 233, T, 224}, {234, 239, F, 224}}},
        // The last moment with a row of `from` left: row 0 fell to row 479.
        {480, 927, {{0, 478, T, 0}, {479, 479, F, 0}}, {{0, 238, T, 0}, {239, 239, F, 0}}},
        {480, 928, {{0, 479, T, 0}}, {{0, 239, T, 0}}},
        // H = 481: a one-row bottom strip falls by c, the strip above by c - 32.
        {481, 20, {{0, 479, F, 0}, {480, 480, T, 480}}, {{0, 239, F, 0}, {240, 240, T, 240}}},
        {481, 40, {{0, 447, F, 0}, {448, 455, T, 448}, {456, 480, F, 448}},
         {{0, 223, F, 0}, {224, 227, T, 224}, {228, 240, F, 224}}},
        {481, 100,
         {{0, 383, F, 0}, {384, 387, T, 384}, {388, 419, F, 384}, {420, 451, T, 420}, {452, 480, F, 416}},
         {{0, 191, F, 0}, {192, 193, T, 192}, {194, 209, F, 192}, {210, 225, T, 210}, {226, 240, F, 208}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "H " << c.h << " c " << c.c);
        Scene s(Frame420(24, c.h, 5), uint64_t(c.h) * 1000 + uint64_t(c.c));
        const TransProgress before = MakeProgress(2.0 * c.h, c.c);
        const TransProgress after = s.Run(kDrop, 2.0 * c.h, c.c);
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << "drop never writes the progress record";
        ExpectSegments(s, 0, c.luma);
        ExpectSegments(s, 1, c.chroma);
        ExpectSegments(s, 2, c.chroma);
        EXPECT_TRUE(s.SourcesUntouched());
        EXPECT_TRUE(s.AllGuardsIntact());
    }
}

// Position 0 rests every strip (out = from), duration drops them all
// (out = to), also for heights that are multiples of 32 and below it; a
// position outside 0 ... duration gives the nearer end.
TEST(Drop, BothEndsAreWholePictures) {
    for (int32_t h : {480, 481, 576, 32, 33, 31, 1, 2}) {
        for (double position : {0.0, -3.0, 10.0, 12.5}) {
            SCOPED_TRACE(testing::Message() << "H " << h << " position " << position);
            Scene s(Frame420(17, h, 3), uint64_t(h) * 7 + 1);
            s.Run(kDrop, 10.0, position);
            const Src end = position >= 10.0 ? Src::To : Src::From;
            const int32_t cr = (h + 1) / 2;
            ExpectSegments(s, 0, {{0, h - 1, end, 0}});
            ExpectSegments(s, 1, {{0, cr - 1, end, 0}});
            ExpectSegments(s, 2, {{0, cr - 1, end, 0}});
            EXPECT_TRUE(s.AllGuardsIntact());
        }
    }
}

}  // namespace
}  // namespace efx::test
