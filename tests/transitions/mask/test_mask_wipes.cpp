// erase_slide, bar, 4Triangle and nTriangle together: the end states,
// out-of-range progress and empty frames; padding, guard bands and the two
// inputs unchanged throughout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "support/mask_fixture.h"

namespace efx::test {
namespace {

const char *const kRows[] = {"erase_slide", "bar", "4Triangle", "nTriangle"};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MaskWipes, EndStates) {
    struct Size {
        int32_t w, h, extra;
    };
    const Size sizes[] = {{1, 1, 0}, {2, 2, 3}, {20, 12, 0}, {21, 12, 5}, {33, 17, 1}, {5, 40, 2}, {64, 48, 7}, {131, 3, 0}};
    for (const char *name : kRows)
        for (const Size &s : sizes)
            for (double d : {100.0, 7.0, 1.0}) {
                SCOPED_TRACE(testing::Message() << name << " " << s.w << "x" << s.h << " duration " << d);
                MaskFixture end(s.w, s.h, s.extra);
                end.Run(name, d, d);
                end.ExpectMask([](int32_t, int32_t) { return true; });
                // At the start only 4Triangle with an odd width shows `to` (its sliver gap).
                if (std::strcmp(name, "4Triangle") == 0 && s.w % 2 == 1 && s.w > 1) continue;
                MaskFixture start(s.w, s.h, s.extra);
                start.Run(name, d, 0.0);
                start.ExpectMask([](int32_t, int32_t) { return false; });
            }
}

// Progress outside the host contract is clamped: before the start is the
// start, past the end or a duration without length is the end.
TEST(MaskWipes, ProgressOutOfRange) {
    struct Case {
        double duration, position;
        bool end;
    } cases[] = {
        {10, 25, true}, {10, 1e300, true}, {10, kInf, true}, {10, -0.5, false}, {10, -kInf, false},
        {10, kNaN, false}, {0, 5, true},   {-3, 1, true},    {kNaN, 1, true},   {kInf, 1, true},
    };
    for (const char *name : kRows)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << name << " duration " << c.duration << " position " << c.position);
            MaskFixture f(40, 18, 3);
            f.Run(name, c.duration, c.position);
            f.ExpectMask([&](int32_t, int32_t) { return c.end; });
        }
}

TEST(MaskWipes, EmptyFramesWriteNothing) {
    for (const char *name : kRows)
        for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -3},
                            std::pair{INT32_MIN, 6}}) {
            SCOPED_TRACE(testing::Message() << name << " " << w << "x" << h);
            MaskFixture f(10, 10, 2);
            MaskFixture untouched(10, 10, 2);
            f.out.Frame()->width = w;
            f.out.Frame()->height = h;
            f.Run(name, 10, 5);
            EXPECT_TRUE(f.out.SameBytes(untouched.out));
            f.ExpectUntouched();
        }
}

}  // namespace
}  // namespace efx::test
