// Times one plug-in's f0r_update2 on RGBA frames, and the transition alone on
// planes that are already converted, at a given size.
//
//   erasefx_frei0r_time PLUGIN.so [WIDTH HEIGHT [FRAMES]]
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "erasefx/erasefx.h"

extern "C" {
#include <frei0r.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ends the process when the symbol is missing, so callers use the result without a null check. F
// comes from decltype of the frei0r.h declaration, which gives the pointer its signature without
// linking against the plug-in.
template <class F>
F Symbol(void *handle, const char *name) {
    F f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(1);
    }
    return f;
}

// The transition of catalogue row `name` on planes with pitch = width, the
// layout the plug-ins use.
double TimeProc(const char *name, int w, int h, int frames) {
    const TransInfo *row = nullptr;
    for (int32_t i = 0; i < GetTransCount(); ++i)
        if (std::strcmp(GetTransInfo(i)->name, name) == 0) row = GetTransInfo(i);
    // A negative time marks a name the catalogue does not have.
    if (!row) return -1;
    const bool full = row->flag == 1;
    // Halved chroma rounds up so an odd last column or row keeps its sample: 33x17 gives 17x9
    // chroma, 561 + 2 * 153 = 867 bytes in all.
    const int cw = full ? w : (w + 1) / 2, ch = full ? h : (h + 1) / 2;
    const size_t bytes = size_t(w) * h + 2 * size_t(cw) * ch;
    std::vector<uint8_t> a(bytes, 60), b(bytes, 180), o(bytes);
    // The frame only points into the vector, which must outlive it and keep its size.
    auto frame = [&](std::vector<uint8_t> &v) {
        TransFrame f{};
        f.yPlane = v.data();
        f.uPlane = f.yPlane + size_t(w) * h;
        f.vPlane = f.uPlane + size_t(cw) * ch;
        f.width = w;
        f.height = h;
        f.yPitch = w;
        f.uPitch = f.vPitch = cw;
        return f;
    };
    TransFrame fo = frame(o), fa = frame(a), fb = frame(b);
    const auto t0 = Clock::now();
    for (int k = 0; k < frames; ++k) {
        TransProgress p{};
        p.duration = 1.0;
        // Runs from 0 to 1 with both ends included, so 100 frames step by 1/99; a single frame
        // takes the middle, which also avoids dividing by zero.
        p.position = frames > 1 ? double(k) / (frames - 1) : 0.5;
        row->proc(&fo, &fa, &fb, &p);
    }
    return Ms(Clock::now() - t0) / frames;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.so [WIDTH HEIGHT [FRAMES]]\n", argv[0]);
        return 2;
    }
    // The size counts only as a pair: a width given alone is ignored and 1920x1080 is used.
    const int w = argc > 3 ? std::atoi(argv[2]) : 1920, h = argc > 3 ? std::atoi(argv[3]) : 1080;
    const int frames = argc > 4 ? std::atoi(argv[4]) : 100;
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto info = Symbol<decltype(&f0r_get_plugin_info)>(handle, "f0r_get_plugin_info");
    auto construct = Symbol<decltype(&f0r_construct)>(handle, "f0r_construct");
    auto destruct = Symbol<decltype(&f0r_destruct)>(handle, "f0r_destruct");
    auto setParam = Symbol<decltype(&f0r_set_param_value)>(handle, "f0r_set_param_value");
    auto update2 = Symbol<decltype(&f0r_update2)>(handle, "f0r_update2");
    Symbol<decltype(&f0r_init)>(handle, "f0r_init")();

    f0r_plugin_info_t pi;
    info(&pi);
    std::vector<uint32_t> a(size_t(w) * h, 0xff2040c0u), b(size_t(w) * h, 0xffc08020u), out(size_t(w) * h);
    f0r_instance_t inst = construct(unsigned(w), unsigned(h));
    if (!inst) return 1;
    const auto t0 = Clock::now();
    for (int k = 0; k < frames; ++k) {
        double pos = frames > 1 ? double(k) / (frames - 1) : 0.5;
        // Parameter 0 is the position. Setting it falls inside the timed loop, so its cost is part
        // of the f0r_update2 figure.
        setParam(inst, &pos, 0);
        update2(inst, 0.0, a.data(), b.data(), nullptr, out.data());
    }
    const double perFrame = Ms(Clock::now() - t0) / frames;
    destruct(inst);
    // The plug-in's own name picks the catalogue row. The string pointer was filled in by the
    // plug-in, so the library stays open until the last print.
    const double proc = TimeProc(pi.name, w, h, frames);
    // Conversion is not timed itself but is the remainder: 5 ms per frame with 3 ms of transition
    // prints 2 ms, and covers whatever else the call does.
    std::printf("%-16s %dx%d  f0r_update2 %.3f ms/frame  transition alone %.3f ms/frame  conversion %.3f ms/frame\n",
                pi.name, w, h, perFrame, proc, perFrame - proc);
    dlclose(handle);
    return 0;
}
