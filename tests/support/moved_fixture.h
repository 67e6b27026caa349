// The fixture for transitions that move samples (rows/, tiles/): random
// `from`, `to` and `out` of one layout, and copies of all three as they were
// before the call, to check the inputs untouched and compare `out` with what
// it held. For per-pixel mask pictures use MaskFixture (mask_fixture.h); for
// pitches below the row or of 0 use Picture (row_frames.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/frames.h"

namespace efx::test {

struct MovedFixture {
    TestFrame from, to, out, fromBefore, toBefore, outBefore;

    MovedFixture(int32_t w, int32_t h, int32_t extra, Layout layout, uint64_t seed)
        : from(w, h, extra, layout), to(w, h, extra, layout), out(w, h, extra, layout),
          fromBefore(w, h, extra, layout), toBefore(w, h, extra, layout), outBefore(w, h, extra, layout) {
        SplitMix a(seed);
        for (TestFrame *f : {&from, &to, &out}) f->FillRandom(a);
        Snap();
    }

    // The copies taken again, after a test has changed the frames.
    void Snap() {
        fromBefore.CopyBytes(from);
        toBefore.CopyBytes(to);
        outBefore.CopyBytes(out);
    }

    // `from` and `to` as they were, and nothing written outside out's planes.
    void ExpectInputsUntouched() const {
        EXPECT_TRUE(from.SameBytes(fromBefore)) << "from was written";
        EXPECT_TRUE(to.SameBytes(toBefore)) << "to was written";
        EXPECT_TRUE(out.GuardsIntact());
    }
};

}  // namespace efx::test
