// The four triangle tests shared by Triangle2 and Triangle3, and the row runs
// the shipped procedures draw from.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "support/triangle_membership.h"
#include "transitions/mask/triangles.h"

namespace efx {
namespace {

struct Cols {
    int32_t first, last;  // inclusive; first > last when none
    bool Has(int32_t j) const { return first <= j && j <= last; }
};
constexpr Cols kNone{1, 0};

// 20x12 (cx 10, cy 6) with insets 5 and 3: which columns of a row pass each test.
TEST(TriangleTests, Frame20x12Insets5And3RowByRow) {
    const int32_t w = 20, cx = 10, cy = 6, insetX = 5, insetY = 3;
    struct Row {
        int32_t i;
        Cols left, right, top, bottom;
    } rows[] = {
        {0, kNone, kNone, {0, 19}, kNone},  // top t = 10; the left test at column 0 covers rows 1 ... 11 only
        {1, {0, 0}, kNone, {3, 17}, kNone},
        {3, {0, 2}, {18, 19}, {10, 10}, kNone},  // the top apex
        {6, {0, 4}, {16, 19}, kNone, kNone},
        {9, {0, 2}, {18, 19}, kNone, {10, 10}},  // the bottom apex
        {11, {0, 0}, kNone, kNone, {3, 17}},
    };
    for (const Row &r : rows)
        for (int32_t j = 0; j < w; ++j) {
            SCOPED_TRACE(testing::Message() << "row " << r.i << " column " << j);
            EXPECT_EQ(InLeftTriangle(r.i, j, insetX, cx, cy), r.left.Has(j));
            EXPECT_EQ(InRightTriangle(r.i, j, insetX, cx, cy), r.right.Has(j));
            EXPECT_EQ(InTopTriangle(r.i, j, insetY, cx, cy), r.top.Has(j));
            EXPECT_EQ(InBottomTriangle(r.i, j, insetY, cx, cy), r.bottom.Has(j));
            EXPECT_EQ(InFourTriangles(r.i, j, insetX, insetY, cx, cy),
                      r.left.Has(j) || r.right.Has(j) || r.top.Has(j) || r.bottom.Has(j));
        }
}

std::vector<std::pair<int32_t, int32_t>> Uncovered(int32_t w, int32_t h, int32_t insetX, int32_t insetY) {
    const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            if (!InFourTriangles(i, j, insetX, insetY, cx, cy)) out.push_back({i, j});
    return out;
}

// With both insets 0 the separately truncated half-sizes leave a few pixels
// next to the diagonals in no triangle.
TEST(TriangleTests, InsetsZeroLeaveIsolatedPixels) {
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 1}, {1, 19}, {4, 6}, {4, 14},
                                                           {8, 6}, {8, 14}, {11, 1}, {11, 19}};
    EXPECT_EQ(Uncovered(20, 12, 0, 0), want);
    EXPECT_EQ(Uncovered(1920, 1080, 0, 0).size(), 960u);
}

// Flat triangles: only the top apex (0, cx) passes (a width of 1 has cx
// outside the frame); an inset beyond its centre makes its pair fail
// everywhere.
TEST(TriangleTests, FlatAndOverdrawnInsets) {
    for (auto [w, h] : {std::pair{20, 12}, std::pair{21, 13}, std::pair{2, 1}, std::pair{2, 7}, std::pair{64, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
        EXPECT_EQ(Uncovered(w, h, cx, cy).size(), size_t(w) * size_t(h) - 1);
        EXPECT_TRUE(InFourTriangles(0, cx, cx, cy, cx, cy));
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j) {
                ASSERT_FALSE(InLeftTriangle(i, j, cx + 1, cx, cy) || InRightTriangle(i, j, cx + 1, cx, cy)) << i << "," << j;
                ASSERT_FALSE(InTopTriangle(i, j, cy + 1, cx, cy) || InBottomTriangle(i, j, cy + 1, cx, cy)) << i << "," << j;
            }
    }
}

// The runs a row is drawn from cover exactly the columns where
// InFourTriangles holds, for every inset from below zero to past the centre.
TEST(TriangleTests, RowRunsMatchThePerPixelTest) {
    for (int32_t w = 1; w <= 23; ++w)
        for (int32_t h = 1; h <= 17; h += 2 + (h % 3)) {
            const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
            for (int32_t insetX = -2; insetX <= cx + 2; ++insetX)
                for (int32_t insetY = -2; insetY <= cy + 2; ++insetY)
                    for (int32_t i = 0; i < h; ++i) {
                        ColumnRun runs[4];
                        const int n = FourTriangleRuns(i, w, insetX, insetY, cx, cy, runs);
                        ASSERT_LE(n, 4);
                        std::set<int32_t> covered;
                        for (int k = 0; k < n; ++k) {
                            ASSERT_TRUE(0 <= runs[k].begin && runs[k].begin < runs[k].end && runs[k].end <= w);
                            if (k > 0) {
                                ASSERT_LE(runs[k - 1].begin, runs[k].begin);
                            }
                            for (int32_t j = runs[k].begin; j < runs[k].end; ++j) covered.insert(j);
                        }
                        for (int32_t j = 0; j < w; ++j)
                            ASSERT_EQ(covered.count(j) == 1, InFourTriangles(i, j, insetX, insetY, cx, cy))
                                << w << "x" << h << " insets " << insetX << "," << insetY << " at " << i << "," << j;
                    }
        }
}

// The same on broadcast sizes, where the half-size slopes are not simple
// fractions, for every row and a spread of insets.
TEST(TriangleTests, RowRunsMatchOnLargeFrames) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{720, 576}, std::pair{1921, 1081}, std::pair{997, 13}}) {
        const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
        for (int32_t step = 0; step <= 8; ++step) {
            const int32_t insetX = cx * step / 8 - (step == 8 ? 0 : step % 2), insetY = cy * step / 8;
            for (int32_t i = 0; i < h; ++i) {
                ColumnRun runs[4];
                const int n = FourTriangleRuns(i, w, insetX, insetY, cx, cy, runs);
                std::vector<bool> covered(size_t(w), false);
                for (int k = 0; k < n; ++k)
                    for (int32_t j = runs[k].begin; j < runs[k].end; ++j) covered[size_t(j)] = true;
                for (int32_t j = 0; j < w; ++j)
                    ASSERT_EQ(covered[size_t(j)], InFourTriangles(i, j, insetX, insetY, cx, cy))
                        << w << "x" << h << " insets " << insetX << "," << insetY << " at " << i << "," << j;
            }
        }
    }
}

// One planner asked for every row in turn (down the frame, then up it, then
// in a scattered order), as a frame is drawn, gives each row the runs a
// fresh planner gives it: the distance it carries from row to row never
// changes an answer.
TEST(TriangleTests, PlannerCarriedAcrossRowsMatchesAFreshOne) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{720, 576}, std::pair{1921, 1081}, std::pair{23, 17}}) {
        const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
        for (auto [insetX, insetY] : {std::pair{0, 0}, std::pair{cx / 3, cy / 5}, std::pair{cx - 1, cy - 1},
                                      std::pair{cx, cy}, std::pair{cx + 2, -2}, std::pair{-3, cy + 1}}) {
            std::vector<int32_t> order;
            for (int32_t i = 0; i < h; ++i) order.push_back(i);
            for (int32_t i = h - 1; i >= 0; --i) order.push_back(i);
            for (int32_t k = 0; k < h; ++k) order.push_back(int32_t((int64_t(k) * 7919) % h));
            FourTriangleRows carried(w, insetX, insetY, cx, cy);
            for (int32_t i : order) {
                ColumnRun a[4], b[4];
                const int n = carried.Runs(i, a);
                ASSERT_EQ(n, FourTriangleRuns(i, w, insetX, insetY, cx, cy, b)) << w << "x" << h << " row " << i;
                for (int k = 0; k < n; ++k)
                    ASSERT_TRUE(a[k].begin == b[k].begin && a[k].end == b[k].end)
                        << w << "x" << h << " insets " << insetX << "," << insetY << " row " << i << " run " << k;
            }
        }
    }
}

// Rows cy - d and cy + d get the same runs, for insets on either side of
// zero and past the centre: the drawing plans each such pair once.
TEST(TriangleTests, RowsMirroredAboutTheCentreRowShareTheirRuns) {
    for (auto [w, h] : {std::pair{720, 576}, std::pair{1921, 1081}, std::pair{23, 16}, std::pair{5, 1}}) {
        const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
        for (auto [insetX, insetY] : {std::pair{0, 0}, std::pair{cx / 3, cy / 5}, std::pair{cx / 2, -2},
                                      std::pair{-1, cy / 2}, std::pair{cx + 1, cy + 1}})
            for (int32_t i = 0; i < cy; ++i) {
                const int32_t mirror = 2 * cy - i;
                if (mirror >= h) continue;
                ColumnRun a[4], b[4];
                const int n = FourTriangleRuns(i, w, insetX, insetY, cx, cy, a);
                ASSERT_EQ(n, FourTriangleRuns(mirror, w, insetX, insetY, cx, cy, b)) << w << "x" << h << " row " << i;
                for (int k = 0; k < n; ++k)
                    ASSERT_TRUE(a[k].begin == b[k].begin && a[k].end == b[k].end)
                        << w << "x" << h << " insets " << insetX << "," << insetY << " rows " << i << ", " << mirror;
            }
    }
}

}  // namespace
}  // namespace efx
