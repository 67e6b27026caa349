// TrCirque: ring numbers, the start and end pictures, the rings at a quarter,
// the corner that no disc reaches, the geometry taken from `from`, and the
// mask kept from row to row against the rings at every column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "frame/numeric.h"
#include "reference/reference.h"
#include "support/mask_fixture.h"
#include "support/ring_number.h"
#include "transitions/mask/tr_cirque.h"

namespace efx::test {
namespace {

TEST(TrCirque, RingNumbers) {
    const int64_t boundaries[] = {1, 2, 4, 7, 11, 16, 22, 29, 37, 46, 56, 67, 79};
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(RingBoundary(k), boundaries[k - 1]) << k;
    struct Ring {
        int64_t first, last;
        int32_t ring;
    } rings[] = {{0, 1, 0}, {2, 4, 1}, {5, 16, 2}, {17, 49, 3}, {50, 121, 4}, {122, 256, 5}, {257, 484, 6}};
    for (const Ring &r : rings)
        for (int64_t d2 = r.first; d2 <= r.last; ++d2) {
            EXPECT_EQ(RingNumber(d2), r.ring) << d2;
            EXPECT_EQ(RingOf(d2), r.ring) << d2;
        }
}

// The closed form the shipped rows use against the search, on every squared
// distance of a 1920x1080 frame and next to the bounds of far larger rings.
TEST(TrCirque, RingWithoutSearchMatchesTheSearch) {
    for (int64_t d2 = 0; d2 <= 1213200; ++d2) ASSERT_EQ(RingOf(d2), RingNumber(d2)) << d2;
    for (int64_t k = 1; k <= 70000; k += 1 + k / 50) {
        const int64_t bound = RingOuterD2(k);
        for (int64_t d2 : {bound - 1, bound, bound + 1}) ASSERT_EQ(RingOf(d2), RingNumber(d2)) << d2;
    }
}

// The integer square root behind the ring bounds: around every square, on
// both sides of 2^52 where the double root alone stops being enough, and up
// to the squared distances of the largest frames.
TEST(TrCirque, FloorSqrtIsExact) {
    auto check = [](int64_t n) {
        const int64_t s = FloorSqrt(n);
        return s >= 0 && s * s <= n && (s + 1) * (s + 1) > n;
    };
    for (int64_t n = 0; n <= 100000; ++n) ASSERT_TRUE(check(n)) << n;
    for (int64_t s = 1; s < (int64_t(1) << 31); s += 1 + s / 997)
        for (int64_t n : {s * s - 1, s * s, s * s + 1}) ASSERT_TRUE(check(n)) << n;
    for (int64_t s = (int64_t(1) << 26) - 4; s <= (int64_t(1) << 26) + 4; ++s)
        for (int64_t n : {s * s - 1, s * s, s * s + 1}) ASSERT_TRUE(check(n)) << n;
    for (int64_t n = (int64_t(1) << 52) - 3000; n <= (int64_t(1) << 52) + 3000; ++n) ASSERT_TRUE(check(n)) << n;
    const int64_t top = int64_t(1) << 61;
    for (int64_t n = top - 3000; n <= top + 3000; ++n) ASSERT_TRUE(check(n)) << n;
}

struct Fixture : MaskFixture {
    Fixture(int32_t w, int32_t h, int32_t extra) : MaskFixture(w, h, extra, uint64_t(w) * 31 + uint64_t(h)) {}
    void Run(double duration, double position) {
        MaskFixture::Run("TrCirque", duration, position);
        ExpectUntouched();
    }
};

// Position 0: radius 0 and the centre in the even ring 0, so `from`
// everywhere. The end: `to` everywhere but the centre pixel (cy, cx), with
// chroma (cy/2, cx/2) when both are even.
TEST(TrCirque, StartAndEnd) {
    for (auto [w, h] : {std::pair{20, 12}, std::pair{21, 13}, std::pair{30, 20}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const int32_t cx = (w + 1) / 2, cy = (h + 1) / 2;
        Fixture start(w, h, 5);
        start.Run(100, 0);
        EXPECT_TRUE(AllVisibleEqual(start.out, start.from));
        Fixture end(w, h, 5);
        end.Run(100, 100);
        EXPECT_TRUE(PictureIs(end.out, end.from, end.to, [&](int32_t i, int32_t j) { return !(i == cy && j == cx); }));
    }
    Fixture f(20, 12, 0);
    f.Run(100, 100);
    EXPECT_EQ(f.out.Y().At(6, 10), f.from.Y().At(6, 10));
    EXPECT_EQ(f.out.U().At(3, 5), f.from.U().At(3, 5));
    EXPECT_EQ(f.out.V().At(3, 5), f.from.V().At(3, 5));
}

// 30x20 at a quarter: cx 15, cy 10, reach 18, radius 9; exactly rings 1
// (d2 2 ... 4) and 3 (d2 17 ... 49) show `to`.
TEST(TrCirque, OddRingsAtAQuarter) {
    Fixture f(30, 20, 3);
    f.Run(100, 25);
    EXPECT_TRUE(PictureIs(f.out, f.from, f.to, [](int32_t i, int32_t j) {
        const int32_t d2 = (i - 10) * (i - 10) + (j - 15) * (j - 15);
        return (d2 >= 2 && d2 <= 4) || (d2 >= 17 && d2 <= 49);
    }));
    for (int32_t j = 0; j < 30; ++j) {
        const bool to = (j >= 8 && j <= 10) || j == 13 || j == 17 || (j >= 20 && j <= 22);
        EXPECT_EQ(f.out.Y().At(10, j), (to ? f.to : f.from).Y().At(10, j)) << j;
    }
}

// reach rounds the corner distance down, so the corner pixel (0, 0) lies
// outside the disc at every fraction: `from` just before half way, `to` from
// half way on.
TEST(TrCirque, CornerOutsideEveryDisc) {
    for (auto [w, h] : {std::pair{30, 20}, std::pair{1920, 1080}, std::pair{720, 576}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Fixture before(w, h, 1), half(w, h, 1);
        before.Run(100, 49.9);
        half.Run(100, 50);
        EXPECT_EQ(before.out.Y().At(0, 0), before.from.Y().At(0, 0));
        EXPECT_EQ(before.out.U().At(0, 0), before.from.U().At(0, 0));
        EXPECT_EQ(half.out.Y().At(0, 0), half.to.Y().At(0, 0));
        EXPECT_EQ(half.out.V().At(0, 0), half.to.V().At(0, 0));
    }
}

// The literal decision for (i, j) with the centre and reach of a w x h
// `from`, at fraction f.
bool RingShowsTo(int32_t w, int32_t h, double f, int32_t i, int32_t j) {
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t d2 = (i - cy) * (i - cy) + (j - cx) * (j - cx);
    const bool inside = d2 <= radius * radius, odd = RingNumber(d2) % 2 == 1;
    return f < 0.5 ? inside && odd : !(inside && !odd);
}

// Width and height come from `from`, the pitches from `out`. A `from` larger
// than `out` is drawn only where it lies inside `out` (rings still centred on
// from's centre); a smaller one leaves the rest of `out` alone. `out` and the
// pictures share their pitches here, as the pass addresses all three with
// out's.
TEST(TrCirque, GeometryFromFromClippedToOut) {
    struct Row {
        int32_t fromW, fromH;
    } rows[] = {{30, 20}, {31, 25}, {10, 6}, {20, 12}, {25, 3}, {4, 19},
                {50, 20}, {45, 40},   // centred right of and below out
                {200, 20}, {400, 12}};  // centred past out's pitch: the disc misses out's columns
    for (const Row &r : rows)
        for (double position : {25.0, 75.0}) {
            SCOPED_TRACE(testing::Message() << "from " << r.fromW << "x" << r.fromH << " at " << position);
            // All frames 20x12 over pitches 30 and 20, with room for 20 rows.
            TestFrame from(20, 20, 10), to(20, 20, 10), out(20, 12, 10);
            SplitMix rng(uint64_t(r.fromW) * 7 + uint64_t(r.fromH));
            MakeDistinct(from, to, rng);
            out.FillRandom(rng);
            const std::vector<uint8_t> y = out.Y().Raw(), u = out.U().Raw();
            from.Frame()->width = r.fromW;
            from.Frame()->height = r.fromH;
            TransProgress p = MakeProgress(100, position);
            RowNamed("TrCirque").proc(out.Frame(), from.Frame(), to.Frame(), &p);
            EXPECT_TRUE(out.GuardsIntact());
            EXPECT_TRUE(out.PaddingIntact());
            const int32_t rows = std::min(r.fromH, 12), cols = std::min(r.fromW, 20);
            EXPECT_TRUE(PictureIs(out, from, to, rows, cols, [&](int32_t i, int32_t j) {
                return RingShowsTo(r.fromW, r.fromH, position / 100, i, j);
            }));
            // Luma outside the drawn rectangle, and chroma covering none of it, unchanged.
            for (int32_t i = 0; i < 12; ++i)
                for (int32_t j = 0; j < 20; ++j)
                    if (i >= rows || j >= cols) {
                        ASSERT_EQ(out.Y().At(i, j), y[kGuardBytes + size_t(i) * 30 + size_t(j)]);
                    }
            for (int32_t rr = 0; rr < 6; ++rr)
                for (int32_t c = 0; c < 10; ++c)
                    if (2 * rr >= rows || 2 * c >= cols) {
                        ASSERT_EQ(out.U().At(rr, c), u[kGuardBytes + size_t(rr) * 20 + size_t(c)]);
                    }
        }
}

struct FrameSize {
    int32_t w, h, extra;
};

// Each size at each position (duration 100) against the literal per-pixel
// path: every byte of the three planes, and the guard bands.
void ExpectLiteralAt(std::initializer_list<FrameSize> sizes, std::initializer_list<double> positions,
                     uint64_t seedScale) {
    const ref::Entry *entry = ref::Find("TrCirque");
    ASSERT_NE(entry, nullptr);
    for (const FrameSize &s : sizes)
        for (double position : positions) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " at " << position);
            TestFrame from(s.w, s.h, s.extra), to(s.w, s.h, s.extra), outRef(s.w, s.h, s.extra),
                outNew(s.w, s.h, s.extra);
            SplitMix rng(uint64_t(s.w) * seedScale + uint64_t(s.h));
            MakeDistinct(from, to, rng);
            SplitMix same = rng;
            outRef.FillRandom(rng);
            outNew.FillRandom(same);
            TransProgress pRef = MakeProgress(100, position), pNew = pRef;
            entry->reference(outRef.Frame(), from.Frame(), to.Frame(), &pRef, nullptr);
            RowNamed("TrCirque").proc(outNew.Frame(), from.Frame(), to.Frame(), &pNew);
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(outRef.Plane(k).Raw() == outNew.Plane(k).Raw()) << "plane " << k;
            EXPECT_TRUE(outNew.GuardsIntact());
        }
}

// Rows whose disc is wider than one mask window (4096 columns) are written in
// several windows; a narrow tall frame meets many rings per column. Both
// against the literal per-pixel path, every byte of the three planes.
TEST(TrCirque, WideAndTallFramesMatchTheLiteralPath) {
    ExpectLiteralAt({{9001, 6, 5}, {8230, 3, 0}, {4130, 9, 17}, {4097, 2, 1}, {7, 3001, 3}},
                    {10.0, 33.0, 49.0, 50.0, 77.0, 99.5}, 131);
}

// Frames whose pictures pass the last-level cache are drawn top to bottom,
// the rows below the centre row stepping their rings' edges outward: a large
// frame and a narrow one whose wide pitches pass it, against the literal path.
TEST(TrCirque, FramesPastTheCacheMatchTheLiteralPath) {
    ExpectLiteralAt({{3000, 2000, 0}, {40, 2401, 3000}}, {20.0, 44.0, 50.0, 71.0}, 17);
}

// The rings' edges and k0 as RingEdges follows rows toward the centre row,
// away from it and by jumps, against the roots taken one by one.
TEST(TrCirque, RingEdgesFollowRowsBothWays) {
    struct Walk {
        int64_t kTop;
        std::vector<int64_t> dys;
    } walks[] = {
        {40, {}}, {12, {}}, {3, {}}, {40, {700, 0, 5, 2, 300, 301, 299}},
    };
    for (int64_t dy = 780; dy >= 0; --dy) walks[0].dys.push_back(dy);  // top of the disc to the centre row
    for (int64_t dy = 1; dy <= 780; ++dy) walks[0].dys.push_back(dy);  // and down to its bottom
    for (int64_t dy = 0; dy <= 60; ++dy) walks[1].dys.push_back(dy);  // from the centre row out only
    for (int64_t dy = 3; dy >= 0; --dy) walks[2].dys.push_back(dy);
    for (int64_t dy = 1; dy <= 3; ++dy) walks[2].dys.push_back(dy);
    for (const Walk &w : walks) {
        RingEdges edges(w.kTop);
        for (int64_t dy : w.dys) {
            ASSERT_LE(dy * dy, RingOuterD2(w.kTop));
            edges.Update(dy);
            SCOPED_TRACE(testing::Message() << "kTop " << w.kTop << " dy " << dy);
            ASSERT_EQ(edges.K0(), RingOf(dy * dy));
            for (int64_t k = edges.K0(); k <= w.kTop; ++k)
                ASSERT_EQ(edges.Edges()[k], FloorSqrt(RingOuterD2(k) - dy * dy)) << "ring " << k;
        }
    }
}

// The kept mask of RingMask, row after row toward the centre row, away from
// it and after jumps, against the literal decision at every column of the
// row: inside the disc (dy^2 + x^2 <= r^2) and in a ring of the `over`
// parity. Centres inside, at the edge of and past the row; discs inside the
// row, past both ends and at the widest row the tables hold; on every path
// the edges step on.
TEST(TrCirque, KeptMaskMatchesTheRingsAtEveryColumn) {
    struct Walk {
        int32_t width;
        int64_t cx, radius;
        std::vector<int64_t> dys;
    } walks[] = {
        {720, 360, 442, {}}, {30, 15, 9, {}}, {31, 16, 40, {}}, {20, 200, 190, {}}, {64, 10, 100, {}},
        {1, 1, 5, {}},       {4096, 2048, 2100, {2100, 2099, 2098, 1950, 1949, 3, 2, 1, 0, 1, 2, 3, 4, 0}},
    };
    for (Walk &w : walks) {
        if (!w.dys.empty()) continue;
        for (int64_t dy = w.radius + 2; dy >= 0; --dy) w.dys.push_back(dy);  // the top of the disc to the centre row
        for (int64_t dy = 1; dy <= w.radius + 2; ++dy) w.dys.push_back(dy);  // and out again
        for (int64_t dy : {w.radius / 2, int64_t(0), w.radius / 3, w.radius / 3 - 1}) w.dys.push_back(dy);  // jumps
    }
    for (const Walk &w : walks)
        for (int run = 0; run < 6; ++run) {  // both parities on each path
            const int64_t overParity = run % 2;
            const Isa isa = Isa(run / 2);
            if (!IsaSupported(isa)) continue;
            const int64_t r2 = w.radius * w.radius, kTop = RingOf(r2);
            const int64_t xMax = std::max<int64_t>(w.cx, w.width - 1 - w.cx);
            RingMask mask(w.cx, w.width, kTop, kTop % 2 == overParity, isa);
            ASSERT_TRUE(mask.Fits());
            for (int64_t dy : w.dys) {
                if (dy * dy > r2) continue;  // rows that miss the disc are not planned
                mask.Update(dy, std::min(FloorSqrt(r2 - dy * dy), xMax));
                SCOPED_TRACE(testing::Message() << IsaName(isa) << " width " << w.width << " cx " << w.cx
                                                << " radius " << w.radius << " parity " << overParity << " dy " << dy);
                for (int64_t j = 0; j < w.width; ++j) {
                    const int64_t d2 = dy * dy + (j - w.cx) * (j - w.cx);
                    const bool want = d2 <= r2 && RingOf(d2) % 2 == overParity;
                    ASSERT_EQ(((mask.Luma()[j / 64] >> (j % 64)) & 1) != 0, want) << "column " << j;
                }
            }
        }
}

// No rows or columns in `from` or in `out`: nothing is written.
TEST(TrCirque, EmptyFramesWriteNothing) {
    for (auto [w, h, onOut] : {std::tuple{0, 10, false}, std::tuple{10, 0, false}, std::tuple{-3, 10, false},
                               std::tuple{0, 10, true}, std::tuple{10, -1, true}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << (onOut ? " out" : " from"));
        Fixture f(10, 10, 3);
        TransFrame *target = onOut ? f.out.Frame() : f.from.Frame();
        target->width = w;
        target->height = h;
        const std::vector<uint8_t> y = f.out.Y().Raw(), u = f.out.U().Raw(), v = f.out.V().Raw();
        TransProgress p = MakeProgress(100, 30);
        RowNamed("TrCirque").proc(f.out.Frame(), f.from.Frame(), f.to.Frame(), &p);
        EXPECT_TRUE(y == f.out.Y().Raw() && u == f.out.U().Raw() && v == f.out.V().Raw());
    }
}

}  // namespace
}  // namespace efx::test
