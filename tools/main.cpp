// erasefx: the command-line host. Loads the plug-in at run time, reads its
// catalogue through the three entry points, and renders transitions between
// pictures and clips.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/catalogue.h"
#include "host/media.h"
#include "host/output.h"
#include "host/picture.h"
#include "host/platform.h"
#include "host/render.h"
#include "host/sheet.h"
#include "host/source.h"

int RunLumas(int argc, char **argv);  // tools/lumas.cpp

namespace {

using namespace host;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxFrames = 1000000;
constexpr int kMaxSide = kMaxRenderSide;

const char kMainHelp[] =
    "usage: erasefx COMMAND [OPTIONS]\n"
    "\n"
    "Renders the transitions of the erasefx plug-in between two pictures or clips.\n"
    "\n"
    "commands:\n"
    "  list      show the plug-in's catalogue\n"
    "  render    render one transition to a clip, a PNG sequence or one picture\n"
    "  sheet     draw a contact sheet of one transition or all of them\n"
    "  lumas     write luma maps for the luma wipes of other editors\n"
    "\n"
    "Run 'erasefx COMMAND --help' for a command's options.\n"
    "Exit status: 0 on success, 1 when a file, the plug-in or rendering fails,\n"
    "2 for a malformed command line.\n";

const char kListHelp[] =
    "usage: erasefx list [--plugin PATH]\n"
    "\n"
    "Shows the catalogue as the plug-in reports it: row number, name, flag\n"
    "(1: works on full-resolution chroma), and what each transition looks like.\n"
    "\n"
    "  --plugin PATH   the plug-in to load (default: the one built beside erasefx)\n";

const char kRenderHelp[] =
    "usage: erasefx render TRANSITION [OPTIONS]\n"
    "\n"
    "Renders TRANSITION (a catalogue name or row number) from picture A to picture B.\n"
    "\n"
    "  --from A          outgoing picture or clip (default: built-in colour bars)\n"
    "  --to B            incoming picture or clip (default: built-in rings)\n"
    "  -o OUT            output file, by extension:\n"
    "                      .y4m  YUV4MPEG2 ('-o -' writes it to standard output)\n"
    "                      .png  a numbered sequence OUT_0000.png ..., or one picture with --at\n"
    "                      .mp4 .mkv .mov (H.264), .webm (VP9), .gif\n"
    "  --frames N        number of frames (default: 2 seconds' worth)\n"
    "  --duration SECS   length in seconds instead of --frames\n"
    "  --fps R           frame rate, e.g. 25, 29.97 or 30000/1001 (default 25)\n"
    "  --size WxH        output size (default: A's size; 1920x1080 for the built-in pictures)\n"
    "  --at FRACTION     render the single frame at FRACTION (0 ... 1) of the transition\n"
    "  --jobs N          worker threads (default: all hardware threads)\n"
    "  --memory MIB      memory budget in MiB (default 2048); it counts everything the\n"
    "                    render holds: inputs, output frames in flight, conversion\n"
    "                    buffers (not the encoder's own); --jobs is lowered to fit, with\n"
    "                    a notice, and a frame too big for it renders one at a time\n"
    "  --quiet           no progress bar and no summary\n"
    "  --verbose         show the media libraries' own log lines\n"
    "  --plugin PATH     the plug-in to load\n"
    "\n"
    "Pictures repeat for every frame; from a clip, frame k takes frame k of the clip,\n"
    "and a shorter clip holds its last frame. Inputs are scaled to the output size.\n"
    "Frame k of N is rendered at position k/(N-1) of the duration (first 0, last\n"
    "the full duration); the progress record holds the duration in seconds\n"
    "(N / fps with --frames) and a fresh position for every frame.\n"
    "Output is video range, BT.709 from 720 rows up and BT.601 below. Y4M of the\n"
    "full-resolution transition (roll_right_top) is 4:4:4; encoded clips of an odd\n"
    "size are 4:4:4 where the encoder allows it.\n";

const char kSheetHelp[] =
    "usage: erasefx sheet TRANSITION|all -o OUT [OPTIONS]\n"
    "\n"
    "Draws a contact sheet: one labelled row per transition, one column per step at\n"
    "evenly spaced fractions from 0 to 1.\n"
    "\n"
    "  -o OUT          .png (or .y4m)\n"
    "  --steps N       columns (default 9, at least 2)\n"
    "  --size WxH      thumbnail size (default 192x108)\n"
    "  --from A        outgoing picture (default: built-in colour bars)\n"
    "  --to B          incoming picture (default: built-in rings)\n"
    "  --jobs N        worker threads (default: all hardware threads)\n"
    "  --quiet         no summary\n"
    "  --verbose       show the media libraries' own log lines\n"
    "  --plugin PATH   the plug-in to load\n";

int Usage(const std::string &command, const std::string &message) {
    std::fprintf(stderr, "erasefx: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'erasefx %s--help'.\n", command.empty() ? "" : (command + " ").c_str());
    return kExitUsage;
}

int Fail(const std::string &message) {
    std::fprintf(stderr, "erasefx: %s\n", message.c_str());
    return kExitFailure;
}

// Command-line options: "--name value" or "--name=value"; flags take none.
class Args {
public:
    Args(int argc, char **argv, int first) {
        for (int i = first; i < argc; ++i) items_.emplace_back(argv[i]);
    }
    // Returns false with `error` for an unknown option or a missing value.
    bool Parse(const std::vector<std::string> &valued, const std::vector<std::string> &flags, std::string &error) {
        for (size_t i = 0; i < items_.size(); ++i) {
            std::string a = items_[i];
            if (a == "-" || a.empty() || a[0] != '-') {
                positional.push_back(a);
                continue;
            }
            std::string value;
            bool hasValue = false;
            const size_t eq = a.find('=');
            if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasValue = true;
            }
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                if (hasValue) {
                    error = a + " takes no value";
                    return false;
                }
                options.emplace_back(a, "");
                continue;
            }
            if (std::find(valued.begin(), valued.end(), a) == valued.end()) {
                error = "unknown option " + a;
                return false;
            }
            if (!hasValue) {
                if (i + 1 >= items_.size()) {
                    error = a + " needs a value";
                    return false;
                }
                value = items_[++i];
            }
            options.emplace_back(a, value);
        }
        return true;
    }
    bool Has(const std::string &name) const {
        for (auto &o : options)
            if (o.first == name) return true;
        return false;
    }
    // The last value given for `name`, or `fallback`.
    std::string Get(const std::string &name, const std::string &fallback = "") const {
        std::string v = fallback;
        for (auto &o : options)
            if (o.first == name) v = o.second;
        return v;
    }

    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;

private:
    std::vector<std::string> items_;
};

bool ParseInt(const std::string &s, long long &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

bool ParseDouble(const std::string &s, double &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v);
}

bool ParseSize(const std::string &s, int &w, int &h) {
    const size_t x = s.find_first_of("xX");
    long long a, b;
    if (x == std::string::npos || !ParseInt(s.substr(0, x), a) || !ParseInt(s.substr(x + 1), b)) return false;
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) return false;
    w = int(a);
    h = int(b);
    return true;
}

// "25", "29.97" or "30000/1001" as a fraction.
bool ParseRate(const std::string &s, int &num, int &den) {
    const size_t slash = s.find('/');
    if (slash != std::string::npos) {
        long long a, b;
        if (!ParseInt(s.substr(0, slash), a) || !ParseInt(s.substr(slash + 1), b)) return false;
        if (a < 1 || b < 1 || a > 1000000 || b > 1000000 || double(a) / double(b) > 1000.0) return false;
        num = int(a);
        den = int(b);
        return true;
    }
    double r;
    if (!ParseDouble(s, r) || r <= 0.0 || r > 1000.0) return false;
    den = 1000;
    num = int(std::llround(r * 1000.0));
    if (num < 1) return false;
    for (int d : {2, 5}) // reduce 1000 by its own factors only
        while (den % d == 0 && num % d == 0) num /= d, den /= d;
    return true;
}

int DefaultJobs() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

bool ParseJobs(const Args &args, int &jobs, std::string &error) {
    jobs = DefaultJobs();
    if (!args.Has("--jobs")) return true;
    long long j;
    if (!ParseInt(args.Get("--jobs"), j) || j < 1 || j > 1024) {
        error = "--jobs must be a whole number from 1 to 1024, not \"" + args.Get("--jobs") + "\"";
        return false;
    }
    jobs = int(j);
    return true;
}

std::string FormatSeconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

// -------------------------------------------------------------------- list

int RunList(int argc, char **argv) {
    Args args(argc, argv, 2);
    std::string error;
    if (!args.Parse({"--plugin"}, {"--help", "-h"}, error)) return Usage("list", error);
    if (args.Has("--help") || args.Has("-h")) {
        std::fputs(kListHelp, stdout);
        return 0;
    }
    if (!args.positional.empty()) return Usage("list", "unexpected argument " + args.positional[0]);
    Catalogue cat;
    if (!cat.Load(args.Get("--plugin"), error)) return Fail(error);
    std::printf("plug-in %s: type \"%s\", %d transitions\n\n", cat.Path().c_str(), cat.Type().c_str(),
                int(cat.Rows().size()));
    std::printf("%3s  %-15s %4s  %s\n", "row", "name", "flag", "description");
    for (const Row &r : cat.Rows())
        std::printf("%3d  %-15s %4d  %s\n", r.index, r.name.c_str(), int(r.flag), Describe(r.name));
    return 0;
}

// ------------------------------------------------------------------ inputs

struct Inputs {
    std::unique_ptr<FrameReader> a, b;
    std::string nameA, nameB;
};

bool OpenInputs(const Args &args, Inputs &in, std::string &error) {
    in.nameA = args.Has("--from") ? args.Get("--from") : "built-in picture A";
    in.nameB = args.Has("--to") ? args.Get("--to") : "built-in picture B";
    if (args.Has("--from") && args.Has("--to") && args.Get("--from") == "-" && args.Get("--to") == "-") {
        error = "--from and --to cannot both read standard input";
        return false;
    }
    in.a = args.Has("--from") ? OpenInput(args.Get("--from"), error) : OpenBuiltin('A');
    if (!in.a) return false;
    in.b = args.Has("--to") ? OpenInput(args.Get("--to"), error) : OpenBuiltin('B');
    return in.b != nullptr;
}

// ------------------------------------------------------------------ render

int RunRender(int argc, char **argv) {
    Args args(argc, argv, 2);
    std::string error;
    if (!args.Parse({"--from", "--to", "-o", "--output", "--frames", "--duration", "--fps", "--size", "--at",
                     "--jobs", "--memory", "--plugin"},
                    {"--quiet", "-q", "--verbose", "--help", "-h"}, error))
        return Usage("render", error);
    SetMediaVerbose(args.Has("--verbose"));
    if (args.Has("--help") || args.Has("-h")) {
        std::fputs(kRenderHelp, stdout);
        return 0;
    }
    if (args.positional.empty()) return Usage("render", "which transition? (see 'erasefx list')");
    if (args.positional.size() > 1) return Usage("render", "unexpected argument " + args.positional[1]);
    const std::string out = args.Has("-o") ? args.Get("-o") : args.Get("--output");
    if (out.empty()) return Usage("render", "no output file (-o OUT)");
    if (KindOf(out) == OutputKind::kUnsupported)
        return Usage("render", out + ": unsupported output type (use " + SupportedExtensions() + ")");

    int fpsNum = 25, fpsDen = 1;
    if (args.Has("--fps") && !ParseRate(args.Get("--fps"), fpsNum, fpsDen))
        return Usage("render", "--fps must be a rate above 0 and up to 1000, like 25, 29.97 or 30000/1001, not \"" +
                                   args.Get("--fps") + "\"");
    const double fps = double(fpsNum) / double(fpsDen);
    if (args.Has("--frames") && args.Has("--duration")) return Usage("render", "give --frames or --duration, not both");
    int frames = 0;
    double duration = 2.0;
    if (args.Has("--frames")) {
        long long n;
        if (!ParseInt(args.Get("--frames"), n) || n < 1 || n > kMaxFrames)
            return Usage("render", "--frames must be a whole number from 1 to " + std::to_string(kMaxFrames) +
                                       ", not \"" + args.Get("--frames") + "\"");
        frames = int(n);
        duration = double(frames) / fps;
    } else {
        if (args.Has("--duration") &&
            (!ParseDouble(args.Get("--duration"), duration) || duration <= 0.0 || duration * fps > kMaxFrames))
            return Usage("render", "--duration must be a number of seconds above 0, not \"" +
                                       args.Get("--duration") + "\"");
        frames = std::max(1, int(std::llround(duration * fps)));
    }
    bool single = false;
    double at = 0.0;
    if (args.Has("--at")) {
        if (!ParseDouble(args.Get("--at"), at) || at < 0.0 || at > 1.0)
            return Usage("render", "--at must be a fraction from 0 to 1, not \"" + args.Get("--at") + "\"");
        single = true;
    }
    int width = 0, height = 0;
    if (args.Has("--size") && !ParseSize(args.Get("--size"), width, height))
        return Usage("render", "--size must be WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) + ", not \"" +
                                   args.Get("--size") + "\"");
    int jobs;
    if (!ParseJobs(args, jobs, error)) return Usage("render", error);
    const bool quiet = args.Has("--quiet") || args.Has("-q");
    long long memoryMib = 2048;
    if (args.Has("--memory") && (!ParseInt(args.Get("--memory"), memoryMib) || memoryMib < 16 || memoryMib > 1048576))
        return Usage("render", "--memory must be a whole number of MiB from 16 to 1048576, not \"" +
                                   args.Get("--memory") + "\"");

    Catalogue cat;
    if (!cat.Load(args.Get("--plugin"), error)) return Fail(error);
    const Row *row = cat.Find(args.positional[0], error);
    if (!row) return Usage("render", error);

    Inputs in;
    if (!OpenInputs(args, in, error)) return Fail(error);
    if (width == 0) {
        width = in.a->Width();
        height = in.a->Height();
        if (!CheckRenderSize(in.nameA, width, height, error)) return Fail(error);
    }
    const Target target{width, height, LayoutForFlag(row->flag)};
    const FrameReader *readerA = in.a.get();
    const ScanTags scan = in.a->Scan();
    Source a(std::move(in.a), in.nameA, target), b(std::move(in.b), in.nameB, target);

    OutputSettings settings;
    settings.scan = scan;  // the first input's, as its size is
    settings.frameTag = [readerA](int k) { return readerA->FrameTag(k); };
    settings.path = out;
    settings.width = width;
    settings.height = height;
    settings.layout = target.layout;
    settings.fpsNum = fpsNum;
    settings.fpsDen = fpsDen;
    settings.single = single;
    settings.hd = IsHd(height);
    std::unique_ptr<Sink> sink = OpenSink(settings, error);
    if (!sink) return Fail(error);

    RenderPlan plan;
    plan.row = row;
    plan.frames = single ? 1 : frames;
    plan.duration = duration;
    if (single) plan.position = [&](int) { return at == 1.0 ? duration : duration * at; };
    plan.jobs = jobs;
    plan.progressBar = !quiet && IsTerminal(2);
    plan.width = width;
    plan.height = height;
    const auto start = std::chrono::steady_clock::now();
    plan.quiet = quiet;
    plan.memoryBudget = uint64_t(memoryMib) << 20;
    const int workers = PlanMemory(plan, a, b, *sink).jobs;
    if (!RenderAll(plan, a, b, *sink, error)) return Fail(error);
    if (!sink->Finish(error)) return Fail(error);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet)
        std::fprintf(stderr, "%s: %d frame%s %dx%d in %s (%.1f fps, %d job%s) -> %s\n", row->name.c_str(),
                     plan.frames, plan.frames == 1 ? "" : "s", width, height, FormatSeconds(secs).c_str(),
                     secs > 0 ? plan.frames / secs : 0.0, workers, workers == 1 ? "" : "s",
                     out == "-" ? "standard output" : out.c_str());
    return 0;
}

// ------------------------------------------------------------------- sheet

int RunSheet(int argc, char **argv) {
    Args args(argc, argv, 2);
    std::string error;
    if (!args.Parse({"-o", "--output", "--steps", "--size", "--from", "--to", "--jobs", "--plugin"},
                    {"--quiet", "-q", "--verbose", "--help", "-h"}, error))
        return Usage("sheet", error);
    SetMediaVerbose(args.Has("--verbose"));
    if (args.Has("--help") || args.Has("-h")) {
        std::fputs(kSheetHelp, stdout);
        return 0;
    }
    if (args.positional.empty()) return Usage("sheet", "which transition? (a name, a row number or all)");
    if (args.positional.size() > 1) return Usage("sheet", "unexpected argument " + args.positional[1]);
    const std::string out = args.Has("-o") ? args.Get("-o") : args.Get("--output");
    if (out.empty()) return Usage("sheet", "no output file (-o OUT)");
    const OutputKind kind = KindOf(out);
    if (kind != OutputKind::kPng && kind != OutputKind::kY4m)
        return Usage("sheet", out + ": unsupported output type for a sheet (use .png or .y4m)");
    long long steps = 9;
    if (args.Has("--steps") && (!ParseInt(args.Get("--steps"), steps) || steps < 2 || steps > 100))
        return Usage("sheet", "--steps must be a whole number from 2 to 100, not \"" + args.Get("--steps") + "\"");
    int tw = 192, th = 108;
    if (args.Has("--size") && !ParseSize(args.Get("--size"), tw, th))
        return Usage("sheet", "--size must be WIDTHxHEIGHT, not \"" + args.Get("--size") + "\"");
    if (tw > 4096 || th > 4096) return Usage("sheet", "--size: thumbnails up to 4096x4096");
    int jobs;
    if (!ParseJobs(args, jobs, error)) return Usage("sheet", error);
    const bool quiet = args.Has("--quiet") || args.Has("-q");

    Catalogue cat;
    if (!cat.Load(args.Get("--plugin"), error)) return Fail(error);
    SheetPlan plan;
    if (args.positional[0] == "all") {
        for (const Row &r : cat.Rows()) plan.rows.push_back(&r);
    } else {
        const Row *row = cat.Find(args.positional[0], error);
        if (!row) return Usage("sheet", error);
        plan.rows.push_back(row);
    }
    plan.steps = int(steps);
    plan.thumbWidth = tw;
    plan.thumbHeight = th;
    plan.jobs = jobs;
    const bool needFull = std::any_of(plan.rows.begin(), plan.rows.end(), [](const Row *r) { return r->flag == 1; });

    // The first frame of each input at thumbnail size, in each layout needed.
    Picture pics[2][2];  // [from, to][420, 444]
    for (int layout = 0; layout < (needFull ? 2 : 1); ++layout) {
        Inputs in;
        if (!OpenInputs(args, in, error)) return Fail(error);
        const Target target{tw, th, layout ? Layout::k444 : Layout::k420};
        Source a(std::move(in.a), in.nameA, target), b(std::move(in.b), in.nameB, target);
        std::shared_ptr<const Picture> pa, pb;
        if (!a.Get(pa, error) || !b.Get(pb, error)) return Fail(error);
        pics[0][layout] = *pa;
        pics[1][layout] = *pb;
    }

    const auto start = std::chrono::steady_clock::now();
    Picture sheet;
    if (!DrawSheet(plan, pics[0][0], pics[1][0], needFull ? &pics[0][1] : nullptr, needFull ? &pics[1][1] : nullptr,
                   sheet, error))
        return Fail(error);
    OutputSettings settings;
    settings.path = out;
    settings.width = sheet.width;
    settings.height = sheet.height;
    settings.layout = Layout::k420;
    settings.single = true;
    settings.hd = IsHd(th);
    std::unique_ptr<Sink> sink = OpenSink(settings, error);
    if (!sink) return Fail(error);
    if (!sink->Write(sheet, error) || !sink->Finish(error)) return Fail(error);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet)
        std::fprintf(stderr, "sheet: %d transition%s x %d steps of %dx%d, %dx%d in %s -> %s\n",
                     int(plan.rows.size()), plan.rows.size() == 1 ? "" : "s", plan.steps, tw, th, sheet.width,
                     sheet.height, FormatSeconds(secs).c_str(), out.c_str());
    return 0;
}

int RunCommand(int argc, char **argv) {
    if (argc < 2) {
        std::fputs(kMainHelp, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kMainHelp, stdout);
        return 0;
    }
    try {
        if (command == "list") return RunList(argc, argv);
        if (command == "render") return RunRender(argc, argv);
        if (command == "sheet") return RunSheet(argc, argv);
        if (command == "lumas") return RunLumas(argc, argv);
    } catch (const std::bad_alloc &) {
        return Fail("out of memory");
    }
    return Usage("", "unknown command \"" + command + "\" (list, render, sheet or lumas)");
}

}  // namespace

int main(int argc, char **argv) {
    // Before any thread starts and before any file is made.
    GuardStandardStreams();
    InstallInterruptCleanup();
    const int status = RunCommand(argc, argv);
    // Output lost on a full or closed standard output is a failure too.
    std::string error;
    if (!FlushStandardOutput(error) && status == 0) return Fail(error);
    return status;
}
