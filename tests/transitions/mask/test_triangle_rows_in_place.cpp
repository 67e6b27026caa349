// Drawn in place, into `from` or into `to`, the triangle rows in frames the
// caches hold (the rows' spans copied by wide blocks from AVX2 on) show what
// they show drawn into separate planes, on each instruction-set path; widths
// around the 32- and 64-byte blocks and an odd pitch put the spans' ends at
// every offset of a block.
#include <gtest/gtest.h>

#include "frame/isa.h"
#include "frame/planes.h"
#include "support/catalogue.h"
#include "support/forced_isa.h"
#include "support/frames.h"
#include "support/mask_fixture.h"

namespace efx::test {
namespace {

TEST(TriangleRows, InPlaceMatchesSeparatePlanesOnEveryPath) {
    struct Size {
        int32_t w, h, extra;
    } sizes[] = {{31, 17, 3}, {65, 40, 1}, {130, 61, 17}, {721, 577, 9}};
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        ForcedIsa forced(isa);
        for (const Size &s : sizes) {
            ASSERT_FALSE(StreamsRows(Geometry{s.w, s.h, s.w + s.extra, (s.w + 1) / 2 + s.extra, (s.w + 1) / 2 + s.extra}));
            for (const char *name : {"4Triangle", "nTriangle", "Triangle2", "Triangle3"})
                for (double position : {0.1, 0.3, 0.46, 0.7})
                    for (bool intoFrom : {true, false}) {
                        SCOPED_TRACE(testing::Message() << IsaName(isa) << " " << name << " " << s.w << "x" << s.h << " at "
                                                        << position << (intoFrom ? " into from" : " into to"));
                        MaskFixture f(s.w, s.h, s.extra);
                        f.RunShaped(name, 1, position);
                        TestFrame &shared = intoFrom ? f.from : f.to;
                        TransProgress p = MakeProgress(1, position);
                        RowNamed(name).proc(shared.Frame(), f.from.Frame(), f.to.Frame(), &p);
                        for (int k = 0; k < 3; ++k) ASSERT_TRUE(VisibleEqual(shared, f.out, k)) << "plane " << k;
                    }
        }
    }
}

}  // namespace
}  // namespace efx::test
