// The frei0r plug-ins as hosts load them: exports and metadata, parameters,
// odd frame sizes, the colour round trip, and whole clips rendered by MLT.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "transition_list.h"
#include "plugin.h"

extern "C" {
#include <frei0r.h>
}

namespace {

namespace fs = std::filesystem;
using namespace frei0r_test;

// Largest per-channel difference that a colour's trip through video-range
// YUV and back may leave (saturated red comes back as 254, 1, 1 and blue as
// 0, 0, 251).
constexpr int kTolerance = 8;
// Share of the picture that must match a picture at the ends of a
// transition; the rest is the edge detail some rows leave (an uncovered last
// row or column, a stray pixel).
constexpr double kEndShare = 0.95;

int Distance(Rgba a, Rgba b) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
    return d;
}
bool Close(Rgba a, Rgba b) { return Distance(a, b) <= kTolerance; }

// Share of the pixels within the tolerance of `colour`.
double ShareClose(const Image &img, Rgba colour) {
    size_t n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += Close(img.At(x, y), colour);
    return double(n) / double(size_t(img.width) * size_t(img.height));
}

class EachRow : public testing::TestWithParam<int> {};

std::string RowName(const testing::TestParamInfo<int> &info) { return LowerName(info.param); }

TEST_P(EachRow, ExportsAndDescribesItself) {
    const int row = GetParam();
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << PluginPath(row) << ": " << plugin.Error();
    EXPECT_EQ(plugin.init(), 1);
    f0r_plugin_info_t info;
    std::memset(&info, 0, sizeof info);
    plugin.pluginInfo(&info);
    EXPECT_STREQ(info.name, GetTransInfo(row)->name);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_NE(info.author, nullptr);
    ASSERT_NE(info.explanation, nullptr);
    const struct {
        const char *name;
        int type;
    } params[] = {{"position", F0R_PARAM_DOUBLE},
                  {"reverse", F0R_PARAM_BOOL},
                  {"mirror", F0R_PARAM_STRING},
                  {"ease", F0R_PARAM_STRING}};
    ASSERT_EQ(info.num_params, int(std::size(params)));
    for (int k = 0; k < info.num_params; ++k) {
        f0r_param_info_t param;
        std::memset(&param, 0, sizeof param);
        plugin.paramInfo(&param, k);
        EXPECT_STREQ(param.name, params[k].name);
        EXPECT_EQ(param.type, params[k].type);
        EXPECT_NE(param.explanation, nullptr);
    }

    // The parameter starts at 0, keeps what is set, and rendering leaves it.
    f0r_instance_t inst = plugin.construct(9, 7);
    ASSERT_NE(inst, nullptr);
    double v = -1;
    plugin.getParam(inst, &v, 0);
    EXPECT_EQ(v, 0.0);
    const double set = 0.375;
    plugin.setParam(inst, const_cast<double *>(&set), 0);
    Image a(9, 7, kRed), b(9, 7, kBlue), out(9, 7);
    plugin.update2(inst, 1.0, a.pixels.data(), b.pixels.data(), nullptr, out.pixels.data());
    plugin.getParam(inst, &v, 0);
    EXPECT_EQ(v, set) << "a shaped position must not leak into the parameter";
    plugin.destruct(inst);
    plugin.deinit();
}

// Every output pixel is written, opaque, at every size, odd ones included.
TEST_P(EachRow, OddSizesWriteTheWholeFrameOpaque) {
    const int row = GetParam();
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {33, 17}, {161, 121}};
    for (const auto &s : sizes)
        for (double pos : {0.0, 0.5, 1.0}) {
            Image a(s[0], s[1], kRed), b(s[0], s[1], kBlue);
            const Image out = plugin.Mix(a, b, pos);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    ASSERT_EQ(out.At(x, y)[3], 255) << s[0] << "x" << s[1] << " at " << pos << ": " << x << "," << y;
        }
    plugin.deinit();
}

// A position set once renders the same picture on every call: the progress
// record the transition may reshape is built afresh each time.
TEST_P(EachRow, RepeatedCallsAgree) {
    const int row = GetParam();
    if (std::string(GetTransInfo(row)->name) == "wind") GTEST_SKIP() << "wind draws new random pushes every call";
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    const int w = 96, h = 64;
    Image a(w, h), b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            a.Set(x, y, {uint8_t(x * 2), uint8_t(y * 3), 40, 255});
            b.Set(x, y, {200, uint8_t(255 - x), uint8_t(y * 2), 255});
        }
    f0r_instance_t inst = plugin.construct(w, h);
    ASSERT_NE(inst, nullptr);
    double pos = 0.3;
    plugin.setParam(inst, &pos, 0);
    Image first(w, h), second(w, h);
    plugin.update2(inst, 0.0, a.pixels.data(), b.pixels.data(), nullptr, first.pixels.data());
    plugin.update2(inst, 0.04, a.pixels.data(), b.pixels.data(), nullptr, second.pixels.data());
    EXPECT_EQ(first.pixels, second.pixels);
    plugin.destruct(inst);
    plugin.deinit();
}

// At an odd size the ends come close to the two inputs.
TEST_P(EachRow, EndsAtAnOddSize) {
    const int row = GetParam();
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    Image a(161, 121, kRed), b(161, 121, kBlue);
    EXPECT_GE(ShareClose(plugin.Mix(a, b, 0.0), kRed), kEndShare);
    const double atEnd = ShareClose(plugin.Mix(a, b, 1.0), kBlue);
    plugin.deinit();
    EXPECT_GE(atEnd, kEndShare);
}

INSTANTIATE_TEST_SUITE_P(Frei0r, EachRow, testing::Range(0, efx::kTransitionCount), RowName);

// erase at odd sizes: `to` left of the edge column, `from` right of it; the
// column at an odd edge keeps the luma of `from` under the chroma of `to`.
TEST(Frei0rErase, EdgeAtOddSizes) {
    Plugin plugin(PluginPath(0));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    const int sizes[][2] = {{1, 1}, {3, 3}, {33, 17}, {161, 121}};
    for (const auto &s : sizes)
        for (double pos : {0.0, 0.25, 0.5, 0.7, 1.0}) {
            const int w = s[0], h = s[1];
            const Image out = plugin.Mix(Image(w, h, kRed), Image(w, h, kBlue), pos);
            const int edge = int(w * pos + 0.5);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (x == edge && edge % 2 == 1) continue;
                    const Rgba want = x < edge ? kBlue : kRed;
                    ASSERT_TRUE(Close(out.At(x, y), want))
                        << w << "x" << h << " at " << pos << ": pixel " << x << "," << y << " is off by "
                        << Distance(out.At(x, y), want);
                }
        }
    plugin.deinit();
}

// SMPTE-style bars, 100% and 75%, eight columns of even width.
Image ColourBars(int w, int h) {
    static const Rgba bars[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                                 {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba p = bars[std::min(7, (x / 2) * 8 / ((w + 1) / 2))];
            if (y >= h / 2)
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] * 3 / 4);
            img.Set(x, y, p);
        }
    return img;
}

struct RoundTrip {
    int max[3] = {0, 0, 0};
    double mean[3] = {0, 0, 0};
};

RoundTrip Measure(const Image &in, const Image &out) {
    RoundTrip r;
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(in.At(x, y)[k]) - int(out.At(x, y)[k]));
                r.max[k] = std::max(r.max[k], d);
                sum[k] += d;
            }
    for (int k = 0; k < 3; ++k) r.mean[k] = sum[k] / (double(in.width) * in.height);
    return r;
}

// Smooth ramps: red across, green down, blue against red.
Image Ramps(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t r = uint8_t(x * 255 / (w - 1));
            img.Set(x, y, {r, uint8_t(y * 255 / (h - 1)), uint8_t(255 - r), 255});
        }
    return img;
}

// The identity render (position 0 of a row that shows `from` there) is the
// colour conversion alone: RGBA -> video-range YUV -> RGBA.
TEST(Frei0rColour, RoundTrip) {
    struct Picture {
        const char *name;
        Image image;
    } pictures[] = {{"colour bars", ColourBars(1920, 1080)}, {"ramps", Ramps(1920, 1080)}};
    for (int row : {0, 12}) {
        Plugin plugin(PluginPath(row));
        ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
        plugin.init();
        for (const Picture &pic : pictures) {
            const RoundTrip r = Measure(pic.image, plugin.Mix(pic.image, Image(1920, 1080, kBlue), 0.0));
            std::printf("%s (%s), %s: max error R %d G %d B %d, mean R %.3f G %.3f B %.3f\n", GetTransInfo(row)->name,
                        GetTransInfo(row)->flag ? "4:4:4" : "4:2:0", pic.name, r.max[0], r.max[1], r.max[2],
                        r.mean[0], r.mean[1], r.mean[2]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(r.max[k], kTolerance) << pic.name << ", channel " << k;
                EXPECT_LT(r.mean[k], 3.0) << pic.name << ", channel " << k;
            }
        }
        plugin.deinit();
    }
}

// ---- renders through MLT, from melt's command-line arguments ----

constexpr int kMeltW = 160, kMeltH = 120;

std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Renders `clip` frames of red, then `clip` frames of blue, mixed over their
// last / first `mix` frames by the row's plug-in; returns the frames.
std::vector<Image> MeltRender(int row, int clip, int mix, const fs::path &dir, int w = kMeltW, int h = kMeltH) {
    std::vector<Image> frames;
    fs::create_directories(dir);
    {
        std::ofstream profile(dir / "profile");
        profile << "description=erasefx test\nframe_rate_num=25\nframe_rate_den=1\n"
                << "width=" << w << "\nheight=" << h << "\nprogressive=1\n"
                << "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=" << w
                << "\ndisplay_aspect_den=" << h << "\ncolorspace=601\n";
    }
    const fs::path raw = dir / "frames.rgba", log = dir / "render.log";
    std::ostringstream cmd;
    cmd << ERASEFX_MELT_ENV << " FREI0R_PATH=" << Quote(ERASEFX_FREI0R_DIR) << " " << Quote(ERASEFX_MLT_RENDER) << " "
        << Quote((dir / "profile").string()) << " " << Quote(raw.string()) << " color:0xff0000ff out=" << clip - 1
        << " color:0x0000ffff out=" << clip - 1 << " -mix " << mix << " -mixer frei0r.erasefx_" << LowerName(row)
        << " 'position=0=0;-1=1' > " << Quote(log.string()) << " 2>&1";
    const int rc = std::system(cmd.str().c_str());
    std::ifstream logIn(log);
    const std::string logText((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd.str() << "\n" << logText;
    std::ifstream in(raw, std::ios::binary);
    const size_t frameBytes = size_t(w) * size_t(h) * 4;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), frameBytes * size_t(2 * clip - mix)) << cmd.str() << "\n" << logText;
    for (size_t off = 0; off + frameBytes <= bytes.size(); off += frameBytes) {
        Image img(w, h);
        std::memcpy(img.pixels.data(), bytes.data() + off, frameBytes);
        frames.push_back(std::move(img));
    }
    return frames;
}

class MeltTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(ERASEFX_MLT_RENDER).empty()) GTEST_SKIP() << "MLT not found";
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("erasefx_frei0r_" + name + "_" + std::to_string(getpid()));
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_, ec);
    }
    void EraseSplitsAtTheEdge(int w, int h);
    fs::path dir_;
};

// erase through MLT: red before the mix, blue after it, and in every mixed
// frame blue left of the wipe edge and red right of it, at an even and an odd
// frame size.
TEST_F(MeltTest, EraseSplitsAtTheEdge) {
    for (const auto &size : {std::array<int, 2>{kMeltW, kMeltH}, std::array<int, 2>{kMeltW + 1, kMeltH + 1}})
        EraseSplitsAtTheEdge(size[0], size[1]);
}

void MeltTest::EraseSplitsAtTheEdge(int w, int h) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int clip = 50, mix = 25;
    const std::vector<Image> frames = MeltRender(0, clip, mix, dir_ / std::to_string(w), w, h);
    ASSERT_EQ(frames.size(), size_t(2 * clip - mix));
    const int mixStart = clip - mix;
    for (int f = 0; f < int(frames.size()); ++f) {
        const Image &img = frames[f];
        if (f < mixStart || f >= clip) {
            ASSERT_EQ(ShareClose(img, f < mixStart ? kRed : kBlue), 1.0) << "frame " << f;
            continue;
        }
        // The host animates position linearly from 0 on the first mixed frame
        // to 1 on the last.
        const double pos = double(f - mixStart) / double(mix - 1);
        const int edge = int(w * pos + 0.5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x == edge && edge % 2 == 1) continue;
                const Rgba want = x < edge ? kBlue : kRed;
                ASSERT_TRUE(Close(img.At(x, y), want)) << "frame " << f << " (position " << pos << ", edge " << edge
                                                       << "): pixel " << x << "," << y;
            }
    }
}

class MeltEachRow : public MeltTest, public testing::WithParamInterface<int> {};

// Every row through MLT: the clips outside the mix are untouched, the first
// mixed frame is close to A and the last close to B, and the middle one is
// the plug-in's own render of the whole frame at position 0.5 (a host that
// cut the frame into slices would break the geometry there).
TEST_P(MeltEachRow, StartsAtAAndEndsAtB) {
    const int row = GetParam(), clip = 20, mix = 9;
    const std::vector<Image> frames = MeltRender(row, clip, mix, dir_);
    ASSERT_EQ(frames.size(), size_t(2 * clip - mix));
    const int first = clip - mix, last = clip - 1;
    for (int f = 0; f < first; ++f) ASSERT_EQ(ShareClose(frames[f], kRed), 1.0) << "frame " << f;
    for (int f = clip; f < int(frames.size()); ++f) ASSERT_EQ(ShareClose(frames[f], kBlue), 1.0) << "frame " << f;
    const double atStart = ShareClose(frames[first], kRed), atEnd = ShareClose(frames[last], kBlue);
    RecordProperty("share_close_at_start", std::to_string(atStart));
    RecordProperty("share_close_at_end", std::to_string(atEnd));
    EXPECT_GE(atStart, kEndShare) << "first mixed frame";
    EXPECT_GE(atEnd, kEndShare) << "last mixed frame";
    if (std::string(GetTransInfo(row)->name) == "wind") return;  // new random pushes every frame
    Plugin plugin(PluginPath(row));
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    plugin.init();
    const Image direct = plugin.Mix(Image(kMeltW, kMeltH, kRed), Image(kMeltW, kMeltH, kBlue), 0.5);
    EXPECT_TRUE(direct.pixels == frames[first + (mix - 1) / 2].pixels) << "middle mixed frame";
    plugin.deinit();
}

INSTANTIATE_TEST_SUITE_P(Frei0r, MeltEachRow, testing::Range(0, efx::kTransitionCount), RowName);

}  // namespace
