// The fixture of the mask family, and its checks: every visible sample, then
// padding, guard bands and the two inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "support/catalogue.h"
#include "support/frames.h"
#include "support/mask_picture.h"

namespace efx::test {

// The fixture for mask transitions (each pixel from `from` or `to` at the
// same place): `from` and `to` distinct in every visible sample, so each
// output sample names its picture (MakeDistinct), `out` random. Every Run
// snapshots `from` and `to` first, so a test may mark them (MarkPadding)
// before it runs.
struct MaskFixture {
    TestFrame from, to, out;
    std::vector<uint8_t> fromBytes[3], toBytes[3];

    MaskFixture(int32_t w, int32_t h, int32_t extra)
        : MaskFixture(w, h, extra, uint64_t(w) * 7777 + uint64_t(h) * 3 + uint64_t(extra)) {}
    MaskFixture(int32_t w, int32_t h, int32_t extra, uint64_t seed)
        : from(w, h, extra), to(w, h, extra), out(w, h, extra) {
        SplitMix rng(seed);
        MakeDistinct(from, to, rng);
        out.FillRandom(rng);
        Snap();
    }

    // Renders with the named row, which must not write the record.
    void Run(const char *name, double duration, double position) {
        const TransProgress p = RunShaped(name, duration, position), before = MakeProgress(duration, position);
        EXPECT_EQ(0, std::memcmp(&p, &before, sizeof p)) << name << " wrote the progress record";
    }

    // Renders with the named row and returns the record as the row left it;
    // the host data and the duration must stay, `from` and `to` too.
    TransProgress RunShaped(const char *name, double duration, double position) {
        Snap();
        TransProgress p = MakeProgress(duration, position);
        const TransProgress before = p;
        RowNamed(name).proc(out.Frame(), from.Frame(), to.Frame(), &p);
        EXPECT_EQ(0, std::memcmp(&p, &before, offsetof(TransProgress, position)))
            << name << " wrote host data or duration";
        EXPECT_TRUE(InputsUntouched()) << name << " wrote from or to";
        EXPECT_TRUE(out.GuardsIntact()) << name << " wrote past out's planes";
        return p;
    }

    // The bytes of `from` and `to` taken again.
    void Snap() {
        for (int k = 0; k < 3; ++k) {
            fromBytes[k] = from.Plane(k).Raw();
            toBytes[k] = to.Plane(k).Raw();
        }
    }
    bool InputsUntouched() const {
        for (int k = 0; k < 3; ++k)
            if (from.Plane(k).Raw() != fromBytes[k] || to.Plane(k).Raw() != toBytes[k]) return false;
        return true;
    }

    // Nothing but the visible samples of `out` changed.
    void ExpectUntouched() const {
        EXPECT_TRUE(out.PaddingIntact()) << "padding of out written";
        EXPECT_TRUE(out.GuardsIntact()) << "guard band of out written";
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(from.Plane(k).Raw() == fromBytes[k]) << "from written, plane " << k;
            EXPECT_TRUE(to.Plane(k).Raw() == toBytes[k]) << "to written, plane " << k;
        }
    }

    // Every luma sample (i, j) is the sample of `to` at the same byte when
    // showsTo(i, j), else that of `from`; chroma (r, c) follows luma (2r, 2c).
    template <typename ShowsTo>
    void ExpectMask(ShowsTo showsTo) const {
        for (int32_t i = 0; i < out.Height(); ++i)
            for (int32_t j = 0; j < out.Width(); ++j)
                ASSERT_EQ(out.Y().At(i, j), (showsTo(i, j) ? to : from).Y().At(i, j)) << "luma " << i << "," << j;
        for (int k = 1; k < 3; ++k)
            for (int32_t r = 0; r < out.Plane(k).Shape().rows; ++r)
                for (int32_t c = 0; c < out.Plane(k).Shape().cols; ++c)
                    ASSERT_EQ(out.Plane(k).At(r, c), (showsTo(2 * r, 2 * c) ? to : from).Plane(k).At(r, c))
                        << "plane " << k << " " << r << "," << c;
        ExpectUntouched();
    }

    // Whether luma (i, j) of `out` shows `to` (the inputs differ everywhere);
    // fails when it shows neither picture at that byte.
    bool ShowsTo(int32_t i, int32_t j) const {
        const uint8_t v = out.Y().At(i, j);
        EXPECT_TRUE(v == to.Y().At(i, j) || v == from.Y().At(i, j)) << "luma " << i << "," << j << " from neither";
        return v == to.Y().At(i, j);
    }

    // The luma sites showing `to`, as (row, column) pairs in row order.
    std::vector<std::pair<int32_t, int32_t>> ToSites() const {
        std::vector<std::pair<int32_t, int32_t>> sites;
        for (int32_t i = 0; i < out.Height(); ++i)
            for (int32_t j = 0; j < out.Width(); ++j)
                if (ShowsTo(i, j)) sites.emplace_back(i, j);
        return sites;
    }
};

}  // namespace efx::test
