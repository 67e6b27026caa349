// Frames for checking a mask transition: `from` and `to` random and different
// in every visible sample (so each output sample names its picture), `out`
// random. Checks compare every visible sample, then padding, guard bands and
// the two inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/catalogue.h"
#include "support/frames.h"

namespace efx::test {

struct MaskFixture {
    TestFrame from, to, out;
    std::vector<uint8_t> fromBytes[3], toBytes[3];

    MaskFixture(int32_t w, int32_t h, int32_t extra) : from(w, h, extra), to(w, h, extra), out(w, h, extra) {
        SplitMix rng(uint64_t(w) * 7777 + uint64_t(h) * 3 + uint64_t(extra));
        from.FillRandom(rng);
        to.FillRandom(rng);
        out.FillRandom(rng);
        for (int k = 0; k < 3; ++k) {
            GuardedPlane &a = to.Plane(k);
            for (int32_t r = 0; r < a.Shape().rows; ++r)
                for (int32_t c = 0; c < a.Shape().cols; ++c)
                    if (a.At(r, c) == from.Plane(k).At(r, c)) a.At(r, c) ^= 0x80;
            fromBytes[k] = from.Plane(k).Raw();
            toBytes[k] = to.Plane(k).Raw();
        }
    }

    // Renders with the named row; these transitions never write the record.
    void Run(const char *name, double duration, double position) {
        TransProgress p = MakeProgress(duration, position);
        const TransProgress before = p;
        RowNamed(name).proc(out.Frame(), from.Frame(), to.Frame(), &p);
        EXPECT_EQ(0, std::memcmp(&p, &before, sizeof p)) << name << " wrote the progress record";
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
