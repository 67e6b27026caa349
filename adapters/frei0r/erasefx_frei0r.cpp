// One catalogue row as a frei0r mixer2 plug-in. This file is built once per
// row with ERASEFX_ROW set to the row index; the transition is reached only
// through the row that GetTransInfo returns.
//
// A frame arrives as RGBA (bytes R, G, B, A in memory), is converted to the
// video-range planes the row works on (4:2:0, or three full-size planes for
// the flag-1 row), rendered, and converted back with opaque alpha. The
// conversion is libyuv's: an editor previews in real time, and its SIMD
// conversion takes 2 ms of a 1080p frame where the portable one takes 30. Around the
// call the host-side core eases the position, runs the transition backwards
// and mirrors the frames; the ends are the inputs' bytes, and a pixel whose
// planes the transition took unchanged from an input gets that input's RGBA.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include "erasefx/erasefx.h"
#include "host/core/ease.h"
#include "host/core/motion.h"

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

enum Param { kPosition, kReverse, kMirror, kEase, kParamCount };

// The pictures of one call, in one allocation made when the instance is
// built: the two inputs, their mirrored copies, the render and the render
// mirrored back.
struct Instance {
    int32_t width = 0;
    int32_t height = 0;
    bool fullChroma = false;  // the flag-1 row: three full-size planes
    double position = 0.0;  // 0 ... 1
    host::Motion motion;
    std::string mirrorName = "none", easeName = "linear";  // as f0r_get_param_value hands them out
    TransFrame a{}, b{}, mirroredA{}, mirroredB{}, out{}, back{};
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

int32_t ChromaWidth(const Instance &in) { return in.fullChroma ? in.width : (in.width + 1) / 2; }
int32_t ChromaHeight(const Instance &in) { return in.fullChroma ? in.height : (in.height + 1) / 2; }

// RGBA -> video-range planes (BT.601). libyuv's "ABGR" is R, G, B, A in memory.
void ToPlanes(const Instance &in, const uint32_t *rgba, const TransFrame &f) {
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

// Plane by plane, as the CLI mirrors: at an odd width (or height) a mirrored
// 4:2:0 chroma sample covers other luma columns (rows) than it did.
void Mirror(const Instance &in, const TransFrame &src, const TransFrame &dst) {
    const host::Mirror m = in.motion.mirror;
    host::MirrorPlane(src.yPlane, src.yPitch, dst.yPlane, dst.yPitch, in.width, in.height, m);
    host::MirrorPlane(src.uPlane, src.uPitch, dst.uPlane, dst.uPitch, ChromaWidth(in), ChromaHeight(in), m);
    host::MirrorPlane(src.vPlane, src.vPitch, dst.vPlane, dst.vPitch, ChromaWidth(in), ChromaHeight(in), m);
}

// True where pixel (x, y) of `out` has the luma and the chroma of `p` there.
bool SameAt(const Instance &in, const TransFrame &out, const TransFrame &p, int32_t x, int32_t y) {
    const ptrdiff_t l = ptrdiff_t(y) * out.yPitch + x;
    const int32_t cx = in.fullChroma ? x : x / 2, cy = in.fullChroma ? y : y / 2;
    const ptrdiff_t c = ptrdiff_t(cy) * out.uPitch + cx;
    return out.yPlane[l] == p.yPlane[l] && out.uPlane[c] == p.uPlane[c] && out.vPlane[c] == p.vPlane[c];
}

// A pixel the transition took unchanged from an input is that input's RGBA
// pixel: its planes convert back to no nearer colour. Where both inputs have
// the same planes there, the first input's pixel is taken.
void KeepUntouched(const Instance &in, const TransFrame &out, const uint32_t *first, const uint32_t *second,
                   uint32_t *rgba) {
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width; ++x) {
            const size_t at = size_t(y) * size_t(in.width) + size_t(x);
            if (SameAt(in, out, in.a, x, y)) rgba[at] = first[at];
            else if (SameAt(in, out, in.b, x, y)) rgba[at] = second[at];
        }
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
    info->num_params = kParamCount;
    info->explanation = Explanation().c_str();
}

// The choices are strings, spelled as the command line spells them: hosts
// store and show them as they are, and no index has to stay in step.
void f0r_get_param_info(f0r_param_info_t *info, int param_index) {
    switch (param_index) {
        case kPosition:
            info->name = "position";
            info->type = F0R_PARAM_DOUBLE;
            info->explanation = "Progress of the transition, 0 ... 1";
            break;
        case kReverse:
            info->name = "reverse";
            info->type = F0R_PARAM_BOOL;
            info->explanation = "Run the transition backwards, from the second input's side";
            break;
        case kMirror:
            info->name = "mirror";
            info->type = F0R_PARAM_STRING;
            info->explanation = "Mirror the transition: none, horizontal or vertical";
            break;
        case kEase:
            info->name = "ease";
            info->type = F0R_PARAM_STRING;
            info->explanation = "Easing of the position: linear, ease-in, ease-out, ease-in-out";
            break;
        default: break;
    }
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
    in->storage.reset(new (std::nothrow) uint8_t[6 * picture + swizzle]);
    if (!in->storage) return nullptr;
    uint8_t *p = in->storage.get();
    for (TransFrame *f : {&in->a, &in->b, &in->mirroredA, &in->mirroredB, &in->out, &in->back})
        p = Lay(*f, p, in->width, in->height, in->fullChroma);
    if (in->fullChroma) in->swizzle = p;
    return in.release();
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance *>(instance); }

// An unknown mirror or easing name leaves the parameter as it was.
void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    Instance &in = *static_cast<Instance *>(instance);
    std::string error;
    switch (param_index) {
        case kPosition: in.position = *static_cast<const double *>(param); break;
        case kReverse: in.motion.reverse = *static_cast<const double *>(param) >= 0.5; break;
        case kMirror: {
            const char *text = *static_cast<const char *const *>(param);
            if (text && host::ParseMirror(text, in.motion.mirror, error)) in.mirrorName = host::MirrorName(in.motion.mirror);
            break;
        }
        case kEase: {
            const char *text = *static_cast<const char *const *>(param);
            if (text && host::ParseEasing(text, in.motion.ease, error)) in.easeName = host::EasingName(in.motion.ease);
            break;
        }
        default: break;
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    const Instance &in = *static_cast<const Instance *>(instance);
    switch (param_index) {
        case kPosition: *static_cast<double *>(param) = in.position; break;
        case kReverse: *static_cast<double *>(param) = in.motion.reverse ? 1.0 : 0.0; break;
        case kMirror: *static_cast<const char **>(param) = in.mirrorName.c_str(); break;
        case kEase: *static_cast<const char **>(param) = in.easeName.c_str(); break;
        default: break;
    }
}

void f0r_update2(f0r_instance_t instance, double, const uint32_t *inframe1, const uint32_t *inframe2,
                 const uint32_t *, uint32_t *outframe) {
    Instance &in = *static_cast<Instance *>(instance);
    const size_t bytes = size_t(in.width) * size_t(in.height) * 4;
    const host::Step step = host::PlanStep(in.motion, in.position);
    if (step.ends == host::Step::Ends::CopyA) {
        if (outframe != inframe1) std::memmove(outframe, inframe1, bytes);
        return;
    }
    if (step.ends == host::Step::Ends::CopyB) {
        if (outframe != inframe2) std::memmove(outframe, inframe2, bytes);
        return;
    }
    ToPlanes(in, inframe1, in.a);
    ToPlanes(in, inframe2, in.b);
    const TransFrame *from = step.swap ? &in.b : &in.a, *to = step.swap ? &in.a : &in.b;
    const bool mirrored = in.motion.mirror != host::Mirror::None;
    if (mirrored) {
        Mirror(in, *from, in.mirroredA);
        Mirror(in, *to, in.mirroredB);
        from = &in.mirroredA;
        to = &in.mirroredB;
    }
    // A fresh record on every call: six rows store a shaped position back.
    TransProgress progress{};
    progress.duration = 1.0;
    progress.position = step.fraction;
    Row().proc(&in.out, from, to, &progress);
    if (mirrored) Mirror(in, in.out, in.back);
    const TransFrame &result = mirrored ? in.back : in.out;
    ToRgba(in, result, outframe);
    KeepUntouched(in, result, inframe1, inframe2, outframe);
}

// Hosts call f0r_update2 for mixers; a single input mixes with itself.
void f0r_update(f0r_instance_t instance, double time, const uint32_t *inframe, uint32_t *outframe) {
    f0r_update2(instance, time, inframe, inframe, nullptr, outframe);
}

}  // extern "C"
