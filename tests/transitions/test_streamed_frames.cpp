// Frames large enough that the rows are written with streaming stores (three
// pictures past a last-level cache), on each instruction-set path, against
// the literal reference: all three planes, padding included. An odd pitch
// puts every row at a different offset in its 64-byte lines, so the streamed
// lines' plain heads and tails meet the runs' edges everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/isa.h"
#include "frame/planes.h"
#include "reference/reference.h"
#include "support/catalogue.h"
#include "support/forced_isa.h"
#include "support/frames.h"
#include "support/mask_fixture.h"

namespace efx::test {
namespace {

TEST(StreamedFrames, RowsMatchTheReference) {
    constexpr int32_t kW = 3842, kH = 2162, kExtra = 17;
    ASSERT_TRUE(StreamsRows(Geometry{kW, kH, kW + kExtra, (kW + 1) / 2 + kExtra, (kW + 1) / 2 + kExtra}));
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        ForcedIsa forced(isa);
        for (const char *name : {"4Triangle", "nTriangle", "Triangle2", "Triangle3", "roll", "erase", "bar", "TrCirque",
                                  "MoveRect_1", "MoveRect_2"}) {
            const TransInfo *row = &RowNamed(name);
            const ref::Entry *entry = ref::Find(name);
            ASSERT_NE(entry, nullptr) << name;
            SplitMix rng(4242);
            TestFrame from(kW, kH, kExtra), to(kW, kH, kExtra), outRef(kW, kH, kExtra), outNew(kW, kH, kExtra);
            from.FillRandom(rng);
            to.FillRandom(rng);
            for (double f : {0.06, 0.22, 0.36, 0.5, 0.84}) {
                SCOPED_TRACE(testing::Message() << IsaName(isa) << " " << name << " at " << f);
                SplitMix fill(uint64_t(f * 1000));
                SplitMix same = fill;
                outRef.FillRandom(fill);
                outNew.FillRandom(same);
                TransProgress pRef = MakeProgress(1.0, f), pNew = pRef;
                entry->reference(outRef.Frame(), from.Frame(), to.Frame(), &pRef, nullptr);
                row->proc(outNew.Frame(), from.Frame(), to.Frame(), &pNew);
                for (int k = 0; k < 3; ++k) ASSERT_TRUE(outRef.Plane(k).Raw() == outNew.Plane(k).Raw()) << "plane " << k;
            }
        }
    }
}

// Drawn in place, into `from` or into `to`, a streamed mask frame shows what
// it shows drawn into separate planes.
TEST(StreamedFrames, MaskRowsInPlaceMatchSeparatePlanes) {
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        ForcedIsa forced(isa);
        for (const char *name : {"4Triangle", "nTriangle", "Triangle2", "Triangle3"})
            for (bool intoFrom : {true, false}) {
                SCOPED_TRACE(testing::Message() << IsaName(isa) << " " << name << (intoFrom ? " into from" : " into to"));
                MaskFixture f(3842, 2162, 17);
                f.RunShaped(name, 1, 0.3);
                TestFrame &shared = intoFrom ? f.from : f.to;
                TransProgress p = MakeProgress(1, 0.3);
                RowNamed(name).proc(shared.Frame(), f.from.Frame(), f.to.Frame(), &p);
                for (int k = 0; k < 3; ++k) ASSERT_TRUE(VisibleEqual(shared, f.out, k)) << "plane " << k;
            }
    }
}

}  // namespace
}  // namespace efx::test
