// Quarter turns of a plane, for clips whose display matrix says the camera
// was held sideways: exact byte moves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Turns `src` (width x height samples) clockwise by `quarters` (1, 2 or 3)
// into `dst`, which is height x width for odd quarters.
inline void TurnPlane(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch, int width, int height,
                      int quarters) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const uint8_t v = src[srcPitch * r + c];
            if (quarters == 1) dst[dstPitch * c + (height - 1 - r)] = v;
            else if (quarters == 2) dst[dstPitch * (height - 1 - r) + (width - 1 - c)] = v;
            else dst[dstPitch * (width - 1 - c) + r] = v;
        }
}

}  // namespace host
