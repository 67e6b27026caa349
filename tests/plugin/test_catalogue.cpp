// The three entry points and the catalogue as a host reads them.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "erasefx/erasefx.h"
#include "support/catalogue.h"

namespace efx::test {
namespace {

// Reads the catalogue through its C entry points: the type string, the row count, and rows fetched
// by index. The returned pointers are part of what is checked, since the type string and each row
// must stay at one address from call to call. The remaining tests hold the published order and the
// byte layout of the records, which a separately built host relies on.
TEST(EntryPoints, TypeAndCount) {
    EXPECT_STREQ(GetTransType(), "erase type");
    // Compares the two pointers, not the text.
    EXPECT_EQ(GetTransType(), GetTransType());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GetTransCount(), kTransitionCount);
}

TEST(EntryPoints, OutOfRangeIndexIsNull) {
    // The first bad index is the count itself; the negative ones catch a check of the upper bound
    // alone.
    for (int32_t index : {kTransitionCount, kTransitionCount + 1, -1, -kTransitionCount, INT32_MIN, INT32_MAX})
        EXPECT_EQ(GetTransInfo(index), nullptr) << index;
}

// Hosts address rows by index: a published row keeps its index, name and flag
// for ever, so the list may only grow at its end.
TEST(Catalogue, PublishedRowsKeepTheirPlace) {
    struct Published {
        const char *name;
        int32_t flag;
    } const published[] = {{"erase", 0},     {"erase_slide", 0},    {"bar", 0},        {"drop", 0},
                           {"4Triangle", 0}, {"nTriangle", 0},      {"Triangle2", 0},  {"Triangle3", 0},
                           {"TrCirque", 0},  {"blind", 0},          {"turn", 0},       {"roll", 0},
                           {"roll_right_top", 1}, {"wind", 0},      {"MoveRect_1", 0}, {"MoveRect_2", 0}};
    // At least this many, not exactly, so rows added at the end pass. A shorter list stops here.
    ASSERT_GE(GetTransCount(), int32_t(std::size(published)));
    for (size_t i = 0; i < std::size(published); ++i) {
        const TransInfo *row = GetTransInfo(int32_t(i));
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, published[i].name);
        EXPECT_EQ(row->flag, published[i].flag) << row->name;
    }
}

TEST(Catalogue, RowsInOrder) {
    const TransInfo *first = GetTransInfo(0);
    ASSERT_NE(first, nullptr);
    for (int32_t i = 0; i < GetTransCount(); ++i) {
        const TransInfo *row = GetTransInfo(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, GetTransInfo(i)) << "same pointer on every call";
        // Rows lie one sizeof(TransInfo) apart, so they form one array.
        EXPECT_EQ(reinterpret_cast<const char *>(row) - reinterpret_cast<const char *>(first),
                  static_cast<ptrdiff_t>(i * sizeof(TransInfo)));
        // The name field is zero to its end, with no stray bytes after the text.
        for (size_t k = std::strlen(row->name); k < sizeof row->name; ++k) EXPECT_EQ(row->name[k], '\0');
        EXPECT_EQ(row->reserved, 0);
        EXPECT_NE(row->proc, nullptr);
    }
}

TEST(Records, LayoutOfThisBuild) {
    // These two offsets are checked at both pointer sizes. The ones below belong to records that
    // hold pointers, so their numbers apply only where a pointer is 8 bytes.
    EXPECT_EQ(offsetof(TransProgress, duration), 64u);
    EXPECT_EQ(offsetof(TransProgress, position), 72u);
    if (sizeof(void *) == 8) {
        EXPECT_EQ(sizeof(TransInfo), 88u);
        EXPECT_EQ(offsetof(TransInfo, proc), 72u);
        EXPECT_EQ(offsetof(TransFrame, yPlane), 8u);
        EXPECT_EQ(offsetof(TransFrame, width), 36u);
        EXPECT_EQ(sizeof(TransFrame), 56u);
    }
}

}  // namespace
}  // namespace efx::test
