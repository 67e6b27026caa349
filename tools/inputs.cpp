/*
 * Turns the parsed options into what the rendering code in host needs: open readers for the two
 * inputs, the settings of the output sink and the plan of the render. Failures come back as false
 * with a message in error, while remarks that do not stop the work go to stderr and are dropped
 * under --quiet. SettingsFor also reports an odd size through NoteOddSize, so calling it once per
 * output prints that note once. Nothing here opens or writes the output.
 */
#include "tools/inputs.h"

#include <sys/stat.h>

#include <cstdio>

#include "host/output.h"
#include "host/platform.h"
#include "tools/commands.h"

namespace cli {

bool OpenInputs(const Options &o, Inputs &in, std::string &error) {
    in.nameA = o.hasFrom ? o.from : "built-in picture A";
    in.nameB = o.hasTo ? o.to : "built-in picture B";
    // Standard input can be read through only once, so two readers on it would split one stream
    // between them.
    if (o.hasFrom && o.hasTo && o.from == "-" && o.to == "-") {
        error = "--from and --to cannot both read standard input";
        return false;
    }
    in.a = o.hasFrom ? host::OpenInput(o.from, error, o.inFps) : host::OpenBuiltin('A');
    if (!in.a) return false;
    in.b = o.hasTo ? host::OpenInput(o.to, error, o.inFps) : host::OpenBuiltin('B');
    if (!in.b) return false;
    Notice(o, *in.a);
    Notice(o, *in.b);
    return true;
}

void Notice(const Options &o, const host::FrameReader &reader) {
    const std::string note = reader.Notice();
    if (!o.quiet && !note.empty()) std::fprintf(stderr, "erasefx: note: %s\n", note.c_str());
}

bool OutputIsNotAnInput(const std::string &output, const std::vector<std::string> &inputs, std::string &error) {
    struct stat out;
    if (output == "-" || stat(output.c_str(), &out) != 0) return true;  // a new file cannot be an input
    for (const std::string &input : inputs) {
        struct stat in;
        // Standard input and names that stat cannot find have no file to compare.
        if (input == "-" || stat(input.c_str(), &in) != 0) continue;
        // Windows reports no inode numbers; there the names are compared instead.
        const bool same = out.st_ino != 0 ? out.st_dev == in.st_dev && out.st_ino == in.st_ino : output == input;
        if (same) {
            error = output + ": the output is also an input (" + input + "); choose another name";
            return false;
        }
    }
    return true;
}

void NoteOddSize(const Options &o, int width, int height) {
    if (o.quiet || host::KindOf(o.output) != host::OutputKind::kVideo || host::Extension(o.output) == "gif") return;
    const std::string &f = o.encode.pixFmt;
    const bool full = f.find("444") != std::string::npos || f.find("rgb") != std::string::npos ||
                      f.find("gbr") != std::string::npos;
    const bool across = o.encode.codec == "prores" || f.find("422") != std::string::npos;  // 4:2:2: width only
    // Rounds up to even: 1921 becomes 1922 and 1920 stays. 4:2:2 halves the chroma only across, so
    // an odd height is kept.
    const int w = (width + 1) & ~1, h = across ? height : (height + 1) & ~1;
    if (full || (w == width && h == height)) return;
    std::fprintf(stderr, "erasefx: note: %dx%d is padded with black to %dx%d for 4:2:0 encoding (--size with even "
                 "sides or --pix-fmt yuv444p avoids it)\n", width, height, w, h);
}

host::OutputSettings SettingsFor(const Options &o, const host::Target &t, int num, int den,
                                 std::shared_ptr<const host::Audio> sound, int primaries, int transfer) {
    host::OutputSettings s;
    s.path = o.output;
    s.width = t.width;
    s.height = t.height;
    s.layout = t.layout;
    s.fpsNum = num;
    s.fpsDen = den;
    s.single = o.single;
    s.hd = t.hd();
    s.audio = std::move(sound);
    s.audioCodec = o.audioCodec;
    s.encode = o.encode;
    // Set after the copy of o.encode, which would overwrite them.
    s.encode.primaries = primaries;
    s.encode.transfer = transfer;
    NoteOddSize(o, t.width, t.height);
    return s;
}

host::RenderPlan PlanFor(const Options &o, const host::Row *row, int frames, int width, int height) {
    host::RenderPlan plan;
    plan.row = row;
    plan.frames = frames;
    plan.duration = o.duration;
    plan.motion = o.motion;
    plan.jobs = JobsOf(o);
    plan.progressBar = !o.quiet && host::IsTerminal(2);
    plan.width = width;
    plan.height = height;
    // Widened before the shift: the default 2048 MiB is 2147483648 bytes, one more than a signed
    // 32-bit int holds.
    plan.memoryBudget = uint64_t(o.memoryMib) << 20;
    plan.quiet = o.quiet;
    return plan;
}

}  // namespace cli
