// An 8-bit planar picture owned by the host: 4:2:0 or full-resolution 4:4:4,
// video range, rows padded to a 32-byte pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"

namespace host {

enum class Layout { k420, k444 };

struct Picture {
    int width = 0;
    int height = 0;
    Layout layout = Layout::k420;
    int pitch[3] = {0, 0, 0};
    std::vector<uint8_t> bytes;
    uint8_t *plane[3] = {nullptr, nullptr, nullptr};

    Picture() = default;
    Picture(int w, int h, Layout l) { Allocate(w, h, l); }
    Picture(const Picture &o) { *this = o; }
    Picture &operator=(const Picture &o);

    void Allocate(int w, int h, Layout l);
    // What Allocate(w, h, l) takes, padding included.
    static uint64_t BytesFor(int w, int h, Layout l);
    int PlaneWidth(int p) const { return p == 0 || layout == Layout::k444 ? width : (width + 1) / 2; }
    int PlaneHeight(int p) const { return p == 0 || layout == Layout::k444 ? height : (height + 1) / 2; }
    bool SameShape(const Picture &o) const { return width == o.width && height == o.height && layout == o.layout; }
    void Fill(uint8_t y, uint8_t u, uint8_t v);
};

// The plug-in's view of a picture. 4:4:4 pictures share one pitch over all
// three planes, as the full-resolution transition addresses them.
TransFrame AsTransFrame(const Picture &p);

// The layout a catalogue row works on.
inline Layout LayoutForFlag(int32_t flag) { return flag == 1 ? Layout::k444 : Layout::k420; }

// The largest side erasefx renders, whatever names the size (--size, a Y4M
// header, the first input); every sink checks it before it opens.
constexpr int kMaxRenderSide = 16384;
// False with "`what` is WxH: larger than ..." past the limit.
bool CheckRenderSize(const std::string &what, int width, int height, std::string &error);

// BT.709 for HD pictures, BT.601 below 720 rows.
inline bool IsHd(int height) { return height >= 720; }

}  // namespace host
