// Replays every input kept in fuzz/corpus (inputs that once crashed the fuzz
// target, and seeds covering every catalogue row) through the fuzz target's
// own entry function. Under the sanitizer build this is the same check the
// fuzzer makes; a trap or sanitizer report fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/entry.h"
#include "support/catalogue.h"

namespace efx::test {
namespace {

TEST(FuzzReplay, EveryKeptInputRunsCleanly) {
    const std::filesystem::path dir = ERASEFX_FUZZ_CORPUS;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<int> seedsOfRow(kTransitionCount, 0);
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(fuzz::Run(bytes.data(), bytes.size()), 0);
        if (!bytes.empty()) ++seedsOfRow[bytes[0] % kTransitionCount];  // byte 0 picks the row
    }
    for (int row = 0; row < kTransitionCount; ++row)
        EXPECT_GE(seedsOfRow[row], 3) << "fuzz/corpus holds fewer than three inputs for " << kTransitions[row].name;
}

}  // namespace
}  // namespace efx::test
