// The functions the page calls: the catalogue and its descriptions, the
// easing names, the fit geometry, one stage with its pictures, and the
// checks the browser test compares with the native build.
#include <emscripten/emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/core/ease.h"
#include "host/core/fit.h"
#include "transition_list.h"
#include "web/glue/stage.h"

namespace {

web::Stage stage;
host::Motion motion;
std::string error;
std::string text;
std::vector<uint8_t> scratch;
int placement[8];

const host::Picture *PictureAt(int which) {
    switch (which) {
        case 0: return &stage.Input(0, host::Layout::k420);
        case 1: return &stage.Input(1, host::Layout::k420);
        case 2: return &stage.Input(0, host::Layout::k444);
        case 3: return &stage.Input(1, host::Layout::k444);
        default: return &stage.Out();
    }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int erasefx_count() { return GetTransCount(); }

EMSCRIPTEN_KEEPALIVE const char *erasefx_name(int row) {
    const TransInfo *info = GetTransInfo(row);
    return info ? info->name : "";
}

EMSCRIPTEN_KEEPALIVE int erasefx_flag(int row) {
    const TransInfo *info = GetTransInfo(row);
    return info ? info->flag : 0;
}

// The one line the list holds for the row of that name.
EMSCRIPTEN_KEEPALIVE const char *erasefx_description(int row) {
    const TransInfo *info = GetTransInfo(row);
    if (!info) return "";
    for (const efx::TransitionFacts &f : efx::kTransitions)
        if (std::strcmp(f.name, info->name) == 0) return f.description;
    return "";
}

EMSCRIPTEN_KEEPALIVE int web_easing_count() { return int(std::size(host::kEasingNames)); }
EMSCRIPTEN_KEEPALIVE const char *web_easing_name(int i) { return host::kEasingNames[i]; }

// Where a srcW x srcH picture lands in the frame: eight ints, srcX, srcY,
// srcW, srcH, dstX, dstY, dstW, dstH; null for an unknown fit.
EMSCRIPTEN_KEEPALIVE const int *web_place_fit(int srcW, int srcH, int dstW, int dstH, const char *fit) {
    host::Fit f;
    if (!host::ParseFit(fit, f, error)) return nullptr;
    const host::Placement p = host::PlaceFit(srcW, srcH, 1.0, dstW, dstH, f);
    const int values[8] = {p.srcX, p.srcY, p.srcW, p.srcH, p.dstX, p.dstY, p.dstW, p.dstH};
    std::memcpy(placement, values, sizeof values);
    return placement;
}

EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height) { stage.Resize(width, height); }

// A buffer of `bytes` for the page to write a picture into.
EMSCRIPTEN_KEEPALIVE uint8_t *web_scratch(int bytes) {
    scratch.resize(size_t(bytes));
    return scratch.data();
}

// Picture 0 (A) or 1 (B) from the RGBA frame in the scratch buffer.
EMSCRIPTEN_KEEPALIVE void web_set_picture(int which) { stage.SetPicture(which, scratch.data(), stage.Width() * 4); }
EMSCRIPTEN_KEEPALIVE void web_reset_picture(int which) { stage.ResetPicture(which); }

// 1 when the easing and mirror names parse; 0 with web_error() saying why.
EMSCRIPTEN_KEEPALIVE int web_set_motion(const char *ease, int reverse, const char *mirror) {
    host::Motion m;
    m.reverse = reverse != 0;
    if (!host::ParseEasing(ease, m.ease, error) || !host::ParseMirror(mirror, m.mirror, error)) return 0;
    motion = m;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char *web_error() { return error.c_str(); }

// The frame at time fraction t as RGBA, width * 4 bytes a row.
EMSCRIPTEN_KEEPALIVE const uint8_t *web_render(int row, double t, double duration) {
    const TransInfo *info = GetTransInfo(row);
    if (!info) return nullptr;
    stage.Render(*info, t, duration, motion, nullptr);
    return stage.Rgba();
}

// The planes of A, B (4:2:0: 0, 1; 4:4:4: 2, 3) and the last frame (4).
EMSCRIPTEN_KEEPALIVE const uint8_t *web_plane(int which, int plane) { return PictureAt(which)->plane[plane]; }
EMSCRIPTEN_KEEPALIVE int web_plane_pitch(int which, int plane) { return PictureAt(which)->pitch[plane]; }
EMSCRIPTEN_KEEPALIVE int web_plane_layout(int which) { return PictureAt(which)->layout == host::Layout::k444; }

// One check of the browser test: see web::CheckFrame. Its own stage, so the
// page's pictures stay as they are.
EMSCRIPTEN_KEEPALIVE const char *web_check(int row, int width, int height, double t, const char *ease, int reverse,
                                           const char *mirror, double seed) {
    static web::Stage checks;
    text = web::CheckFrame(checks, row, width, height, t, ease, reverse != 0, mirror, uint64_t(seed), error);
    return text.c_str();
}

// Frames per second of `row` at width x height on the built-in pictures.
EMSCRIPTEN_KEEPALIVE double web_fps(int row, int width, int height, double seconds) {
    static web::Stage bench;
    const TransInfo *info = GetTransInfo(row);
    if (!info) return 0.0;
    if (bench.Width() != width || bench.Height() != height) bench.Resize(width, height);
    return web::FramesPerSecond(bench, *info, seconds);
}

}  // extern "C"
