// The public header's own facts: its version agrees with the build's project
// version, and the catalogue's flags are the named chroma constants.
#include <gtest/gtest.h>

#include <string>

#include "erasefx/erasefx.h"
#include "support/catalogue.h"

namespace efx::test {
namespace {

TEST(Header, VersionIsTheProjectVersion) {
    const std::string header = std::to_string(ERASEFX_VERSION_MAJOR) + "." + std::to_string(ERASEFX_VERSION_MINOR) +
                               "." + std::to_string(ERASEFX_VERSION_PATCH);
    EXPECT_EQ(header, ERASEFX_PROJECT_VERSION) << "erasefx.h and CMakeLists.txt project(VERSION) differ";
}

TEST(Header, FlagsAreTheNamedConstants) {
    static_assert(ERASEFX_FLAG_420 == 0 && ERASEFX_FLAG_444 == 1, "the flag values are part of the ABI");
    for (const TransitionFacts &t : kTransitions) {
        const TransInfo *row = GetTransInfo(t.row);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->flag == ERASEFX_FLAG_420 || row->flag == ERASEFX_FLAG_444) << row->name << " " << row->flag;
    }
}

}  // namespace
}  // namespace efx::test
