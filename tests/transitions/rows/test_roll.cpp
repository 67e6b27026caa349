// roll: the strips and the band, its shading offsets and luma limits, the band
// width classes, the chroma of the band, the last chroma column and the
// column past it, and the second chroma plane with its own vPitch.
#include <gtest/gtest.h>

#include <vector>

#include "support/row_frames.h"

namespace efx::test {
namespace {

constexpr int kRoll = 11;

// Luma of `from` between 116 and 135, different in neighbouring columns, so
// that the band neither clamps nor hides a wrong mirror column.
void MildLuma(Picture &p) {
    GuardedPlane &y = p.Y();
    for (int32_t r = 0; r < y.Shape().rows; ++r)
        for (int32_t c = 0; c < y.Shape().cols; ++c) y.At(r, c) = uint8_t(116 + (c * 7 + r * 3) % 20);
}

Geo RollFrame(int32_t w, int32_t h) {
    const int32_t cPitch = (w + 1) / 2 + 5;
    return {w, h, w + 9, cPitch, cPitch};
}

// With duration W the boundary e equals the position.
TEST(Roll, BandMirrorsAndShades) {
    struct Case {
        int32_t w, e, width;                   // band columns e ... e + width - 1
        std::vector<std::pair<int32_t, int32_t>> offsets;  // (column, luma offset)
    } cases[] = {
        // Bw = 64: the band is as wide as e, mirroring columns 30 down to 1.
        {720, 30, 30, {{30, -100}, {31, -86}, {37, -6}, {38, 6}, {45, 100}, {46, 86}, {59, -86}}},
        {720, 100, 64, {{100, -100}, {101, -93}, {116, 0}, {132, 100}, {163, -93}}},
        // Cut at the right edge: columns 700 ... 719 only.
        {720, 700, 20, {{700, -100}, {701, -93}, {716, 0}, {719, 18}}},
        // An odd band width peaks at +93 on its two middle columns.
        {64, 31, 31, {{31, -100}, {46, 93}, {47, 93}, {61, -87}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "W " << c.w << " e " << c.e);
        Scene s(RollFrame(c.w, 5), uint64_t(c.w + c.e));
        MildLuma(s.from);
        MildLuma(s.fromCopy);
        const TransProgress before = MakeProgress(c.w, c.e);
        const TransProgress after = s.Run(kRoll, c.w, c.e);
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << "roll never writes the progress record";
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                const uint8_t v = s.out.Y().At(y, x);
                if (x < c.e) {
                    ASSERT_EQ(v, s.to.Y().At(y, x)) << y << "," << x;
                } else if (x >= c.e + c.width) {
                    ASSERT_EQ(v, s.from.Y().At(y, x)) << y << "," << x;
                } else {
                    // Mild luma never clamps: the offset shows as a difference.
                    const int32_t d = int32_t(v) - s.from.Y().At(y, 2 * c.e - x);
                    ASSERT_GE(d, -100);
                    ASSERT_LE(d, 100);
                }
            }
            for (auto [x, h] : c.offsets)
                EXPECT_EQ(int32_t(s.out.Y().At(y, x)) - s.from.Y().At(y, 2 * c.e - x), h) << "row " << y << " column " << x;
        }
        EXPECT_TRUE(s.out.PaddingIntact());
        EXPECT_TRUE(s.SourcesUntouched());
        EXPECT_TRUE(s.AllGuardsIntact());
    }
}

// The shaded luma is held to 16 ... 235.
TEST(Roll, LumaLimits) {
    struct Case {
        uint8_t luma;
        int32_t column, expect;
    } cases[] = {{30, 100, 16}, {200, 132, 235}, {120, 100, 20}, {135, 132, 235}, {16, 116, 16}, {255, 163, 162}};
    for (const Case &c : cases) {
        Scene s(RollFrame(720, 2), 9);
        s.from.Y().FillConstant(c.luma);
        s.Run(kRoll, 720, 100);
        EXPECT_EQ(s.out.Y().At(0, c.column), c.expect) << int(c.luma) << " at column " << c.column;
        EXPECT_EQ(s.out.Y().At(1, c.column), c.expect) << int(c.luma) << " at column " << c.column;
    }
}

// Band widths by frame width, measured on a uniform `from` well past the
// band's growth (e = W/2).
TEST(Roll, BandWidthClasses) {
    const std::pair<int32_t, int32_t> classes[] = {{299, 32}, {300, 48}, {399, 48}, {400, 56}, {599, 56},
                                                   {600, 64}, {799, 64}, {800, 78}, {1920, 78}};
    for (auto [w, bw] : classes) {
        Scene s(RollFrame(w, 2), uint64_t(w));
        s.from.Y().FillConstant(120);
        s.Run(kRoll, 2.0, 1.0);
        const int32_t e = (w + 1) / 2;
        int32_t last = -1;
        for (int32_t x = 0; x < w; ++x)
            if (s.out.Y().At(0, x) != 120) last = x;
        EXPECT_EQ(last - e + 1, bw) << "W " << w;
        EXPECT_EQ(s.out.Y().At(0, e), 20) << "W " << w;  // the band's left edge, -100
    }
}

// Chroma columns on even rows: `to` left of the boundary, the band's columns
// mirrored from `from` column e - c, `from` beyond. Includes the two columns
// the band and the strips leave open at the right edge.
TEST(Roll, ChromaColumns) {
    enum Kind { To, From, Mirror };
    struct Span {
        int32_t c0, c1;
        Kind kind;
        int32_t base;  // Mirror: `from` column base - c
    };
    struct Case {
        int32_t w, e;
        std::vector<Span> spans;
    } cases[] = {
        {720, 30, {{0, 14, To, 0}, {15, 29, Mirror, 30}, {30, 359, From, 0}}},
        {720, 31, {{0, 14, To, 0}, {15, 30, Mirror, 31}, {31, 359, From, 0}}},
        {720, 100, {{0, 49, To, 0}, {50, 81, Mirror, 100}, {82, 359, From, 0}}},
        {720, 700, {{0, 349, To, 0}, {350, 359, Mirror, 700}}},
        // Even W, e = W - 1: the band's one column would read chroma column
        // W/2, past the row; it reads the last column instead.
        {64, 63, {{0, 30, To, 0}, {31, 31, From, 0}}},
        {720, 719, {{0, 358, To, 0}, {359, 359, From, 0}}},
        // Odd W, odd e: the last chroma column, beyond the band, shows `from`.
        {199, 99, {{0, 48, To, 0}, {49, 65, Mirror, 99}, {66, 99, From, 0}}},
        {65, 1, {{0, 0, Mirror, 1}, {1, 32, From, 0}}},
        {65, 63, {{0, 30, To, 0}, {31, 32, Mirror, 63}}},
        {65, 65, {{0, 32, To, 0}}},
        {65, 0, {{0, 32, From, 0}}},
    };
    for (const Case &c : cases) {
        for (int32_t extra : {5, 0}) {
            SCOPED_TRACE(testing::Message() << "W " << c.w << " e " << c.e << " chroma padding " << extra);
            const int32_t cPitch = (c.w + 1) / 2 + extra;
            Scene s({c.w, 5, c.w + extra, cPitch, cPitch}, uint64_t(c.w * 3 + c.e));
            s.Run(kRoll, c.w, c.e);
            for (int k = 1; k < 3; ++k)
                for (int32_t r = 0; r < 3; ++r)
                    for (const Span &sp : c.spans)
                        for (int32_t col = sp.c0; col <= sp.c1; ++col) {
                            const uint8_t want = sp.kind == To     ? s.to.Plane(k).At(r, col)
                                                 : sp.kind == From ? s.from.Plane(k).At(r, col)
                                                                   : s.from.Plane(k).At(r, sp.base - col);
                            ASSERT_EQ(s.out.Plane(k).At(r, col), want) << "plane " << k << " row " << r << " col " << col;
                        }
            EXPECT_TRUE(s.out.PaddingIntact());
            EXPECT_TRUE(s.AllGuardsIntact());
        }
    }
}

// Position 0 is `from`, the end `to`, whatever lies past them the nearer end.
TEST(Roll, Ends) {
    for (auto [w, h] : {std::pair{720, 6}, std::pair{65, 7}, std::pair{1, 1}, std::pair{2, 3}}) {
        for (double position : {0.0, -1.0, 10.0, 40.0}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << position);
            Scene s(RollFrame(w, h), uint64_t(w * h));
            s.Run(kRoll, 10.0, position);
            const Picture &want = position >= 10.0 ? s.to : s.from;
            for (int k = 0; k < 3; ++k)
                for (int32_t r = 0; r < s.out.Plane(k).Shape().rows; ++r)
                    for (int32_t c = 0; c < s.out.Plane(k).Shape().cols; ++c)
                        ASSERT_EQ(s.out.Plane(k).At(r, c), want.Plane(k).At(r, c)) << k << " " << r << "," << c;
            EXPECT_TRUE(s.out.PaddingIntact());
        }
    }
}

// A second chroma plane with its own pitch: the right strip's copy addresses
// it with vPitch, the left strip and the band with uPitch; with uPitch above
// vPitch those rows run past its rows x vPitch bytes and are cut there.
TEST(Roll, SecondChromaPlaneWithItsOwnPitch) {
    const Geo geos[] = {{40, 9, 45, 25, 37}, {40, 9, 45, 40, 20}, {40, 9, 45, 60, 21}, {41, 10, 41, 21, 21 + 64}};
    for (const Geo &g : geos) {
        SCOPED_TRACE(testing::Message() << "uPitch " << g.uPitch << " vPitch " << g.vPitch);
        const int32_t cw = (g.width + 1) / 2, crows = (g.height + 1) / 2;
        const int64_t vEnd = int64_t(crows) * g.vPitch;
        {
            // Position 0: the right strip alone, rows at vPitch.
            Scene s(g, 1);
            s.Run(kRoll, 1.0, 0.0);
            for (int32_t r = 0; r < crows; ++r)
                for (int32_t c = 0; c < cw; ++c) ASSERT_EQ(s.out.V().At(r, c), s.from.V().At(r, c)) << r << "," << c;
            EXPECT_TRUE(s.out.V().PaddingIntact());
        }
        {
            // The end: the left strip alone, rows at uPitch, cut at the plane's end.
            Scene s(g, 2);
            s.Run(kRoll, 1.0, 1.0);
            const uint8_t *o = s.out.V().Data(), *t = s.to.V().Data(), *before = s.refOut.V().Data();
            std::vector<bool> written(size_t(vEnd), false);
            for (int32_t r = 0; r < crows; ++r)
                for (int32_t c = 0; c < cw; ++c)
                    if (int64_t(r) * g.uPitch + c < vEnd) written[size_t(int64_t(r) * g.uPitch + c)] = true;
            for (int64_t i = 0; i < vEnd; ++i) ASSERT_EQ(o[i], written[size_t(i)] ? t[i] : before[i]) << "byte " << i;
        }
        for (double f : {0.02, 0.3, 0.5, 0.77, 0.97, 0.99}) {
            Scene s(g, uint64_t(f * 1000));
            s.Run(kRoll, 1.0, f);
            s.RunReference(kRoll, 1.0, f);
            EXPECT_TRUE(s.out.SameBytes(s.refOut)) << "at " << f;
            EXPECT_TRUE(s.AllGuardsIntact()) << "at " << f;
            EXPECT_TRUE(s.SourcesUntouched()) << "at " << f;
        }
    }
}

}  // namespace
}  // namespace efx::test
