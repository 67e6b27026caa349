/*
 * Holds a picture's three planes in one buffer and lends them to the plug-in as raw pointers.
 * Allocate lays the planes out one after another, and the copy, fill and plug-in view rely on that
 * layout. BytesFor repeats its arithmetic without allocating, so the two must change together.
 */
#include "host/picture.h"

#include <cstring>

namespace host {

namespace {
// Rounds up to a multiple of 32: 33 becomes 64, and 32 stays 32.
int Align32(int n) { return (n + 31) & ~31; }
}  // namespace

// Odd sizes round chroma up: 101x51 in 4:2:0 has a 128-byte luma pitch and 64-byte chroma pitches
// over 26 rows, 9856 bytes in all. Earlier plane pointers become invalid.
void Picture::Allocate(int w, int h, Layout l) {
    width = w;
    height = h;
    layout = l;
    pitch[0] = Align32(w);
    pitch[1] = pitch[2] = l == Layout::k444 ? pitch[0] : Align32((w + 1) / 2);
    size_t offset[3], total = 0;
    for (int p = 0; p < 3; ++p) {
        offset[p] = total;
        total += size_t(pitch[p]) * size_t(PlaneHeight(p));
    }
    bytes.assign(total, 0);
    for (int p = 0; p < 3; ++p) plane[p] = bytes.data() + offset[p];
}

uint64_t Picture::BytesFor(int w, int h, Layout l) {
    const uint64_t luma = uint64_t(Align32(w)) * uint64_t(h);
    if (l == Layout::k444) return 3 * luma;
    return luma + 2 * uint64_t(Align32((w + 1) / 2)) * uint64_t((h + 1) / 2);
}

// The planes point into the picture's own buffer, so a memberwise copy would leave them aimed at
// the source's; Allocate sets them afresh.
Picture &Picture::operator=(const Picture &o) {
    if (this == &o) return *this;
    Allocate(o.width, o.height, o.layout);
    std::memcpy(bytes.data(), o.bytes.data(), bytes.size());
    return *this;
}

void Picture::Fill(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t value[3] = {y, u, v};
    for (int p = 0; p < 3; ++p) std::memset(plane[p], value[p], size_t(pitch[p]) * size_t(PlaneHeight(p)));
}

bool CheckRenderSize(const std::string &what, int width, int height, std::string &error) {
    // Both limits are inclusive: a side of 16384 passes, 16385 or 0 does not.
    if (width >= 1 && height >= 1 && width <= kMaxRenderSide && height <= kMaxRenderSide) return true;
    error = what + " is " + std::to_string(width) + "x" + std::to_string(height) +
            ": larger than erasefx renders (" + std::to_string(kMaxRenderSide) +
            " pixels a side); give a smaller --size";
    return false;
}

// The view borrows the planes and is good only until the picture is reallocated or destroyed.
TransFrame AsTransFrame(const Picture &p) {
    TransFrame f;
    std::memset(&f, 0, sizeof f);
    f.yPlane = p.plane[0];
    f.uPlane = p.plane[1];
    f.vPlane = p.plane[2];
    f.width = p.width;
    f.height = p.height;
    f.yPitch = p.pitch[0];
    f.uPitch = p.pitch[1];
    f.vPitch = p.pitch[2];
    return f;
}

}  // namespace host
