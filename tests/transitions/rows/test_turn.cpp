// turn: the drawn rows and spans at the ends and around half time, the black
// frame edge-on, the chroma running mean, degenerate heights and pitches, and
// the planes it must leave alone.
#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "reference/reference.h"
#include "support/catalogue.h"
#include "support/frames.h"
#include "support/moved_fixture.h"

namespace efx::test {
namespace {

const TransInfo &TurnRow() { return RowNamed("turn"); }

// Picture luma is never 16, so black (undrawn) luma is recognisable.
struct Fixture : MovedFixture {
    TransProgress progress{};
    Fixture(int32_t w, int32_t h, int32_t extra)
        : MovedFixture(w, h, extra, Layout::Yuv420, uint64_t(w) * 7 + uint64_t(h)) {
        for (TestFrame *f : {&from, &to})
            for (int32_t r = 0; r < f->Height(); ++r)
                for (int32_t c = 0; c < f->Width(); ++c)
                    if (f->Y().At(r, c) == 16) f->Y().At(r, c) = 17;
        Snap();
    }
    void Run(double duration, double position) {
        progress = MakeProgress(duration, position);
        TurnRow().proc(out.Frame(), from.Frame(), to.Frame(), &progress);
        ExpectInputsUntouched();
    }
    // Drawn luma columns of row y as [first, last], or {-1, -1} for a black row.
    std::pair<int32_t, int32_t> Span(int32_t y) const {
        int32_t a = -1, b = -1;
        for (int32_t x = 0; x < out.Width(); ++x)
            if (out.Y().At(y, x) != 16) {
                if (a < 0) a = x;
                b = x;
            }
        return {a, b};
    }
    bool RowCopies(const TestFrame &src, int32_t y) const {
        for (int32_t x = 0; x < out.Width(); ++x)
            if (out.Y().At(y, x) != src.Y().At(y, x)) return false;
        return true;
    }
    bool ChromaRowCopies(const TestFrame &src, int32_t r) const {
        for (int k = 1; k < 3; ++k)
            for (int32_t c = 0; c < out.Plane(k).Shape().cols; ++c)
                if (out.Plane(k).At(r, c) != src.Plane(k).At(r, c)) return false;
        return true;
    }
    // Every byte of the luma plane 16 and of both chroma planes 128, padding included.
    bool AllBlack() const {
        for (int k = 0; k < 3; ++k) {
            const GuardedPlane &p = out.Plane(k);
            for (int32_t r = 0; r < p.Shape().rows; ++r)
                for (int32_t c = 0; c < p.Shape().pitch; ++c)
                    if (p.At(r, c) != (k == 0 ? 16 : 128)) return false;
        }
        return true;
    }
    // The background covers the padding of every row.
    bool PaddingBlack() const {
        for (int k = 0; k < 3; ++k) {
            const GuardedPlane &p = out.Plane(k);
            for (int32_t r = 0; r < p.Shape().rows; ++r)
                for (int32_t c = p.Shape().cols; c < p.Shape().pitch; ++c)
                    if (p.At(r, c) != (k == 0 ? 16 : 128)) return false;
        }
        return true;
    }
};

TEST(Turn, EndsCopyTheCardExceptTheLastRow) {
    struct Row {
        double position;
        bool toSide;
    } rows[] = {{0, false}, {100, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.position);
        Fixture f(720, 480, 8);
        f.Run(100, r.position);
        const TestFrame &src = r.toSide ? f.to : f.from;
        // At 0 the top row is drawn 722 wide (xl = -1); at the end it is a copy.
        for (int32_t y = r.toSide ? 0 : 1; y <= 478; ++y) ASSERT_TRUE(f.RowCopies(src, y)) << "row " << y;
        for (int32_t c = r.toSide ? 0 : 1; c < 240; ++c) ASSERT_TRUE(f.ChromaRowCopies(src, c)) << "chroma " << c;
        EXPECT_EQ(f.Span(479), std::make_pair(-1, -1)) << "the last row stays black";
        EXPECT_TRUE(f.PaddingBlack());
        EXPECT_EQ(f.progress.position, r.position);
    }
    Fixture f(720, 480, 0);
    f.Run(100, 0);
    for (int32_t x = 0; x < 720; ++x)
        ASSERT_EQ(f.out.Y().At(0, x), f.from.Y().At(0, ((x + 1) * 720) / 722)) << "row 0, column " << x;
}

TEST(Turn, DrawnRowsAroundHalfTime) {
    struct Row {
        double position;
        std::pair<int32_t, int32_t> top, bottom;
    } rows[] = {
        {49, {0, 719}, {156, 563}},  // `from` tipping: top edge toward the viewer
        {51, {163, 556}, {0, 719}},  // `to` opening: bottom edge toward the viewer
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.position);
        Fixture f(720, 480, 5);
        f.Run(100, r.position);
        EXPECT_EQ(f.Span(216), std::make_pair(-1, -1));
        EXPECT_EQ(f.Span(217), r.top);
        EXPECT_EQ(f.Span(261), r.bottom);
        EXPECT_EQ(f.Span(262), std::make_pair(-1, -1));
        for (int32_t y : {0, 100, 215, 263, 400, 479}) EXPECT_EQ(f.Span(y), std::make_pair(-1, -1)) << y;
        EXPECT_TRUE(f.PaddingBlack());
    }
}

TEST(Turn, BlackFrames) {
    struct Row {
        int32_t w, h, extra;
        double duration, position;
    } rows[] = {
        {720, 480, 3, 100, 50},  // edge-on at half time
        {9, 1, 4, 10, 0},        // one row: halfH = 0, nothing drawn
        {9, 1, 0, 10, 10},
        {1, 1, 2, 10, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position);
        Fixture f(r.w, r.h, r.extra);
        f.Run(r.duration, r.position);
        EXPECT_TRUE(f.AllBlack());
    }
}

TEST(Turn, ChromaRunningMean) {
    // Output chroma (row, col) fed by the source chroma samples at `at`, in
    // visiting order, with the values `s`. The geometry of each case puts
    // that many drawn luma pixels of distinct source chroma in the group.
    struct Row {
        int32_t w, h;
        double position;
        int32_t row, col;
        int count;
        std::pair<int32_t, int32_t> at[4];
        int s[4];
        int expected;
    } rows[] = {
        // even row only (the odd row below is not drawn): 100, then 75
        {16, 16, 39, 6, 1, 2, {{6, 0}, {6, 1}}, {100, 50}, 75},
        // three drawn (the odd row ends one pixel early): 100, 75, 116
        {32, 32, 42, 11, 14, 3, {{12, 14}, {12, 15}, {13, 15}}, {100, 50, 200}, 116},
        // a full group: 100, 75, 116, 89
        {16, 16, 42, 5, 1, 4, {{5, 0}, {5, 1}, {6, 0}, {6, 1}}, {100, 50, 200, 10}, 89},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.position);
        Fixture f(r.w, r.h, 2);
        for (int k = 1; k < 3; ++k) {
            f.from.Plane(k).FillConstant(0);
            for (int i = 0; i < r.count; ++i) f.from.Plane(k).At(r.at[i].first, r.at[i].second) = uint8_t(r.s[i]);
        }
        TestFrame &fromBefore = f.fromBefore;
        for (int k = 1; k < 3; ++k) fromBefore.Plane(k).FillConstant(0);
        for (int k = 1; k < 3; ++k)
            for (int i = 0; i < r.count; ++i) fromBefore.Plane(k).At(r.at[i].first, r.at[i].second) = uint8_t(r.s[i]);
        f.Run(100, r.position);
        EXPECT_EQ(int(f.out.U().At(r.row, r.col)), r.expected);
        EXPECT_EQ(int(f.out.V().At(r.row, r.col)), r.expected);
    }
}

TEST(Turn, OddFirstRowMixesWithBackground) {
    // 15 x 12 at 36 of 100: rows 1 ... 9 drawn, row 1 across all 15 columns.
    for (int s : {0, 40, 255}) {
        SCOPED_TRACE(s);
        Fixture f(15, 12, 1);
        f.from.U().FillConstant(uint8_t(s));
        f.from.V().FillConstant(uint8_t(s));
        f.fromBefore.U().FillConstant(uint8_t(s));
        f.fromBefore.V().FillConstant(uint8_t(s));
        f.Run(100, 36);
        EXPECT_EQ(f.Span(0), std::make_pair(-1, -1));
        EXPECT_EQ(f.Span(1), std::make_pair(0, 14));
        const int even = (s + 256) / 3;       // column 14, the last drawn pixel
        const int pair = (s + 3 * even) >> 2;  // columns 2c, 2c + 1
        for (int k = 1; k < 3; ++k) {
            for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(int(f.out.Plane(k).At(0, c)), pair) << c;
            EXPECT_EQ(int(f.out.Plane(k).At(0, 7)), even);
        }
    }
}

// An empty frame, or a luma pitch below the width or a chroma pitch below
// half of it (which would take the per-pixel pass past the planes), draws
// nothing; the shaped position is still stored.
TEST(Turn, UnusableFramesWriteNothingButThePosition) {
    struct Row {
        int32_t w, h, yPitch, uPitch;
    } rows[] = {
        {8, 0, 11, 7},   {0, 8, 11, 7},   {8, -2, 11, 7},  {-1, 8, 11, 7},
        {20, 10, 19, 10}, {20, 10, 20, 9}, {20, 10, 0, 10}, {20, 10, -20, -10},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " pitches " << r.yPitch << " " << r.uPitch);
        Fixture f(r.w > 0 ? r.w : 8, r.h > 0 ? r.h : 8, 3);
        const std::vector<uint8_t> y = f.out.Y().Raw(), u = f.out.U().Raw(), v = f.out.V().Raw();
        TransFrame *o = f.out.Frame();
        o->width = r.w;
        o->height = r.h;
        o->yPitch = r.yPitch;
        o->uPitch = o->vPitch = r.uPitch;
        f.Run(10, 2.5);
        EXPECT_TRUE(f.out.Y().Raw() == y && f.out.U().Raw() == u && f.out.V().Raw() == v);
        EXPECT_EQ(f.progress.position, 0.23259016495794274);
    }
}

TEST(Turn, OutOfRangeProgressShowsAnEnd) {
    struct Row {
        double duration, position;
        bool toSide;
    } rows[] = {{0, 5, true}, {-3, 1, true}, {10, 12, true}, {10, -1, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.position << " of " << r.duration);
        Fixture f(40, 30, 2);
        f.Run(r.duration, r.position);
        const TestFrame &src = r.toSide ? f.to : f.from;
        for (int32_t y = 1; y < 29; ++y) ASSERT_TRUE(f.RowCopies(src, y)) << y;
        EXPECT_EQ(f.Span(29), std::make_pair(-1, -1));
    }
}

TEST(Turn, VeryWideFramesMatchTheReference) {
    // Column numerators (x - xl) W beyond 2^30 take the stepped division
    // instead of multiply and shift; both must give the reference's columns.
    const ref::Entry *entry = ref::Find("turn");
    ASSERT_NE(entry, nullptr);
    for (int32_t w : {32769, 40001}) {
        for (double p : {3.0, 20.0, 70.0, 97.0}) {
            SCOPED_TRACE(testing::Message() << w << " wide at " << p);
            Fixture f(w, 6, 1);
            TestFrame expected(w, 6, 1);
            expected.CopyBytes(f.outBefore);  // out as it was before the call
            TransProgress q = MakeProgress(100, p);
            entry->reference(expected.Frame(), f.from.Frame(), f.to.Frame(), &q, nullptr);
            f.Run(100, p);
            EXPECT_TRUE(f.out.SameBytes(expected));
        }
    }
}


TEST(Turn, BroadcastFramesMatchTheReferenceThroughTheTransition) {
    // Near the ends each row's column map is a few long runs of one shift,
    // copied as blocks; in mid-transition rows are resampled column by
    // column. Odd and even sizes, padding, both halves and odd first rows.
    const ref::Entry *entry = ref::Find("turn");
    ASSERT_NE(entry, nullptr);
    struct Size {
        int32_t w, h, extra;
    };
    const Size sizes[] = {{1920, 1080, 0}, {1921, 1081, 7}, {722, 577, 3}, {1280, 720, 64}};
    const double positions[] = {0.4, 3.0, 10.0, 25.0, 30.0, 36.0, 40.0, 45.0, 49.5, 50.5, 55.0, 64.0, 75.0, 90.0, 99.6};
    for (const Size &z : sizes) {
        TestFrame from(z.w, z.h, z.extra), to(z.w, z.h, z.extra), expected(z.w, z.h, z.extra), out(z.w, z.h, z.extra);
        SplitMix rng(uint64_t(z.w) * 131 + uint64_t(z.h));
        from.FillRandom(rng);
        to.FillRandom(rng);
        for (double p : positions) {
            SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << " +" << z.extra << " at " << p);
            SplitMix same(uint64_t(p * 1000));
            SplitMix again = same;
            expected.FillRandom(same);
            out.FillRandom(again);
            TransProgress want = MakeProgress(100, p), got = want;
            entry->reference(expected.Frame(), from.Frame(), to.Frame(), &want, nullptr);
            TurnRow().proc(out.Frame(), from.Frame(), to.Frame(), &got);
            EXPECT_TRUE(out.SameBytes(expected));
            EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
        }
    }
}

}  // namespace
}  // namespace efx::test
