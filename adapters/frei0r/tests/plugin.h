// The frei0r plug-ins opened as a host opens them, and the RGBA pictures
// they mix, for the adapter's tests.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "transition_list.h"

extern "C" {
#include <frei0r.h>
}

namespace frei0r_test {

using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// The cast to unsigned char is required: std::tolower is undefined for a negative char. The tests
// use the result as a test-name suffix and in the mixer name handed to melt.
inline std::string LowerName(int row) {
    std::string s = GetTransInfo(row)->name;
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The row indexes kTransitions unchecked, so it must lie in 0 ... kTransitionCount - 1.
inline std::string PluginPath(int row) {
    return std::string(ERASEFX_FREI0R_DIR) + "/erasefx_" + efx::kTransitions[row].frei0rName + ".so";
}

// An RGBA picture, bytes R, G, B, A per pixel, as frei0r passes it.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // The default fill has alpha 0, so an output pixel the plug-in never wrote fails the tests'
    // check for alpha 255.
    Image(int w, int h, Rgba fill = {0, 0, 0, 0}) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(x, y, fill);
    }
    // Copying bytes keeps the R, G, B, A order on any endianness. Rows are packed and coordinates
    // unchecked: at width 9, pixel (2, 1) is element 1 * 9 + 2 = 11.
    Rgba At(int x, int y) const {
        Rgba p;
        std::memcpy(p.data(), &pixels[size_t(y) * size_t(width) + size_t(x)], 4);
        return p;
    }
    void Set(int x, int y, Rgba p) { std::memcpy(&pixels[size_t(y) * size_t(width) + size_t(x)], p.data(), 4); }
};


// One plug-in, opened the way a host opens it.
class Plugin {
public:
    // RTLD_LOCAL matters because the plug-ins all export the same f0r_ names; each must be looked
    // up through its own handle.
    explicit Plugin(const std::string &path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            // Returning here leaves the function pointers null, so callers check Loaded() before
            // calling through them.
            error_ = dlerror();
            return;
        }
        Bind(init, "f0r_init");
        Bind(deinit, "f0r_deinit");
        Bind(pluginInfo, "f0r_get_plugin_info");
        Bind(paramInfo, "f0r_get_param_info");
        Bind(construct, "f0r_construct");
        Bind(destruct, "f0r_destruct");
        Bind(setParam, "f0r_set_param_value");
        Bind(getParam, "f0r_get_param_value");
        Bind(update, "f0r_update");
        Bind(update2, "f0r_update2");
    }
    ~Plugin() {
        // This unmaps the code behind the pointers below, so destruct and deinit have to be called
        // earlier; the destructor calls neither.
        if (handle_) dlclose(handle_);
    }
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    // A library that opened but lacks an entry point also counts as not loaded, since Bind leaves
    // text in error_.
    bool Loaded() const { return handle_ && error_.empty(); }
    const std::string &Error() const { return error_; }

    decltype(&f0r_init) init = nullptr;
    decltype(&f0r_deinit) deinit = nullptr;
    decltype(&f0r_get_plugin_info) pluginInfo = nullptr;
    decltype(&f0r_get_param_info) paramInfo = nullptr;
    decltype(&f0r_construct) construct = nullptr;
    decltype(&f0r_destruct) destruct = nullptr;
    decltype(&f0r_set_param_value) setParam = nullptr;
    decltype(&f0r_get_param_value) getParam = nullptr;
    decltype(&f0r_update) update = nullptr;
    decltype(&f0r_update2) update2 = nullptr;

    // Renders from `a` to `b` at `position` with a fresh instance.
    // `setup` sets the other parameters on the instance first.
    Image Mix(const Image &a, const Image &b, double position,
              const std::function<void(Plugin &, f0r_instance_t)> &setup = {}) {
        Image out(a.width, a.height);
        // Both pictures must have the size of `a`, because update2 receives bare pointers. If
        // construction fails, the caller gets the blank picture.
        f0r_instance_t inst = construct(unsigned(a.width), unsigned(a.height));
        EXPECT_NE(inst, nullptr);
        if (!inst) return out;
        if (setup) setup(*this, inst);
        // Index 0 is the position; set after `setup`, it overrides a position chosen there.
        setParam(inst, &position, 0);
        update2(inst, 0.0, a.pixels.data(), b.pixels.data(), nullptr, out.pixels.data());
        destruct(inst);
        return out;
    }

    void SetString(f0r_instance_t inst, int index, const char *text) {
        // A frei0r string parameter travels as the address of a char pointer, hence the extra
        // level of indirection.
        char *value = const_cast<char *>(text);
        setParam(inst, &value, index);
    }
    std::string GetString(f0r_instance_t inst, int index) {
        char *value = nullptr;
        getParam(inst, &value, index);
        // The copy outlives the plug-in's own buffer, which a later setParam or destruct may
        // invalidate.
        return value ? value : "";
    }

private:
    template <class F>
    void Bind(F &f, const char *name) {
        f = reinterpret_cast<F>(dlsym(handle_, name));
        // Failures accumulate, so one message lists every absent symbol.
        if (!f) error_ += std::string("missing ") + name + "; ";
    }
    void *handle_;
    std::string error_;
};


}  // namespace frei0r_test
