// The moving-rectangle grid behind MoveRect_1 and MoveRect_2: where tiles
// land and what they show (the worked examples), the uncovered last column
// and row, degenerate sizes, clipping by position and by linear index, the
// chroma read kept inside its plane, padding and guard bands.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/isa.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "reference/tiles/tile_grid.h"
#include "support/catalogue.h"
#include "support/forced_isa.h"
#include "support/frames.h"
#include "support/moved_fixture.h"
#include "transitions/tiles/tile_grid.h"

namespace efx::test {
namespace {

constexpr int kMoveRect1 = RowIndex("MoveRect_1"), kMoveRect2 = RowIndex("MoveRect_2");

// Each frame from a generator of its own.
struct Fixture : MovedFixture {
    Fixture(int32_t w, int32_t h, int32_t extra) : MovedFixture(w, h, extra, Layout::Yuv420, 0) {
        uint64_t salt = 1;
        for (TestFrame *f : {&from, &to, &out}) {
            SplitMix rng(uint64_t(w) * 1009 + uint64_t(h) * 7 + salt++);
            f->FillRandom(rng);
        }
        Snap();
    }
    void Run(int row, double duration, double position) {
        TransProgress p = MakeProgress(duration, position);
        const TransProgress before = p;
        GetTransInfo(row)->proc(out.Frame(), from.Frame(), to.Frame(), &p);
        EXPECT_EQ(0, std::memcmp(&p, &before, sizeof p)) << "the progress record is never written";
    }
    void RunGrid(const TileMotion &motion, double duration, double position) {
        const TransProgress p = MakeProgress(duration, position);
        DrawTileGrid(out.Frame(), from.Frame(), to.Frame(), p, motion);
    }
    // Padding, guards and the two sources untouched.
    void ExpectClean() const {
        EXPECT_TRUE(out.PaddingIntact());
        ExpectInputsUntouched();
    }
    // The tile with its top-left pixel at (row y0, column x0) shows every
    // step-th sample of `from` from (sy0, sx0) over cols x rows pixels, its
    // even sites carrying chroma; pixels left of or above the picture are
    // skipped.
    void ExpectTile(int32_t x0, int32_t y0, int32_t cols, int32_t rows, int32_t sx0, int32_t sy0, int32_t step) const {
        for (int32_t ty = 0; ty < rows; ++ty)
            for (int32_t tx = 0; tx < cols; ++tx) {
                const int32_t px = x0 + tx, py = y0 + ty, sc = sx0 + step * tx, sr = sy0 + step * ty;
                if (px < 0 || py < 0) continue;
                ASSERT_EQ(out.Y().At(py, px), from.Y().At(sr, sc)) << "luma " << py << "," << px;
                if (tx % 2 != 0 || ty % 2 != 0) continue;
                for (int k = 1; k < 3; ++k)
                    ASSERT_EQ(out.Plane(k).At(py / 2, px / 2), from.Plane(k).At(sr / 2, sc / 2))
                        << "plane " << k << " " << py / 2 << "," << px / 2;
            }
    }
    bool LumaIsTo(int32_t r, int32_t c) const { return out.Y().At(r, c) == to.Y().At(r, c); }
};

// Worked examples: (row, size, progress) -> a tile's place, size, source and step.
TEST(TileGrid, WorkedExamples) {
    struct Row {
        const char *what;
        int transition;
        int32_t w, h;
        double f;
        int32_t x0, y0, cols, rows, sx0, sy0, step;
    } rows[] = {
        // cellW 80, cellH 82; cell (3, 3): corner (-210, 105) -> column 150, row 183.
        {"MoveRect_1 f 0.5 cell 3,3", kMoveRect1, 720, 576, 0.5, 150, 183, 40, 41, 240, 246, 2},
        // x2 = -165, y2 = 73.5: column 195, row 214, 60 x 62 (tileH 61.5), unscaled.
        {"MoveRect_1 f 0.25 cell 3,3", kMoveRect1, 720, 576, 0.25, 195, 214, 60, 62, 240, 246, 1},
        // cellW = cellH = 72; cell (3, 0): (-390, 201.6) -> column -30, row 86,
        // its six columns inside the picture showing columns 60 ... 70.
        {"MoveRect_2 f 0.5 cell 3,0", kMoveRect2, 720, 576, 0.5, -30, 86, 36, 36, 0, 216, 2},
        // Cell (0, 1) at f = 0.01: row -3.70... truncates to -3 (not -4), so
        // picture row 0 shows cell row 3.
        {"MoveRect_1 f 0.01 cell 0,1", kMoveRect1, 720, 576, 0.01, 78, -3, 80, 82, 80, 0, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Fixture fx(r.w, r.h, 5);
        fx.Run(r.transition, 100, r.f * 100);
        fx.ExpectTile(r.x0, r.y0, r.cols, r.rows, r.sx0, r.sy0, r.step);
        fx.ExpectClean();
    }
}

// Truncation toward zero on both axes: at f = 0.01 the corner of cell (0, 0)
// of MoveRect_1 lands at (-1.8, -2.88) of the picture -> (-1, -2), so picture
// pixel (0, 0) shows `from` (2, 1); rounding down would show (3, 2). Its
// chroma comes from the tile's even site (2, 2), picture pixel (0, 1).
TEST(TileGrid, CornersTruncateTowardZero) {
    Fixture fx(720, 576, 0);
    fx.Run(kMoveRect1, 100, 1);
    EXPECT_EQ(fx.out.Y().At(0, 0), fx.from.Y().At(2, 1));
    EXPECT_EQ(fx.out.Y().At(1, 0), fx.from.Y().At(3, 1));
    EXPECT_EQ(fx.out.U().At(0, 0), fx.from.U().At(1, 1));
    EXPECT_EQ(fx.out.V().At(0, 0), fx.from.V().At(1, 1));
    fx.ExpectClean();
}

// Near the end (0.999 < f < 1) every tile is one pixel at its displaced
// corner showing its cell's top-left pixel and chroma; the rest is `to`.
TEST(TileGrid, SinglePixelTilesNearTheEnd) {
    Fixture fx(720, 576, 3);
    fx.Run(kMoveRect1, 1, 0.9995);
    // Cell (3, 3): corner (-299.91, 167.937...) -> column 60, row 120.
    EXPECT_EQ(fx.out.Y().At(120, 60), fx.from.Y().At(246, 240));
    EXPECT_EQ(fx.out.U().At(60, 30), fx.from.U().At(123, 120));
    EXPECT_EQ(fx.out.V().At(60, 30), fx.from.V().At(123, 120));
    int differing = 0;
    for (int32_t i = 0; i < 576; ++i)
        for (int32_t j = 0; j < 720; ++j) differing += fx.LumaIsTo(i, j) ? 0 : 1;
    EXPECT_GE(differing, 1);
    EXPECT_LE(differing, 100) << "at most one pixel per cell";
    EXPECT_TRUE(fx.LumaIsTo(120, 61) && fx.LumaIsTo(121, 60));
    fx.ExpectClean();
}

// At the start, with yPitch = width, every covered pixel is `from` except the
// last luma column and row; strips no cell covers keep `to`.
TEST(TileGrid, StartLeavesLastColumnAndRow) {
    struct Row {
        int transition;
        int32_t w, h;
        int32_t coveredW, coveredH;  // columns and rows some cell covers
    } rows[] = {
        {kMoveRect1, 90, 70, 90, 70},    // cells of 10 x 10 fill the picture
        {kMoveRect1, 725, 70, 725, 70},  // grid column 9 draws 720 ... 723
        {kMoveRect2, 101, 48, 100, 48},  // column 100 belongs to no cell
        {kMoveRect2, 725, 64, 720, 64},  // columns 720 ... 724 belong to no cell
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.transition << " " << r.w << "x" << r.h);
        Fixture fx(r.w, r.h, 0);
        fx.Run(r.transition, 10, 0);
        for (int32_t i = 0; i < r.h; ++i)
            for (int32_t j = 0; j < r.w; ++j) {
                const bool fromHere = i < r.h - 1 && j < r.w - 1 && i < r.coveredH && j < r.coveredW;
                ASSERT_EQ(fx.out.Y().At(i, j), (fromHere ? fx.from : fx.to).Y().At(i, j)) << i << "," << j;
            }
        // Cells of even size: chroma follows the even luma sites.
        for (int32_t r2 = 0; r2 < fx.out.U().Shape().rows; ++r2)
            for (int32_t c = 0; c < fx.out.U().Shape().cols; ++c) {
                const int32_t i = 2 * r2, j = 2 * c;
                const bool fromHere = i < r.h - 1 && j < r.w - 1 && i < r.coveredH && j < r.coveredW;
                ASSERT_EQ(fx.out.U().At(r2, c), (fromHere ? fx.from : fx.to).U().At(r2, c)) << r2 << "," << c;
                ASSERT_EQ(fx.out.V().At(r2, c), (fromHere ? fx.from : fx.to).V().At(r2, c)) << r2 << "," << c;
            }
        fx.ExpectClean();
    }
}

// With yPitch past the width, pixels whose linear index passes width x
// height - 1 keep `to`: for 100 x 48 with pitch 120 that is rows 40 on.
TEST(TileGrid, LinearIndexLimitSkipsBottomRows) {
    Fixture fx(100, 48, 20);
    fx.Run(kMoveRect2, 10, 0);
    for (int32_t i = 0; i < 48; ++i)
        for (int32_t j = 0; j < 100; ++j) {
            const bool fromHere = i < 40 && j < 99;
            ASSERT_EQ(fx.out.Y().At(i, j), (fromHere ? fx.from : fx.to).Y().At(i, j)) << i << "," << j;
        }
    EXPECT_EQ(fx.out.U().At(19, 10), fx.from.U().At(19, 10));
    EXPECT_EQ(fx.out.U().At(20, 10), fx.to.U().At(20, 10));
    fx.ExpectClean();
}

// Pictures no tile can draw on: the end, sizes below 2, sizes below the
// divisors, and progress past the end or with no duration.
TEST(TileGrid, BackgroundOnly) {
    struct Row {
        int transition;
        int32_t w, h;
        double duration, position;
    } rows[] = {
        {kMoveRect1, 720, 576, 10, 10}, {kMoveRect2, 725, 577, 10, 10}, {kMoveRect1, 1, 40, 10, 3},
        {kMoveRect2, 40, 1, 10, 3},     {kMoveRect1, 1, 1, 10, 0},     {kMoveRect1, 8, 40, 10, 2},
        {kMoveRect1, 40, 6, 10, 0},     {kMoveRect2, 9, 40, 10, 0},    {kMoveRect2, 40, 7, 10, 5},
        {kMoveRect1, 90, 70, 10, 30},   {kMoveRect2, 90, 70, 0, 3},    {kMoveRect2, 90, 70, -1, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.transition << " " << r.w << "x" << r.h << " at " << r.position << "/"
                                        << r.duration);
        Fixture fx(r.w, r.h, 3);
        fx.Run(r.transition, r.duration, r.position);
        EXPECT_TRUE(AllVisibleEqual(fx.out, fx.to));
        fx.ExpectClean();
    }
}

// Before the start is the start, whatever the distance.
TEST(TileGrid, BeforeStartIsStart) {
    for (int transition : {kMoveRect1, kMoveRect2})
        for (double position : {-0.5, -1e300, -HUGE_VAL, std::nan("")}) {
            Fixture a(97, 65, 2), b(97, 65, 2);
            a.Run(transition, 10, position);
            b.Run(transition, 10, 0);
            EXPECT_TRUE(a.out.SameBytes(b.out)) << transition << " at " << position;
        }
}

// The centre column (x = 0) moves vertically with its left neighbour.
TEST(TileGrid, CentreColumnFollowsLeftNeighbour) {
    {
        // MoveRect_1, width 80, f = 0.5: cellW 8, cellH 10; cells (3, 4) and
        // (3, 5) both land on row 17 (y2 = 17.5), 4 x 5 tiles at step 2.
        Fixture fx(80, 70, 1);
        fx.Run(kMoveRect1, 10, 5);
        fx.ExpectTile(22, 17, 4, 5, 32, 30, 2);
        fx.ExpectTile(50, 17, 4, 5, 40, 30, 2);
        fx.ExpectClean();
    }
    {
        // MoveRect_2, width 720, f = 0.01: cells (5, 4) and (5, 5) both land on
        // row 410, 72 x 72 unscaled.
        Fixture fx(720, 576, 0);
        fx.Run(kMoveRect2, 100, 1);
        fx.ExpectTile(287, 410, 72, 72, 288, 360, 1);
        fx.ExpectTile(360, 410, 72, 72, 360, 360, 1);
        fx.ExpectClean();
    }
}

double NoMove(double, double, double) { return 0; }
double NoSwing(double, double, double, double, double, double) { return 0; }

// A source column past the width, in the bottom row of the chroma plane, has
// its chroma index past the end of the plane: that chroma write is skipped.
// Tiles that stay on their cells, at f = 0.7 (step 3), with 9 columns of 80
// over a width of 725: cell (7, 9) draws row 574, columns 720 ... 723 from
// source columns 720, 723, 726 and 729 of row 574, the last two read on into
// row 575 by the linear index.
TEST(TileGrid, ChromaReadStaysInsideItsPlane) {
    Fixture fx(725, 576, 0);
    fx.RunGrid(TileMotion{9, 7, &NoMove, &NoSwing}, 10, 7);
    EXPECT_EQ(fx.out.Y().At(574, 720), fx.from.Y().At(574, 720));
    EXPECT_EQ(fx.out.Y().At(574, 722), fx.from.Y().At(575, 1));
    EXPECT_EQ(fx.out.Y().At(574, 723), fx.from.Y().At(575, 4));
    EXPECT_EQ(fx.out.U().At(287, 360), fx.from.U().At(287, 360));
    // Chroma column 363 of row 287 would be the first byte past the plane.
    EXPECT_EQ(fx.out.U().At(287, 361), fx.to.U().At(287, 361));
    EXPECT_EQ(fx.out.V().At(287, 361), fx.to.V().At(287, 361));
    // One chroma row up, the read of cell (6, 9) from source column 726
    // stays inside the plane and wraps to the next chroma row.
    EXPECT_EQ(fx.out.U().At(246, 361), fx.from.U().At(247, 0));
    fx.ExpectClean();
}

double Outward(double sign, double spread, double f) { return sign * spread * (1 - f) * 0.25; }
double Swing(double y, double x, double spread, double sign2, double, double) { return (y / x) * spread * sign2 * 0.1; }

// The shared procedure with other divisors and motions than the two
// transitions' (tiles resting on their cells reach the chroma guard) agrees
// byte for byte with its literal form.
TEST(TileGrid, OtherMotionsMatchLiteralForm) {
    struct Motion {
        TileMotion shipped;
        ref::GridTerms literal;
    } motions[] = {
        {{9, 7, &NoMove, &NoSwing}, {9, 7, &NoMove, &NoSwing}},
        {{9, 7, &Outward, &Swing}, {9, 7, &Outward, &Swing}},
        {{3, 2, &NoMove, &NoSwing}, {3, 2, &NoMove, &NoSwing}},
        {{10, 10, &Outward, &NoSwing}, {10, 10, &Outward, &NoSwing}},
    };
    SplitMix rng(0x7115);
    for (const Motion &m : motions)
        for (int n = 0; n < 60; ++n) {
            const int32_t w = n < 4 ? 725 : int32_t(rng.Below(140)), h = n < 4 ? 576 : int32_t(rng.Below(140));
            const int32_t extra = int32_t(rng.Below(9));
            const double f = n % 4 == 0 ? 0.7 : rng.Below(1001) / 1000.0;
            Fixture shipped(w, h, extra), literal(w, h, extra);
            shipped.RunGrid(m.shipped, 10, f * 10);
            const TransProgress p = MakeProgress(10, f * 10);
            ref::TileGrid(literal.out.Frame(), literal.from.Frame(), literal.to.Frame(), p, m.literal);
            ASSERT_TRUE(shipped.out.SameBytes(literal.out))
                << m.shipped.columnDivisor << "/" << m.shipped.rowDivisor << " " << w << "x" << h << "+" << extra
                << " f " << f;
            shipped.ExpectClean();
        }
}

// Frames that stream, on every path, against the literal form: rows of
// step 1 are put together whole and streamed (an odd pitch puts each row at
// a different offset in its lines), and a frame wider than that room takes
// the streamed runs instead; f = 0.7 gathers with a step of 3.
TEST(TileGrid, StreamedFramesMatchTheReference) {
    struct Case {
        int32_t w, h;
        double f;
    } cases[] = {{3842, 2162, 0.02}, {3842, 2162, 0.3}, {3842, 2162, 0.7}, {4203, 2001, 0.04}};
    constexpr int32_t kExtra = 17;
    for (const Case &c : cases) {
        ASSERT_TRUE(StreamsRows(Geometry{c.w, c.h, c.w + kExtra, (c.w + 1) / 2 + kExtra, (c.w + 1) / 2 + kExtra}));
        for (int transition : {kMoveRect1, kMoveRect2}) {
            const char *name = GetTransInfo(transition)->name;
            SCOPED_TRACE(testing::Message() << name << " " << c.w << "x" << c.h << " at " << c.f);
            Fixture shipped(c.w, c.h, kExtra), literal(c.w, c.h, kExtra);
            TransProgress p = MakeProgress(1.0, c.f);
            ref::Find(name)->reference(literal.out.Frame(), literal.from.Frame(), literal.to.Frame(), &p, nullptr);
            for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
                if (!IsaSupported(isa)) continue;
                ForcedIsa forced(isa);
                shipped.Run(transition, 1.0, c.f);
                ASSERT_TRUE(shipped.out.SameBytes(literal.out)) << IsaName(isa);
                shipped.ExpectClean();
                shipped.out.CopyBytes(shipped.outBefore);
            }
        }
    }
}

// Pitches below the row's bytes (outside the host contract), zero and
// negative ones included: nothing is drawn, as for an empty frame.
TEST(TileGrid, ShortPitchesDrawNothing) {
    for (int transition : {kMoveRect1, kMoveRect2})
        for (auto [yPitch, uPitch] : {std::pair{39, 20}, std::pair{40, 19}, std::pair{0, 20}, std::pair{-40, -20}}) {
            Fixture fx(40, 20, 0);
            for (TransFrame *f : {fx.out.Frame(), fx.from.Frame(), fx.to.Frame()}) {
                f->yPitch = yPitch;
                f->uPitch = uPitch;
            }
            fx.Run(transition, 10, 3);
            EXPECT_TRUE(fx.out.SameBytes(fx.outBefore)) << transition << " pitches " << yPitch << ", " << uPitch;
            fx.ExpectClean();
        }
}

}  // namespace
}  // namespace efx::test
