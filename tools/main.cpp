// erasefx: the command-line host. Loads the plug-in at run time, reads its
// catalogue through the three entry points, and renders transitions between
// pictures and clips.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/output.h"
#include "host/platform.h"
#include "host/temp_file.h"
#include "tools/commands.h"

int RunLumas(int argc, char **argv);  // tools/lumas.cpp, with its own options

namespace cli {

int Usage(const std::string &command, const std::string &message) {
    std::fprintf(stderr, "erasefx: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'erasefx %s--help'.\n", command.empty() ? "" : (command + " ").c_str());
    return kExitUsage;
}

int Fail(const std::string &message) {
    std::fprintf(stderr, "erasefx: %s\n", message.c_str());
    return kExitFailure;
}

int JobsOf(const Options &o) {
    if (o.jobs > 0) return o.jobs;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

std::string FormatSeconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

namespace {

int RunCommand(int argc, char **argv) {
    if (argc < 2) {
        std::fputs(HelpText(Command::None), stderr);
        return kExitUsage;
    }
    if (std::string(argv[1]) == "lumas") return RunLumas(argc, argv);
    const Parsed p = Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!p.ok) return Usage(p.command, p.error);
    const Options &o = p.options;
    if (o.help) {
        // A help text longer than the stream's buffer meets a failed write here, not at the final flush.
        errno = 0;
        if (std::fputs(HelpText(o.command), stdout) < 0)
            return Fail(std::string("cannot write standard output: ") + std::strerror(errno ? errno : EIO));
        return 0;
    }
    try {
        switch (o.command) {
            case Command::List: return RunList(o);
            case Command::Render: return RunRender(o);
            case Command::Sheet: return RunSheet(o);
            case Command::Join: return RunJoin(o);
            case Command::None: break;
        }
    } catch (const std::bad_alloc &) {
        return Fail("out of memory");
    }
    return Usage("", "no command");
}

}  // namespace

}  // namespace cli

int main(int argc, char **argv) {
    // Before any thread starts and before any file is made.
    host::GuardStandardStreams();
    host::InstallInterruptCleanup();
    const int status = cli::RunCommand(argc, argv);
    // Output lost on a full or closed standard output is a failure too.
    std::string error;
    if (!host::FlushStandardOutput(error) && status == 0) return cli::Fail(error);
    return status;
}
