// What the command-line tests share: running the binary with its output
// captured, a fixture with a fresh folder per test, Y4M in and out, direct
// calls into the plug-in, and ffprobe's view of a file.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/builtin.h"
#include "host/catalogue.h"
#include "host/output.h"
#include "host/picture.h"
#include "host/render.h"
#include "host/source.h"

extern char **environ;

namespace clitest {

using host::Layout;
using host::Picture;

struct Result {
    int status = -1;
    std::string out, err;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::set<std::string> Listing(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Starts `program args...` in `dir` with stdout and stderr going to files
// beside it; returns the process id, or -1.
inline pid_t Start(const std::string &dir, const std::string &program, const std::vector<std::string> &args) {
    const std::string outPath = dir + "/../" + "stdout.txt", errPath = dir + "/../" + "stderr.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // Runs in `dir` through a one-line shell wrapper.
    std::vector<std::string> wrapped = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir};
    wrapped.insert(wrapped.end(), all.begin(), all.end());
    std::vector<char *> argv;
    for (auto &a : wrapped) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const bool started = posix_spawn(&pid, "/bin/sh", &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return started ? pid : -1;
}

inline Result Finish(const std::string &dir, pid_t pid) {
    Result r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(dir + "/../stdout.txt");
    r.err = ReadFile(dir + "/../stderr.txt");
    return r;
}

// Runs `program args...` in `dir` with stdout and stderr captured.
inline Result Spawn(const std::string &dir, const std::string &program, const std::vector<std::string> &args) {
    return Finish(dir, Start(dir, program, args));
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::string(ERASEFX_TEST_WORK) + "/" + info->test_suite_name() + "." + info->name();
        dir_ = root_ + "/files";
        std::system(("rm -rf '" + root_ + "' && mkdir -p '" + dir_ + "'").c_str());
        std::string error;
        ASSERT_TRUE(catalogue_.Load(ERASEFX_PLUGIN, error)) << error;
    }

    Result Run(const std::vector<std::string> &args) { return Spawn(dir_, ERASEFX_CLI, args); }
    Result Tool(const std::string &program, const std::vector<std::string> &args) { return Spawn(dir_, program, args); }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    const host::Row &Row(const std::string &name) {
        std::string error;
        const host::Row *r = catalogue_.Find(name, error);
        EXPECT_NE(r, nullptr) << error;
        return *r;
    }

    std::string root_, dir_;
    host::Catalogue catalogue_;
};

// Deterministic pseudo-random picture content.
inline void Noise(Picture &p, uint64_t seed) {
    for (auto &b : p.bytes) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        b = uint8_t(seed >> 56);
    }
}

inline void WriteY4m(const std::string &path, const std::vector<Picture> &frames) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host::WriteY4mHeader(f, frames[0].width, frames[0].height, frames[0].layout, 25, 1);
    for (const Picture &p : frames) ASSERT_TRUE(host::WriteY4mFrame(f, p));
    std::fclose(f);
}

inline std::vector<Picture> ReadY4m(const std::string &path, Layout layout, std::string &error) {
    std::vector<Picture> frames;
    auto r = host::OpenY4m(path, error);
    if (!r) return frames;
    const host::Target t{r->Width(), r->Height(), layout};
    Picture p;
    while (r->Next(t, p, error)) frames.push_back(p);
    return frames;
}

// Visible samples equal, plane by plane; says where they first differ.
inline ::testing::AssertionResult SameVisible(const Picture &a, const Picture &b) {
    if (!a.SameShape(b))
        return ::testing::AssertionFailure() << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < a.PlaneHeight(p); ++r)
            for (int c = 0; c < a.PlaneWidth(p); ++c) {
                const int x = a.plane[p][size_t(r) * size_t(a.pitch[p]) + size_t(c)];
                const int y = b.plane[p][size_t(r) * size_t(b.pitch[p]) + size_t(c)];
                if (x != y)
                    return ::testing::AssertionFailure()
                           << "plane " << p << " row " << r << " col " << c << ": " << x << " vs " << y;
            }
    return ::testing::AssertionSuccess();
}

// The timing 'erasefx render --help' describes: frame k of n at duration * k/(n-1), the last
// one at the duration exactly; duration = frames / fps.
inline double Position(int k, int n, double duration) {
    if (n == 1) return 0.0;
    return k == n - 1 ? duration : duration * (double(k) / double(n - 1));
}

inline Picture Direct(const host::Row &row, const Picture &from, const Picture &to, double duration, double position) {
    Picture out(from.width, from.height, from.layout);
    TransFrame o = host::AsTransFrame(out), f = host::AsTransFrame(from), t = host::AsTransFrame(to);
    TransProgress p;
    std::memset(&p, 0, sizeof p);
    p.duration = duration;
    p.position = position;
    row.proc(&o, &f, &t, &p);
    return out;
}

// Frame k of n as render makes it: `from` itself first, `to` itself last,
// the plug-in's output in between.
inline Picture Rendered(const host::Row &row, const Picture &from, const Picture &to, double duration, int k, int n) {
    if (k == 0) return from;
    if (k == n - 1) return to;
    return Direct(row, from, to, duration, Position(k, n, duration));
}

inline int CountLines(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// A refused command: its status, and one line "erasefx: ..." naming the
// fault, plus a pointer to --help for a usage error (status 2).
inline void ExpectRefused(const Result &r, int status, const std::string &message) {
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(r.err.rfind("erasefx: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(CountLines(r.err), status == 2 ? 2 : 1) << r.err;
}

inline bool HaveTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// ffprobe's view of the first video stream: key=value pairs.
inline std::map<std::string, std::string> Probe(const std::string &file, bool countFrames) {
    std::vector<std::string> args = {"-v", "error", "-select_streams", "v:0"};
    if (countFrames) args.push_back("-count_frames");
    args.insert(args.end(), {"-show_entries",
                             "stream=codec_name,width,height,pix_fmt,color_space,color_range,nb_read_frames",
                             "-of", "default=noprint_wrappers=1", file});
    // Spawned in the file's own folder, so that its captured output cannot
    // mix with that of another test running at the same time.
    const Result r = Spawn(file.substr(0, file.rfind('/')), "ffprobe", args);
    std::map<std::string, std::string> kv;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return kv;
}

}  // namespace clitest
