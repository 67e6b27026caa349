// drop, blind and roll on frames outside the host contract: empty frames,
// pitches of zero, negative pitches, pitches below the row. Every plane holds
// exactly rows x pitch bytes; nothing outside may be touched, and the shipped
// procedures still agree with their literal references byte for byte.
#include <gtest/gtest.h>

#include "support/row_frames.h"

namespace efx::test {
namespace {

struct Case {
    Geo g;
    bool empty;      // nothing may be drawn by any of the three
    bool rollDraws;  // roll draws (its planes hold their rows)
};

const Case kCases[] = {
    {{40, 0, 45, 25, 25}, true, false},
    {{40, -3, 45, 25, 25}, true, false},
    {{0, 9, 45, 25, 25}, true, false},
    {{-7, 9, 45, 25, 25}, true, false},
    {{40, 9, 0, 25, 25}, false, false},
    {{40, 9, -45, 25, 25}, false, false},
    {{40, 9, 45, 0, 0}, false, false},
    {{40, 9, 45, -25, -25}, false, false},
    {{40, 9, 30, 25, 25}, false, false},  // luma pitch below the width
    {{40, 9, 45, 19, 19}, false, false},  // chroma pitch below (width + 1)/2
    {{40, 9, 45, 25, 19}, false, false},  // vPitch alone below it
    {{40, 9, 45, 25, -1}, false, false},
    {{41, 9, 41, 21, 21}, false, true},   // rows exactly as wide as the picture
    {{1, 1, 1, 1, 1}, false, true},
};

TEST(RowsGeometry, StayInsideTheirPlanesAndMatchTheReference) {
    for (int index : {3, 9, 11}) {
        for (const Case &c : kCases) {
            for (double f : {0.0, 0.4, 0.97, 1.0}) {
                SCOPED_TRACE(testing::Message() << GetTransInfo(index)->name << " " << c.g.width << "x" << c.g.height
                                                << " pitches " << c.g.yPitch << "/" << c.g.uPitch << "/" << c.g.vPitch
                                                << " at " << f);
                // drop and blind address the second chroma plane with uPitch.
                Geo g = c.g;
                if (index != 11) g.vPitch = g.uPitch;
                Scene s(g, uint64_t(index * 100 + int(f * 10)));
                s.Run(index, 1.0, f);
                s.RunReference(index, 1.0, f);
                EXPECT_TRUE(s.out.SameBytes(s.refOut)) << "differs from the reference";
                EXPECT_TRUE(s.AllGuardsIntact());
                EXPECT_TRUE(s.SourcesUntouched());
                Scene untouched(g, uint64_t(index * 100 + int(f * 10)));
                const bool drawsNothing = c.empty || (index == 11 && !c.rollDraws);
                if (drawsNothing) {
                    EXPECT_TRUE(s.out.SameBytes(untouched.out)) << "drew into a frame it cannot draw";
                } else {
                    EXPECT_FALSE(s.out.SameBytes(untouched.out)) << "drew nothing";
                }
            }
        }
    }
}

}  // namespace
}  // namespace efx::test
