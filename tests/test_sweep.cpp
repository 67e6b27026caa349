// Every catalogue row over the robustness sweep: geometries from empty to
// 1920 wide or high, pitches with odd padding, and progress values inside and
// far outside the host contract (see support/sweep.h for what is checked).
#include <gtest/gtest.h>

#include <cctype>

#include "support/sweep.h"

namespace efx::test {
namespace {

class Sweep : public testing::TestWithParam<int> {};

TEST_P(Sweep, StaysInsideItsPlanesAndDrawsThePolicyPictures) {
    const TransInfo *row = GetTransInfo(GetParam());
    ASSERT_NE(row, nullptr);
    sweep::Report report;
    sweep::SweepCatalogueRow(*row, &sweep::CallDirect, nullptr, report);
    for (const std::string &m : report.messages) ADD_FAILURE() << m;
    EXPECT_EQ(report.failures, 0) << report.failures << " failing checks in " << report.calls << " calls";
    EXPECT_GT(report.calls, 10000);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Sweep, testing::Range(0, 16), [](const auto &info) {
    std::string n = GetTransInfo(info.param)->name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace efx::test
