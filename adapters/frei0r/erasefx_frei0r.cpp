// One catalogue row as a frei0r mixer2 plug-in. This file is built once per
// row with ERASEFX_ROW set to the row index; the transition is reached only
// through the row that GetTransInfo returns.
//
// A frame arrives as RGBA (bytes R, G, B, A in memory), is converted to the
// video-range planes the row works on (4:2:0, or three full-size planes for
// the flag-1 row), rendered, and converted back with opaque alpha.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include "erasefx/erasefx.h"

#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop

#ifndef ERASEFX_ROW
#error "ERASEFX_ROW must name the catalogue row this plug-in wraps"
#endif

namespace {

constexpr int32_t kStripRows = 16;

const TransInfo &Row() { return *GetTransInfo(ERASEFX_ROW); }

// The three pictures of one call and the RGBA scratch the flag-1 row needs,
// in one allocation made when the instance is built.
struct Instance {
    int32_t width = 0;
    int32_t height = 0;
    bool fullChroma = false;  // the flag-1 row: three full-size planes
    double position = 0.0;    // the one parameter, 0 ... 1
    TransFrame from{}, to{}, out{};
    uint8_t *swizzle = nullptr;  // width x kStripRows x 4 bytes, flag-1 row only
    std::unique_ptr<uint8_t[]> storage;
};

// Planes are packed with pitch = width: the tile grid bounds its reads and
// writes by width x height as one linear index, so a wider pitch would leave
// its bottom rows to the background.
uint8_t *Lay(TransFrame &f, uint8_t *p, int32_t w, int32_t h, bool fullChroma) {
    const int32_t cw = fullChroma ? w : (w + 1) / 2;
    const int32_t ch = fullChroma ? h : (h + 1) / 2;
    f.width = w;
    f.height = h;
    f.yPitch = w;
    f.uPitch = cw;
    f.vPitch = cw;
    f.yPlane = p;
    p += static_cast<size_t>(w) * static_cast<size_t>(h);
    f.uPlane = p;
    p += static_cast<size_t>(cw) * static_cast<size_t>(ch);
    f.vPlane = p;
    p += static_cast<size_t>(cw) * static_cast<size_t>(ch);
    return p;
}

size_t PictureBytes(int32_t w, int32_t h, bool fullChroma) {
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t chroma = fullChroma ? luma : static_cast<size_t>((w + 1) / 2) * static_cast<size_t>((h + 1) / 2);
    return luma + 2 * chroma;
}

// RGBA -> video-range planes (BT.601). libyuv's "ABGR" is R, G, B, A in memory.
void ToPlanes(Instance &in, const uint32_t *rgba, const TransFrame &f) {
    const auto *src = reinterpret_cast<const uint8_t *>(rgba);
    const int stride = in.width * 4;
    if (in.fullChroma) {
        // No direct RGBA -> 4:4:4 conversion: reorder to B, G, R, A first, a
        // strip of rows at a time so that the reordered rows stay in cache.
        for (int32_t y = 0; y < in.height; y += kStripRows) {
            const int32_t rows = std::min(kStripRows, in.height - y);
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(in.width);
            libyuv::ABGRToARGB(src + at * 4, stride, in.swizzle, stride, in.width, rows);
            libyuv::ARGBToI444(in.swizzle, stride, f.yPlane + at, f.yPitch, f.uPlane + at, f.uPitch,
                               f.vPlane + at, f.vPitch, in.width, rows);
        }
    } else {
        libyuv::ABGRToI420(src, stride, f.yPlane, f.yPitch, f.uPlane, f.uPitch, f.vPlane, f.vPitch, in.width,
                           in.height);
    }
}

// Video-range planes -> RGBA with alpha 255.
void ToRgba(const Instance &in, const TransFrame &f, uint32_t *rgba) {
    auto *dst = reinterpret_cast<uint8_t *>(rgba);
    const int stride = in.width * 4;
    if (in.fullChroma)
        libyuv::I444ToABGR(f.yPlane, f.yPitch, f.uPlane, f.uPitch, f.vPlane, f.vPitch, dst, stride, in.width,
                           in.height);
    else
        libyuv::I420ToABGR(f.yPlane, f.yPitch, f.uPlane, f.uPitch, f.vPlane, f.vPitch, dst, stride, in.width,
                           in.height);
}

const std::string &Explanation() {
    static const std::string text = std::string("The \"") + Row().name +
                                    "\" transition; position 0 shows the first input, 1 the second.";
    return text;
}

}  // namespace

extern "C" {

int f0r_init(void) { return GetTransInfo(ERASEFX_ROW) != nullptr ? 1 : 0; }

void f0r_deinit(void) {}

void f0r_get_plugin_info(f0r_plugin_info_t *info) {
    info->name = Row().name;
    info->author = "erasefx";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = ERASEFX_VERSION_MAJOR;
    info->minor_version = ERASEFX_VERSION_MINOR;
    info->num_params = 1;
    info->explanation = Explanation().c_str();
}

void f0r_get_param_info(f0r_param_info_t *info, int param_index) {
    if (param_index != 0) return;
    info->name = "position";
    info->type = F0R_PARAM_DOUBLE;
    info->explanation = "Progress of the transition, 0 ... 1";
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    // Row strides of width x 4 bytes must fit libyuv's int.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) return nullptr;
    auto in = std::unique_ptr<Instance>(new (std::nothrow) Instance);
    if (!in) return nullptr;
    in->width = static_cast<int32_t>(width);
    in->height = static_cast<int32_t>(height);
    in->fullChroma = Row().flag == 1;
    const size_t picture = PictureBytes(in->width, in->height, in->fullChroma);
    const size_t swizzle = in->fullChroma ? static_cast<size_t>(width) * kStripRows * 4 : 0;
    in->storage.reset(new (std::nothrow) uint8_t[3 * picture + swizzle]);
    if (!in->storage) return nullptr;
    uint8_t *p = in->storage.get();
    p = Lay(in->from, p, in->width, in->height, in->fullChroma);
    p = Lay(in->to, p, in->width, in->height, in->fullChroma);
    p = Lay(in->out, p, in->width, in->height, in->fullChroma);
    if (in->fullChroma) in->swizzle = p;
    return in.release();
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance *>(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (param_index == 0) static_cast<Instance *>(instance)->position = *static_cast<const double *>(param);
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (param_index == 0) *static_cast<double *>(param) = static_cast<const Instance *>(instance)->position;
}

void f0r_update2(f0r_instance_t instance, double, const uint32_t *inframe1, const uint32_t *inframe2,
                 const uint32_t *, uint32_t *outframe) {
    Instance &in = *static_cast<Instance *>(instance);
    ToPlanes(in, inframe1, in.from);
    ToPlanes(in, inframe2, in.to);
    // A fresh record on every call: six rows store a shaped position back.
    TransProgress progress{};
    progress.duration = 1.0;
    progress.position = in.position;
    Row().proc(&in.out, &in.from, &in.to, &progress);
    ToRgba(in, in.out, outframe);
}

// Hosts call f0r_update2 for mixers; a single input mixes with itself.
void f0r_update(f0r_instance_t instance, double time, const uint32_t *inframe, uint32_t *outframe) {
    f0r_update2(instance, time, inframe, inframe, nullptr, outframe);
}

}  // extern "C"
