// The three entry points and the catalogue as a host reads them.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "erasefx/erasefx.h"

namespace {

TEST(EntryPoints, TypeAndCount) {
    EXPECT_STREQ(GetTransType(), "erase type");
    // Compares the pointers, not the text, so repeated calls must hand back the same string.
    EXPECT_EQ(GetTransType(), GetTransType());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GetTransCount(), 16);
}

TEST(EntryPoints, OutOfRangeIndexIsNull) {
    // 16 is the first index past the last row; the negative ones must give null too, rather than
    // reach before row 0.
    for (int32_t index : {16, 17, -1, -16, INT32_MIN, INT32_MAX}) EXPECT_EQ(GetTransInfo(index), nullptr) << index;
}

TEST(Catalogue, RowsInOrder) {
    static const char *const names[16] = {"erase", "erase_slide", "bar", "drop", "4Triangle", "nTriangle",
                                          "Triangle2", "Triangle3", "TrCirque", "blind", "turn", "roll",
                                          "roll_right_top", "wind", "MoveRect_1", "MoveRect_2"};
    const TransInfo *first = GetTransInfo(0);
    ASSERT_NE(first, nullptr);
    for (int32_t i = 0; i < 16; ++i) {
        const TransInfo *row = GetTransInfo(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, GetTransInfo(i)) << "same pointer on every call";
        // The rows must lie in one contiguous array: with rows of 88 bytes, row 2 starts 176 bytes
        // after row 0.
        EXPECT_EQ(reinterpret_cast<const char *>(row) - reinterpret_cast<const char *>(first),
                  static_cast<ptrdiff_t>(i * sizeof(TransInfo)));
        EXPECT_STREQ(row->name, names[i]);
        // The rest of the name field must be zero as well, so for "bar" the check runs from byte 3
        // to the end of the field.
        for (size_t k = std::strlen(row->name); k < sizeof row->name; ++k) EXPECT_EQ(row->name[k], '\0');
        EXPECT_EQ(row->flag, i == 12 ? 1 : 0) << row->name;
        EXPECT_EQ(row->reserved, 0);
        EXPECT_NE(row->proc, nullptr);
    }
}

TEST(Records, LayoutOfThisBuild) {
    EXPECT_EQ(offsetof(TransProgress, duration), 64u);
    EXPECT_EQ(offsetof(TransProgress, position), 72u);
    // These sizes and offsets depend on the pointer width, so a 32-bit build checks only the two
    // progress offsets above.
    if (sizeof(void *) == 8) {
        EXPECT_EQ(sizeof(TransInfo), 88u);
        EXPECT_EQ(offsetof(TransInfo, proc), 72u);
        EXPECT_EQ(offsetof(TransFrame, yPlane), 8u);
        EXPECT_EQ(offsetof(TransFrame, width), 36u);
        EXPECT_EQ(sizeof(TransFrame), 56u);
    }
}

}  // namespace
