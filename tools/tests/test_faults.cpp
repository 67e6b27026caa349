// The erasefx binary under the faults users meet: full and size-limited
// output devices, read-only and missing folders, closed standard streams,
// every handled signal at several points of a render, a tiny open-file limit
// and hostile inputs. Each row checks the exit status, the message and what
// is left in the folder afterwards.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/catalogue.h"
#include "host/output.h"
#include "host/render.h"
#include "host/source.h"

namespace {

using Names = std::set<std::string>;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Dot files are listed too, so a hidden temporary file left by a render counts as left behind. A
// folder that cannot be opened gives the empty set.
Names Listing(const std::string &dir) {
    Names names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

Names Sequence(const std::string &stem, int n) {
    Names names;
    for (int k = 0; k < n; ++k) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s_%04d.png", stem.c_str(), k);
        names.insert(buf);
    }
    return names;
}

// Where the child's standard streams go.
enum class Stream { kFile, kClosed, kDevFull, kPipe };

// The rows below build this from nested braces by position: arguments, stdout, stdin, input bytes,
// open-file limit, file-size limit. A new constructor parameter belongs at the end, or the
// existing rows change meaning. `unprivileged` is not a parameter and has to be set on a finished
// object.
struct Child {
    Child(std::vector<std::string> a, Stream o = Stream::kFile, Stream i = Stream::kFile, std::string bytes = "",
          rlim_t files = 0, rlim_t size = 0)
        : args(std::move(a)), out(o), in(i), input(std::move(bytes)), openFiles(files), fileSize(size) {}
    std::vector<std::string> args;
    Stream out;
    Stream in;          // kFile: /dev/null
    std::string input;  // written to a kPipe standard input
    rlim_t openFiles;   // RLIMIT_NOFILE when not 0
    rlim_t fileSize;    // RLIMIT_FSIZE in bytes when not 0
    bool unprivileged = false;  // run as "nobody" when the tests run as root
};

// `status` stays -1 when the pipe, the fork or the wait fails, which no exit status or signal can
// equal, so a failed launch cannot pass for an expected result.
struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    long maxRssKb = 0;
};

// Runs erasefx in `dir` as a shell would after its redirections and
// ulimits; `during` runs while the child does (with its pid).
Outcome RunChild(const std::string &dir, const Child &c, const std::function<void(pid_t)> &during = nullptr) {
    // The captures lie beside the folder, not in it, so that Listing never counts them. The child
    // opens these paths after its chdir while the parent reads them from its own working folder,
    // so `dir` has to be absolute for both to mean the same file.
    const std::string outPath = dir + "/../stdout.txt", errPath = dir + "/../stderr.txt";
    std::vector<std::string> all = {ERASEFX_CLI};
    all.insert(all.end(), c.args.begin(), c.args.end());
    // The argument array is built before the fork, since the child may not allocate. Its pointers
    // lead into the strings of `all`, which must not change from here on.
    std::vector<char *> argv;
    for (auto &a : all) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (c.in == Stream::kPipe && pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (chdir(dir.c_str()) != 0) _exit(126);
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        // A closed descriptor makes writes fail with "Bad file descriptor", which the rows look
        // for; /dev/full opens normally and fails on writing with "No space left on device".
        if (c.out == Stream::kClosed) {
            close(1);
        } else {
            fd = c.out == Stream::kDevFull ? open("/dev/full", O_WRONLY)
                                           : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            close(fd);
        }
        if (c.in == Stream::kClosed) {
            close(0);
        } else if (c.in == Stream::kPipe) {
            dup2(pipeFds[0], 0);
            close(pipeFds[0]);
            // The child must drop its own copy of the write end, or it would never see the end of
            // its standard input, even after the parent has closed the other copy.
            close(pipeFds[1]);
        } else {
            // With standard output closed, this open can be given the free descriptor 1. Closing
            // it after the copy to 0 leaves standard output closed again, as the row asked.
            fd = open("/dev/null", O_RDONLY);
            dup2(fd, 0);
            close(fd);
        }
        // SIGQUIT dumps core by default, and a core file could land in the child's working folder,
        // which is the one the tests list. The limits come after the redirections, so the opens
        // above are not subject to them.
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Soft and hard limit are set together, so that an unprivileged child cannot raise the
        // soft one again.
        if (c.openFiles) {
            const rlimit l = {c.openFiles, c.openFiles};
            setrlimit(RLIMIT_NOFILE, &l);
        }
        // A write past this limit raises SIGXFSZ, whose default action ends the process; only when
        // the signal is ignored or handled does the write fail with "File too large". The rows
        // expect that message and exit status 1, so a child killed by the signal fails them with
        // 128 + SIGXFSZ.
        if (c.fileSize) {
            const rlimit l = {c.fileSize, c.fileSize};
            setrlimit(RLIMIT_FSIZE, &l);
        }
        // Root writes into read-only folders; nobody does not.
        if (c.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        // The handled signals start at their defaults, as from a shell.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
        // The signal mask survives exec, so a signal blocked in the test runner would otherwise
        // stay blocked in erasefx and never end it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. As in a shell, 127 means the program could not be
        // started; 126 above means its surroundings could not be set up.
        _exit(127);
    }
    Outcome o;
    if (pid < 0) return o;
    if (c.in == Stream::kPipe) {
        // Once the parent's read end is closed, writing to a child that has exited fails instead
        // of filling the pipe and blocking. Ignoring SIGPIPE turns that failure into an error
        // return rather than the death of the test runner. It stays ignored afterwards and would
        // be inherited through exec, which is one reason why the child resets its signals.
        close(pipeFds[0]);
        std::signal(SIGPIPE, SIG_IGN);
        const char *p = c.input.data();
        size_t left = c.input.size();
        // A pipe may take only part of the data at a time. A failed write just ends the loop: a
        // child may refuse its input after a few bytes, and its status and message are what the
        // test judges.
        while (left > 0) {
            const ssize_t n = write(pipeFds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= size_t(n);
        }
        // This close is what gives the child its end of input, so it has to come before the wait.
        close(pipeFds[1]);
    }
    // The callback runs before the child is waited for. Even a child that has already exited keeps
    // its pid until then, so a signal sent from here cannot reach some other process. Any piped
    // input has been written by now.
    if (during) during(pid);
    int status = 0;
    rusage usage{};
    // wait4 reports the resource use of this one child, so the peak memory of earlier children
    // does not leak into the figure.
    if (wait4(pid, &status, 0, &usage) == pid) {
        // A child that exits with 1 gives 1; one killed by SIGTERM (15) gives 143. A program that
        // catches the signal and exits with 143 looks the same here.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.maxRssKb = usage.ru_maxrss;
    }
    o.out = ReadFile(outPath);
    o.err = ReadFile(errPath);
    return o;
}

// Waits up to ten seconds for `ready` to hold of the folder's listing.
bool WaitFor(const std::string &dir, const std::function<bool(const Names &)> &ready) {
    // The steady clock keeps the deadline right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (ready(Listing(dir))) return true;
        // The folder is polled, so a state lasting less than about two milliseconds can be missed.
        // Conditions should describe something that persists or grows, such as a count reached.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A name needs at least one character before the suffix: "a.part" counts and ".part" alone does
// not.
bool AnyPart(const Names &names) {
    for (const std::string &n : names)
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0) return true;
    return false;
}

// Uses the same suffix test as AnyPart; each match adds 1.
int CountParts(const Names &names) {
    int k = 0;
    for (const std::string &n : names) k += n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0;
    return k;
}

// The signal test takes the first name with the output's prefix as the sign that the final renames
// have begun. That holds only while temporary names do not start with the same prefix.
bool AnyVisible(const Names &names, const std::string &prefix) {
    for (const std::string &n : names)
        if (n.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// The name goes into the shell command unquoted, so it has to be a plain word.
bool HaveTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::string(ERASEFX_TEST_WORK) + "/" + info->test_suite_name() + "." + info->name();
        // The working folder sits one level below the test's root, which leaves room beside it for
        // the captured streams and the probe output.
        dir_ = root_ + "/files";
        // An earlier run may have left a read-only folder, whose contents rm could not delete, so
        // write permission is restored first. On a first run the chmod fails, which is ignored;
        // the mkdir runs only if the removal succeeded.
        std::system(("chmod -R u+w '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "' && mkdir -p '" + dir_ + "'").c_str());
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::string root_, dir_;
};

// A tiny PNG of any size: one IDAT of zlib "stored" blocks, so no library
// is needed to write it.
std::string Png(uint32_t width, uint32_t height) {
    // PNG integers have their high byte first: 16385 is written as 00 00 40 01.
    auto be32 = [](std::string &s, uint32_t v) {
        for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xff));
    };
    // The CRC-32 that PNG prescribes, worked out bit by bit without a table. `0u - (c & 1u)` is
    // all ones when the low bit is set and 0 otherwise, so the polynomial is applied only for a
    // set bit.
    auto crc = [](const std::string &s) {
        uint32_t c = 0xffffffffu;
        for (unsigned char b : s) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](std::string &png, const std::string &type, const std::string &data) {
        be32(png, uint32_t(data.size()));
        png += type + data;
        be32(png, crc(type + data));
    };
    std::string raw;
    // Each row is one filter byte, 0 for "none", and three bytes a pixel. A 16385x2 picture thus
    // has 2 * (1 + 49155) = 98312 raw bytes.
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(size_t(width) * 3, '\x40');
    }
    std::string z = "\x78\x01";
    uint32_t a = 1, b = 0;
    // Adler-32 over the uncompressed bytes. Reducing at every step keeps both sums below 65521, so
    // they cannot overflow.
    for (unsigned char ch : raw) a = (a + ch) % 65521, b = (b + a) % 65521;
    // A stored block holds at most 65535 bytes: 98312 raw bytes become blocks of 65535 and 32777,
    // and only the second carries the final flag. The `at == 0` test lets empty data through once,
    // since the stream needs a final block even then.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? '\1' : '\0');
        // The length goes low byte first, followed by its complement. For 32777 (0x8009) the four
        // bytes are 09 80 f6 7f.
        z.push_back(char(n & 0xff));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xff));
        z.push_back(char((~n >> 8) & 0xff));
        z += raw.substr(at, n);
        at += n;
        if (last) break;
    }
    // Unlike the block lengths, the closing checksum is stored high byte first.
    be32(z, (b << 16) | a);
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    // Eight bits a channel, RGB, and zeros for compression, filter and interlace. The explicit
    // length is needed because the literal contains zero bytes, which would otherwise end the
    // string after two characters.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// ------------------------------------------------------- devices and folders

struct Row {
    const char *what;
    Child child;
    int status;
    std::string message;  // in stderr; empty: stderr holds no "erasefx:" line
    Names extra;          // files expected besides those made before the run
};

void RunRows(const std::string &dir, const std::vector<Row> &rows) {
    // Taken once for all rows. Each row removes the files it expected, so the next starts from the
    // same listing; an unexpected file makes its own row fail and, as it stays, the later ones
    // too.
    const Names before = Listing(dir);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const Outcome o = RunChild(dir, r.child);
        EXPECT_EQ(o.status, r.status) << o.err;
        if (r.message.empty()) {
            // Other text on stderr is tolerated in a successful run; only erasefx's own lines are
            // ruled out.
            EXPECT_EQ(o.err.find("erasefx: "), std::string::npos) << o.err;
        } else {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(o.err.rfind("erasefx: ", 0), 0u) << o.err;
            EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line, and only erasefx's:\n" << o.err;
        }
        Names want = before;
        want.insert(r.extra.begin(), r.extra.end());
        EXPECT_EQ(Listing(dir), want) << "files left behind or missing";
        for (const std::string &f : r.extra) std::remove((dir + "/" + f).c_str());
    }
}

TEST_F(Faults, DevicesFoldersAndStandardStreams) {
    // Made before RunRows takes its first listing, so the folder counts as present from the start
    // and not as left behind.
    mkdir(Path("ro").c_str(), 0555);
    // The numbers at the end of the limit rows are the open-file limit (0, unchanged) and the file
    // size in bytes. Twenty 320x180 frames take at least 1152000 bytes even at one byte a pixel,
    // so the 100000-byte limit is sure to strike partway through the Y4M file.
    std::vector<Row> rows = {
        {"list to a full device", {{"list"}, Stream::kDevFull}, 1, "cannot write standard output: No space left on device", {}},
        {"list to a closed stdout", {{"list"}, Stream::kClosed}, 1, "cannot write standard output: Bad file descriptor", {}},
        {"--help to a full device", {{"--help"}, Stream::kDevFull}, 1, "cannot write standard output: No space left on device", {}},
        {"render --help to a closed stdout", {{"render", "--help"}, Stream::kClosed}, 1, "cannot write standard output: Bad file descriptor", {}},
        {"Y4M to a full stdout", {{"render", "erase", "--size", "64x36", "--frames", "3", "-o", "-", "-q"}, Stream::kDevFull}, 1,
         "standard output: write failed: No space left on device", {}},
        {"Y4M to a closed stdout", {{"render", "erase", "--size", "64x36", "--frames", "3", "-o", "-", "-q"}, Stream::kClosed}, 1,
         "standard output: write failed: Bad file descriptor", {}},
        // A file output does not need standard output at all.
        {"file render with a closed stdout", {{"render", "erase", "--size", "64x36", "--frames", "3", "-o", "ok.y4m", "-q"}, Stream::kClosed},
         0, "", {"ok.y4m"}},
        {"closed stdin", {{"render", "erase", "--from", "-", "-o", "o.y4m"}, Stream::kFile, Stream::kClosed}, 1,
         "standard input: it is closed", {}},
        {"empty stdin", {{"render", "erase", "--from", "-", "-o", "o.y4m"}, Stream::kFile, Stream::kFile}, 1,
         "standard input: file is empty", {}},
        {"closed stdin and a file output", {{"render", "erase", "--to", "-", "--size", "8x8", "-o", "o.png"}, Stream::kFile, Stream::kClosed}, 1,
         "standard input: it is closed", {}},
        {"file size limit, Y4M", {{"render", "erase", "--size", "320x180", "--frames", "20", "-o", "big.y4m", "-q"}, Stream::kFile, Stream::kFile, "", 0, 100000}, 1,
         "big.y4m: write failed: File too large", {}},
        {"file size limit, mp4", {{"render", "erase", "--size", "320x180", "--frames", "50", "-o", "big.mp4", "-q"}, Stream::kFile, Stream::kFile, "", 0, 4096}, 1,
         "big.mp4: ", {}},
        {"file size limit, PNG", {{"render", "erase", "--size", "320x180", "--frames", "5", "-o", "big.png", "-q"}, Stream::kFile, Stream::kFile, "", 0, 2000}, 1,
         "cannot write big_0000.png: File too large", {}},
        {"missing folder", {{"render", "erase", "--frames", "2", "-o", "nowhere/o.png"}}, 1, "cannot write nowhere/o_0000.png: folder nowhere/ does not exist", {}},
        {"missing folder, mp4", {{"render", "erase", "--frames", "2", "-o", "nowhere/o.mp4"}}, 1, "cannot write nowhere/o.mp4: folder nowhere/ does not exist", {}},
    };
    // Each pair is the path given to -o and the path the message names. They differ for PNG, where
    // the render is a sequence and fails on its first numbered file.
    for (const auto &[out, shown] : {std::pair<std::string, std::string>{"ro/o.y4m", "ro/o.y4m"}, {"ro/o.png", "ro/o_0000.png"},
                                     {"ro/o.mp4", "ro/o.mp4"}}) {
        Child c({"render", "erase", "--frames", "2", "-o", out});
        c.unprivileged = true;
        rows.push_back({"read-only folder", c, 1, "cannot write " + shown + ": Permission denied", {}});
    }
    RunRows(dir_, rows);
    // RunRows lists only the top folder, so files left inside the read-only one need this check of
    // their own.
    EXPECT_EQ(Listing(Path("ro")), Names{});
}

// ------------------------------------------------------------ open files

// Every frame of a sequence is written and closed in turn; none holds a file
// open until the end.
TEST_F(Faults, PngSequenceOfAnyLengthUnderATinyOpenFileLimit) {
    // 300 frames against a limit of 64 descriptors, standard streams included: keeping one open
    // per frame would fail long before the end.
    const int n = 300;
    const Outcome o = RunChild(dir_, {{"render", "erase", "--size", "16x8", "--frames", std::to_string(n), "-o", "p.png", "-q"},
                                 Stream::kFile, Stream::kFile, "", 64});
    ASSERT_EQ(o.status, 0) << o.err;
    // The exact set of names also shows that no temporary file remains.
    EXPECT_EQ(Listing(dir_), Sequence("p", n));
}

// ----------------------------------------------------------------- signals

struct SignalPoint {
    const char *what;
    std::string out;
    // Large enough that the render should still be running when `when` comes true; the signal cuts
    // it short.
    int frames;
    // When the signal is sent: a condition on the folder's listing.
    std::function<bool(const Names &)> when;
    bool completeAllowed;  // a signal during the final renames may find them done
};

TEST_F(Faults, EverySignalAtSeveralPointsLeavesNothingBehind) {
    // The "at once" signal may arrive before erasefx has installed any handler. The default action
    // then ends the child, and RunChild reports the same 128 + signal as for a handled one. The
    // 5000-frame point leaves 1000 frames still to render, so the final renames should not have
    // begun.
    const std::vector<SignalPoint> points = {
        {"at once", "q.y4m", 2000, [](const Names &) { return true; }, false},
        {"first temporary file, Y4M", "q.y4m", 100000, AnyPart, false},
        {"first temporary file, mp4", "q.mp4", 100000, AnyPart, false},
        {"5000 frames into a PNG sequence", "s.png", 6000, [](const Names &n) { return CountParts(n) >= 5000; }, false},
        {"during the renames of a PNG sequence", "s.png", 3000, [](const Names &n) { return AnyVisible(n, "s_"); }, true},
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const SignalPoint &p : points) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + p.what);
            bool sent = false;
            const Outcome o = RunChild(dir_, {{"render", "erase", "--size", "16x8", "--frames", std::to_string(p.frames), "-o", p.out, "--jobs", "2", "-q"}},
                                  [&](pid_t pid) {
                                      // The signal is sent even when the wait timed out, so that a
                                      // missed point does not leave the test waiting for a render
                                      // of up to 100000 frames. `sent` reports the miss
                                      // afterwards.
                                      sent = WaitFor(dir_, p.when);
                                      kill(pid, sig);
                                  });
            EXPECT_TRUE(sent) << "the render ended before the point was reached";
            EXPECT_EQ(o.err, "");
            const Names left = Listing(dir_);
            // An empty folder takes the other branch even where completion is allowed: if nothing
            // was kept, the status has to show the signal.
            if (p.completeAllowed && !left.empty()) {
                // The renames ran to the end first; the render may even have
                // exited before the signal was taken.
                EXPECT_EQ(left, Sequence("s", p.frames)) << "a sequence is complete or absent";
                EXPECT_TRUE(o.status == 128 + sig || o.status == 0) << o.status;
            } else {
                EXPECT_EQ(o.status, 128 + sig) << o.err;
                EXPECT_EQ(left, Names{}) << "files left behind";
            }
            // The second pattern removes hidden files, which `*` does not match, and spares "."
            // and "..". Without a clean folder, leftovers could meet the next point's condition
            // before its render had written anything.
            std::system(("rm -f '" + dir_ + "'/* '" + dir_ + "'/.[!.]*").c_str());
        }
    }
}

// ---------------------------------------------------------- hostile inputs

// A header promising huge frames over a few bytes of data: refused before the
// frame is allocated, from a file and from a pipe alike.
TEST_F(Faults, SmallY4mWithAHugeHeaderAllocatesLittle) {
    // A 16384x16384 frame in 4:4:4 takes 3 * 268435456 bytes, or 768 MiB, of which only 80 bytes
    // follow.
    const std::string y4m = "YUV4MPEG2 W16384 H16384 F25:1 C444\nFRAME\n" + std::string(80, 'x');
    WriteFile(Path("huge.y4m"), y4m);
    const Outcome file = RunChild(dir_, {{"render", "erase", "--from", "huge.y4m", "--size", "64x36", "-o", "o.y4m"}});
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("erasefx: huge.y4m: truncated frame 0"), std::string::npos) << file.err;
    // 200 MiB is well below the 768 MiB of one promised frame, so a reader that allocates and
    // fills the frame first would show up here.
    EXPECT_LT(file.maxRssKb, 200 * 1024) << "peak RSS in KiB";
    // A pipe has no file size to hold against the header, so this case cannot be refused in the
    // way a regular file could.
    const Outcome piped = RunChild(dir_, {{"render", "erase", "--from", "-", "--size", "64x36", "-o", "o.y4m"}, Stream::kFile, Stream::kPipe, y4m});
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("erasefx: standard input: truncated frame 0"), std::string::npos) << piped.err;
    EXPECT_LT(piped.maxRssKb, 200 * 1024) << "peak RSS in KiB";
    // Only the input remains: a refused render leaves neither its output nor a temporary file.
    EXPECT_EQ(Listing(dir_), Names{"huge.y4m"});
}

// One size limit for every source of a size, checked before any encoder
// opens, in erasefx's own words and without the media libraries' log.
TEST_F(Faults, SizeLimitHoldsForEverySourceOfASize) {
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    // One picture far over the limit, one a single pixel over and one exactly on it, all very low
    // so that they stay small on disk.
    WriteFile(Path("wide.png"), Png(100000, 1));
    WriteFile(Path("w16385.png"), Png(16385, 2));
    WriteFile(Path("w16384.png"), Png(16384, 2));
    const std::string limit = "larger than erasefx renders (16384 pixels a side)";
    // The limit concerns the size rendered, not the size of the input: the 100000-pixel picture is
    // accepted once --size brings it down to 64x2, and 16384 itself passes.
    RunRows(dir_, {
        {"100000x1 PNG to Y4M", {{"render", "erase", "--from", "wide.png", "--frames", "2", "-o", "o.y4m"}}, 1, "wide.png is 100000x1: " + limit, {}},
        {"100000x1 PNG to mp4", {{"render", "erase", "--from", "wide.png", "--frames", "2", "-o", "o.mp4"}}, 1, "wide.png is 100000x1: " + limit, {}},
        {"16385 wide PNG to mp4", {{"render", "erase", "--from", "w16385.png", "--frames", "2", "-o", "o.mp4"}}, 1, "w16385.png is 16385x2: " + limit, {}},
        {"16385 wide PNG to webm", {{"render", "erase", "--from", "w16385.png", "--frames", "2", "-o", "o.webm"}}, 1, "w16385.png is 16385x2: " + limit, {}},
        {"16385 wide PNG to PNG", {{"render", "erase", "--from", "w16385.png", "--at", "0", "-o", "o.png"}}, 1, "w16385.png is 16385x2: " + limit, {}},
        {"scaled down with --size", {{"render", "erase", "--from", "wide.png", "--size", "64x2", "--frames", "2", "-o", "o.y4m", "-q"}}, 0, "", {"o.y4m"}},
        {"the limit itself", {{"render", "erase", "--from", "w16384.png", "--frames", "1", "-o", "o.y4m", "-q"}}, 0, "", {"o.y4m"}},
    });
}

// ------------------------------------------------------ interlace and aspect

// ffprobe's field order and sample aspect ratio of the first video stream.
std::string ProbeScan(const std::string &dir, const std::string &file) {
    const std::string out = dir + "/../probe.txt";
    // Errors go into the same file, so a warning from ffprobe also makes the comparison fail. The
    // fields come back in ffprobe's own order, not in the order asked for, and the expected
    // strings follow that.
    const std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries stream=field_order,sample_aspect_ratio "
                            "-of default=noprint_wrappers=1 '" + dir + "/" + file + "' > '" + out + "' 2>&1";
    if (std::system(cmd.c_str()) != 0) return "ffprobe failed";
    std::string s = ReadFile(out);
    // Joins the key=value lines into one string; the last newline becomes the trailing space seen
    // in the expected values.
    for (char &c : s) c = c == '\n' ? ' ' : c;
    return s;
}

// The first input's Y4M tags carried to every output that holds them, and
// refused by name where the output cannot.
TEST_F(Faults, InterlaceAndAspectTagsAreCarriedOrRefused) {
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    // One 32x18 frame in 4:2:0: 576 bytes of luma and two chroma planes of 16 * 9 = 144, together
    // 864.
    const std::string frame(32 * 18 + 2 * 16 * 9, '\x50');
    // Writes one frame for each entry of `frameTags`; an empty entry gives a plain FRAME line.
    auto clip = [&](const std::string &tags, const std::vector<std::string> &frameTags) {
        std::string y4m = "YUV4MPEG2 W32 H18 F25:1 " + tags + " C420jpeg\n";
        for (const std::string &t : frameTags) y4m += (t.empty() ? "FRAME\n" : "FRAME " + t + "\n") + frame;
        return y4m;
    };
    WriteFile(Path("tt.y4m"), clip("It A128:117", {"", "", ""}));
    WriteFile(Path("bb.y4m"), clip("Ib A10:11", {"", "", ""}));
    WriteFile(Path("mixed.y4m"), clip("Im A1:1", {"Itpi", "Ibpi", "Ippp"}));
    WriteFile(Path("wide.y4m"), clip("Ip A128:117", {"", ""}));
    WriteFile(Path("nine.y4m"), clip("Ip A9:8", {"", ""}));
    struct Case {
        std::string from, out;
        std::string want;  // Y4M: the header's I and A tags and each FRAME line; else ffprobe's view
        std::string message;  // when refused
    };
    const Case cases[] = {
        {"tt.y4m", "o.y4m", "It A128:117|FRAME|FRAME|FRAME", ""},
        {"bb.y4m", "o.y4m", "Ib A10:11|FRAME|FRAME|FRAME", ""},
        // Each frame keeps the tag of the first input's frame; the last repeats.
        {"mixed.y4m", "o.y4m", "Im A1:1|FRAME Itpi|FRAME Ibpi|FRAME Ippp", ""},
        {"tt.y4m", "o.mp4", "sample_aspect_ratio=128:117 field_order=tt ", ""},
        {"bb.y4m", "o.mkv", "sample_aspect_ratio=10:11 field_order=bb ", ""},
        {"tt.y4m", "o.mov", "sample_aspect_ratio=128:117 field_order=tt ", ""},
        {"wide.y4m", "o.png", "sample_aspect_ratio=128:117 field_order=unknown ", ""},
        {"nine.y4m", "o.gif", "sample_aspect_ratio=9:8 field_order=unknown ", ""},
        {"nine.y4m", "o.webm", "sample_aspect_ratio=9:8 field_order=unknown ", ""},
        {"tt.y4m", "o.png", "", "o.png: .png cannot hold interlaced fields (the first input is tagged It)"},
        {"tt.y4m", "o.gif", "", "o.gif: .gif cannot hold interlaced fields"},
        {"bb.y4m", "o.webm", "", "o.webm: .webm cannot hold interlaced fields (the first input is tagged Ib)"},
        {"mixed.y4m", "o.mp4", "", "o.mp4: mixed interlacing (a Y4M Im input) is kept in .y4m output only"},
        {"wide.y4m", "o.gif", "", "o.gif: .gif cannot hold the aspect ratio 128:117 of the first input exactly"},
        {"wide.y4m", "o.webm", "", "o.webm: .webm cannot hold the aspect ratio 128:117 of the first input exactly at 32"},
    };
    const Names before = Listing(dir_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.out);
        // With --frames 3 a PNG output becomes a numbered sequence, of which the first picture is
        // probed.
        const bool png = c.out == "o.png";
        const Outcome o = RunChild(dir_, {{"render", "erase", "--from", c.from, "--frames", "3", "-o", c.out, "-q"}});
        if (!c.message.empty()) {
            EXPECT_EQ(o.status, 1);
            // A prefix test, so an expected message may stop before the end of the line.
            EXPECT_EQ(o.err.rfind("erasefx: " + c.message, 0), 0u) << o.err;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
            EXPECT_EQ(Listing(dir_), before);
            continue;
        }
        ASSERT_EQ(o.status, 0) << o.err;
        const std::string file = png ? "o_0000.png" : c.out;
        if (c.out == "o.y4m") {
            const std::string y4m = ReadFile(Path(file));
            const size_t i = y4m.find(" I"), a = y4m.find(" A");
            std::string got = y4m.substr(i + 1, y4m.find(' ', a + 1) - i - 1);
            // Starts after the header line, collects each FRAME line and then jumps over 864 bytes
            // of picture. This works only while the output keeps the input's size and chroma
            // layout.
            for (size_t at = y4m.find('\n') + 1; at < y4m.size();) {
                const size_t end = y4m.find('\n', at);
                got += '|';
                got.append(y4m, at, end - at);
                at = end + 1 + frame.size();
            }
            EXPECT_EQ(got, c.want);
        } else {
            EXPECT_EQ(ProbeScan(dir_, file), c.want);
        }
        // The next case may be a refusal, which compares the folder with `before`, so all outputs
        // have to go. The inputs match neither pattern.
        std::system(("rm -f '" + dir_ + "'/o.* '" + dir_ + "'/o_*").c_str());
    }
}

// ------------------------------------------------------------ memory budget

class CountingSink : public host::Sink {
public:
    // Stands in for an output that keeps `held` bytes of buffers; it discards pictures, since only
    // the planning is under test.
    explicit CountingSink(uint64_t held) : held_(held) {}
    bool Write(const host::Picture &, std::string &) override { return true; }
    bool Finish(std::string &) override { return true; }
    uint64_t HeldBytes() const override { return held_; }

private:
    uint64_t held_;
};

// A clip: frames never repeat, so every slot holds inputs of its own.
class ClipReader : public host::FrameReader {
public:
    int Width() const override { return 64; }
    int Height() const override { return 64; }
    // No frame is ever read in the memory test, so there is none to deliver.
    bool Next(const host::Target &, host::Picture &, std::string &) override { return false; }
};

// Everything a render holds, against the budget: the workers and the window
// chosen, and what they hold, for the largest frames and for clips.
TEST(Memory, BudgetCountsInputsWindowSlotsAndBuffers) {
    host::Catalogue cat;
    std::string error;
    ASSERT_TRUE(cat.Load(ERASEFX_PLUGIN, error)) << error;
    const uint64_t mib = 1 << 20, budget = host::kDefaultMemoryBudget;
    struct Case {
        const char *row;
        int side, frames, jobs;
        bool clips;
        uint64_t sinkBytes;
        int wantJobs, wantWindow;
        // 0 leaves the held size unchecked.
        uint64_t wantHeldMib;
        bool over;
    };
    // Frame sizes in MiB: "erase" takes 1.5 bytes a pixel, so 384 at 16384 a side;
    // "roll_right_top" takes 3, so 768 there and 192 at 8192. Three "erase" workers hold from, to
    // and three outputs, 5 * 384 = 1920; a fourth would make 2304 and pass 2048. From clips, two
    // slots at 8192 hold 384 + 2 * 576 = 1536, and a third would make 2112.
    const Case cases[] = {
        // 4:4:4 at the largest size: from, to and one output already pass 2 GiB.
        {"roll_right_top", 16384, 3, 15, false, 0, 1, 1, 3 * 768, true},
        {"erase", 16384, 3, 15, false, 0, 3, 3, 5 * 384, false},
        {"erase", 16384, 100, 15, false, 0, 3, 3, 5 * 384, false},
        // The sink's RGB picture takes one slot's room.
        {"erase", 16384, 100, 15, false, 6 * 256 * mib, 0, 0, 0, true},
        {"roll_right_top", 8192, 100, 15, false, 0, 8, 8, 2 * 192 + 8 * 192, false},
        // From clips each slot holds its own from and to.
        {"roll_right_top", 8192, 100, 15, true, 0, 2, 2, 2 * 192 + 2 * 3 * 192, false},
        {"erase", 1920, 100, 15, true, 0, 15, 17, 0, false},
        {"erase", 64, 1, 15, true, 0, 1, 1, 0, false},
        {"erase", 64, 2, 15, false, 0, 2, 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.side) + (c.clips ? " clips" : " stills"));
        const host::Row *row = cat.Find(c.row, error);
        ASSERT_NE(row, nullptr);
        const host::Target t{c.side, c.side, host::LayoutForFlag(row->flag)};
        // Called once for each source, because a Source takes over the reader it is given.
        auto reader = [&]() -> std::unique_ptr<host::FrameReader> {
            if (c.clips) return std::make_unique<ClipReader>();
            return host::OpenBuiltin('A');
        };
        host::Source a(reader(), "a", t), b(reader(), "b", t);
        host::RenderPlan plan;
        plan.row = row;
        plan.frames = c.frames;
        plan.jobs = c.jobs;
        plan.width = plan.height = c.side;
        const host::MemoryPlan m = host::PlanMemory(plan, a, b, CountingSink(c.sinkBytes));
        const uint64_t f = host::Picture::BytesFor(c.side, c.side, t.layout);
        EXPECT_EQ(m.frameBytes, f);
        EXPECT_EQ(m.overBudget, c.over);
        // When even the smallest plan does not fit, one worker and a window of one are reported
        // along with the excess, and the table's wanted numbers are not compared.
        if (c.over) {
            EXPECT_EQ(m.jobs, 1);
            EXPECT_EQ(m.window, 1);
            EXPECT_GT(m.heldBytes, budget);
            continue;
        }
        EXPECT_EQ(m.jobs, c.wantJobs);
        EXPECT_EQ(m.window, c.wantWindow);
        if (c.wantHeldMib) {
            EXPECT_EQ(m.heldBytes, c.wantHeldMib * mib);
        }
        EXPECT_LE(m.heldBytes, budget);
        // One more frame in flight would not fit, unless the window is full.
        const uint64_t perSlot = f * (c.clips ? 3 : 1);
        // The window is full at two more than the workers or at the number of frames, whichever is
        // smaller. Below that, the plan must be the largest that fits: eight slots at 8192 hold
        // 1920 MiB, and 192 more would pass 2048.
        if (m.window < m.jobs + 2 && m.window < c.frames) {
            EXPECT_GT(m.heldBytes + perSlot, budget);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers add memory of their own to the process, so its peak size says little about the
// frames held.
constexpr bool kPlainBuild = false;
#else
constexpr bool kPlainBuild = true;
#endif

// Peak RSS of a real render stays within --memory: many threads asked for,
// fewer given, with a notice.
TEST_F(Faults, RenderStaysWithinItsMemoryBudget) {
    // The smallest render gives the memory taken by the program and its libraries, which is
    // subtracted below.
    const Outcome base = RunChild(dir_, {{"render", "roll_right_top", "--size", "16x16", "--frames", "1", "-o", "-", "-q"}});
    ASSERT_EQ(base.status, 0) << base.err;
    // A 2048x2048 frame at 3 bytes a pixel is 12 MiB. From, to and 14 outputs make 16 * 12 = 192
    // MiB; a fifteenth would make 204 and pass the 200 allowed. -q is left out here so that the
    // notice is printed.
    const Outcome o = RunChild(dir_, {{"render", "roll_right_top", "--size", "2048x2048", "--frames", "40", "--jobs", "15",
                                       "--memory", "200", "-o", "-"}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("erasefx: notice: --jobs 15 reduced to 14 to hold 2048x2048 frames within the 200 MiB budget"),
              std::string::npos) << o.err;
    if (kPlainBuild) {
        // Both peaks are in KiB, so the budget is converted from MiB to match.
        EXPECT_LE(o.maxRssKb - base.maxRssKb, 200 * 1024) << "peak RSS above the empty render's, KiB";
    }
}

}  // namespace
