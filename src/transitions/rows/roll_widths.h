// Width classes of the roll band, shared by roll and roll_right_top.
#pragma once

#include <cstdint>

namespace efx {

// Columns of the roll band for a frame `width` luma samples wide.
constexpr int32_t RollBandWidth(int32_t width) {
    if (width < 300) return 32;
    if (width < 400) return 48;
    if (width < 600) return 56;
    if (width < 800) return 64;
    return 78;
}

}  // namespace efx
