// Every consumer of the one list (transitions.def) against the list itself:
// the catalogue behind the entry points, the shaping column against what each
// procedure writes back, the CLI's `list`, and the frei0r plug-ins' files and
// names. A consumer that keeps a fact of its own fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(ERASEFX_FREI0R_DIR)
#include <dlfcn.h>
#include <frei0r.h>
#endif

#include "frame/shaping.h"
#include "support/catalogue.h"
#include "support/frames.h"

namespace efx::test {
namespace {

TEST(OneList, CatalogueMatchesTheList) {
    ASSERT_EQ(GetTransCount(), kTransitionCount);
    std::set<TransProc> procs;
    for (const TransitionFacts &t : kTransitions) {
        const TransInfo *row = GetTransInfo(t.row);
        ASSERT_NE(row, nullptr) << t.name;
        EXPECT_STREQ(row->name, t.name);
        EXPECT_EQ(row->flag, t.flag) << t.name;
        EXPECT_TRUE(procs.insert(row->proc).second) << t.name << " shares its procedure with another row";
    }
    EXPECT_EQ(GetTransInfo(kTransitionCount), nullptr) << "a row past the list";
}

TEST(OneList, NamesAreUnique) {
    std::set<std::string> names, frei0r;
    for (const TransitionFacts &t : kTransitions) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_TRUE(frei0r.insert(t.frei0rName).second) << t.frei0rName;
        EXPECT_LT(std::strlen(t.name), sizeof(TransInfo{}.name)) << t.name;
        EXPECT_GT(std::strlen(t.description), 0u) << t.name;
    }
}

// The shaping column: a row listed with a curve stores exactly that curve's
// value back (on empty and drawn frames alike); a row listed None leaves the
// record's bytes alone.
TEST(OneList, ShapingColumnIsWhatTheProceduresWriteBack) {
    struct Probe {
        int32_t w, h;
        double duration, position;
    } probes[] = {{24, 16, 10, 2.5}, {24, 16, 10, 7.3}, {0, 8, 100, 41}, {33, 17, 1, 0.999}};
    for (const TransitionFacts &t : kTransitions) {
        const TransInfo &row = *GetTransInfo(t.row);
        const Layout layout = t.flag == ERASEFX_FLAG_444 ? Layout::Yuv444 : Layout::Yuv420;
        for (const Probe &p : probes) {
            SCOPED_TRACE(testing::Message() << t.name << " " << p.w << "x" << p.h << " at " << p.position << "/"
                                            << p.duration);
            TestFrame from(p.w, p.h, 3, layout), to(p.w, p.h, 3, layout), out(p.w, p.h, 3, layout);
            SplitMix rng(uint64_t(t.row) + 1);
            from.FillRandom(rng);
            to.FillRandom(rng);
            TransProgress rec = MakeProgress(p.duration, p.position);
            const TransProgress before = rec;
            row.proc(out.Frame(), from.Frame(), to.Frame(), &rec);
            EXPECT_EQ(0, std::memcmp(&rec, &before, offsetof(TransProgress, position))) << "host data or duration";
            if (t.shaping == ListShaping::None) {
                EXPECT_EQ(0, std::memcmp(&rec.position, &before.position, sizeof(double))) << "wrote the position";
                continue;
            }
            const Shaping curve = t.shaping == ListShaping::Smooth   ? Shaping::Smooth
                                  : t.shaping == ListShaping::Bounce ? Shaping::Bounce
                                                                     : Shaping::SineThenSmooth;
            TransProgress expected = before;
            ShapeProgress(&expected, curve);
            EXPECT_EQ(0, std::memcmp(&rec.position, &expected.position, sizeof(double)))
                << "wrote " << rec.position << ", the listed curve gives " << expected.position;
        }
    }
}

#if defined(ERASEFX_CLI)
// `erasefx list`: one line per row with the list's row, name, flag and
// description, after a header that counts them.
TEST(OneList, CliListPrintsTheList) {
    const std::string command = std::string("'") + ERASEFX_CLI + "' list --plugin '" + ERASEFX_PLUGIN + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << command << "\n" << text;

    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find(", " + std::to_string(kTransitionCount) + " transitions"), std::string::npos) << line;
    std::getline(in, line);  // blank
    std::getline(in, line);  // column titles
    EXPECT_EQ(line.substr(0, 8), "row  nam") << line;
    for (const TransitionFacts &t : kTransitions) {
        ASSERT_TRUE(std::getline(in, line)) << "no line for " << t.name;
        std::istringstream fields(line);
        int row = -1, flag = -1;
        std::string name, description;
        fields >> row >> name >> flag;
        std::getline(fields >> std::ws, description);
        EXPECT_EQ(row, t.row) << line;
        EXPECT_EQ(name, t.name) << line;
        EXPECT_EQ(flag, t.flag) << line;
        EXPECT_EQ(description, t.description) << line;
    }
    EXPECT_FALSE(std::getline(in, line)) << "a line past the list: " << line;
}
#endif

#if defined(ERASEFX_FREI0R_DIR)
// One plug-in file per row, erasefx_<frei0r name>.so and no other, each
// reporting the row's catalogue name.
TEST(OneList, Frei0rPluginsAreTheList) {
    std::set<std::string> files, expected;
    for (const auto &entry : std::filesystem::directory_iterator(ERASEFX_FREI0R_DIR))
        if (entry.path().extension() == ".so") files.insert(entry.path().filename().string());
    for (const TransitionFacts &t : kTransitions) expected.insert(std::string("erasefx_") + t.frei0rName + ".so");
    EXPECT_EQ(files, expected);

    for (const TransitionFacts &t : kTransitions) {
        const std::string path = std::string(ERASEFX_FREI0R_DIR) + "/erasefx_" + t.frei0rName + ".so";
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto info = reinterpret_cast<decltype(&f0r_get_plugin_info)>(dlsym(handle, "f0r_get_plugin_info"));
        ASSERT_NE(info, nullptr) << path;
        f0r_plugin_info_t pi{};
        info(&pi);
        EXPECT_STREQ(pi.name, t.name) << path;
        EXPECT_EQ(pi.plugin_type, F0R_PLUGIN_TYPE_MIXER2) << path;
        dlclose(handle);
    }
}
#endif

}  // namespace
}  // namespace efx::test
