// bar: the staircase of band edges.
#include <gtest/gtest.h>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

TEST(Bar, StaircaseEdges) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
        int32_t edges[3];  // `to` columns [0, edge) of bands 0, 1, 2
    } rows[] = {
        {80, 70, 5, 10, 4, {77, 45, 13}},        // N = 192, T = trunc(77.3)
        {64, 48, 0, 128, 95.5, {64, 64, 0}},     // T = 96: complete from 95.5/128 on
        {64, 48, 3, 128, 95.4, {64, 63, 0}},     // T = 95: the last column of band 1 still `from`
        {64, 48, 0, 128, 32.4, {32, 0, 0}},      // T = 32: band 1 not started
        {64, 48, 0, 128, 33, {33, 1, 0}},        // T = 33: band 1 starts
        {10, 70, 2, 10, 5, {10, 10, 0}},         // N = 128, T = 64: band 2 (6 rows) has R = 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position << "/" << r.duration);
        MaskFixture f(r.w, r.h, r.extra);
        f.Run("bar", r.duration, r.position);
        f.ExpectMask([&](int32_t i, int32_t j) { return j < r.edges[i / 32]; });
    }
}

}  // namespace
}  // namespace efx::test
