// erasefx render: one transition from picture or clip A to B.
#include <chrono>
#include <cstdio>

#include "host/catalogue.h"
#include "host/media.h"
#include "host/output.h"
#include "host/render.h"
#include "host/timeline.h"
#include "tools/commands.h"
#include "tools/inputs.h"
#include "tools/sound.h"

namespace cli {

// Cheap checks run before costly ones: the plug-in and transition name are settled before an input
// is opened, and the sink is opened only once both inputs and the sound are good.
// OutputIsNotAnInput has to come before OpenSink, or writing could destroy a picture still to be
// read.
int RunRender(const Options &o) {
    using namespace host;
    std::string error;
    Catalogue cat;
    if (!cat.Load(o.plugin, error)) return Fail(error);
    const Row *row = cat.Find(o.transition, error);
    if (!row) return Usage("render", error);
    std::vector<std::string> named;
    if (o.hasFrom) named.push_back(o.from);
    if (o.hasTo) named.push_back(o.to);
    if (!OutputIsNotAnInput(o.output, named, error)) return Fail(error);

    SetMediaVerbose(o.verbose);
    Inputs in;
    if (!OpenInputs(o, in, error)) return Fail(error);
    int width = o.width, height = o.height;
    // A width of 0 takes both sides from input A, so a height given alone would be replaced here.
    if (width == 0) {
        width = in.a->Width();
        height = in.a->Height();
        if (!CheckRenderSize(in.nameA, width, height, error)) return Fail(error);
    }
    const Target target{width, height, LayoutForFlag(row->flag), o.fit, o.background};
    int primaries, transfer;  // never converted: A's go on
    in.a->ColourTags(primaries, transfer);
    // Read before in.a is moved from below. The frame tag callback keeps this bare pointer, so
    // Source a must stay alive as long as the sink can call it.
    const FrameReader *readerA = in.a.get();
    const ScanTags scan = in.a->Scan();
    Source a(std::move(in.a), in.nameA, target), b(std::move(in.b), in.nameB, target);

    // Sound from clip inputs: A's fading into B's over the whole render.
    std::shared_ptr<const Audio> sound;
    if (!o.single) {
        const int frames = o.frames;
        // Both clips start at frame 0 and the one cut spans everything: 2 seconds at 25 fps gives
        // span and total 50, so the fade lasts the whole render.
        Timeline whole;
        whole.start = {0, 0};
        whole.cut = {0};
        whole.span = frames;
        whole.total = frames;
        // A side that was not given still takes its slot, keeping A at index 0 and B at 1 as in
        // whole.start.
        std::vector<std::string> clips = {o.hasFrom ? o.from : "", o.hasTo ? o.to : ""};
        if (!BuildSound(o, clips, whole, o.fpsNum, o.fpsDen, sound, error)) return Fail(error);
    }

    OutputSettings settings = SettingsFor(o, target, o.fpsNum, o.fpsDen, sound, primaries, transfer);
    settings.scan = scan;  // the first input's, as its size is
    settings.frameTag = [readerA](int k) { return readerA->FrameTag(k); };
    std::unique_ptr<Sink> sink = OpenSink(settings, error);
    if (!sink) return Fail(error);

    RenderPlan plan = PlanFor(o, row, o.single ? 1 : o.frames, width, height);
    // The plan has one frame here, and its position comes from o.at whatever the index.
    if (o.single) plan.fraction = [&](int) { return o.at; };
    const auto start = std::chrono::steady_clock::now();
    const int workers = PlanMemory(plan, a, b, *sink).jobs;
    if (!RenderAll(plan, a, b, *sink, error)) return Fail(error);
    if (!sink->Finish(error)) return Fail(error);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Printed to stderr because standard output may be carrying the frames.
    if (!o.quiet)
        std::fprintf(stderr, "%s: %d frame%s %dx%d in %s (%.1f fps, %d job%s) -> %s\n", row->name.c_str(),
                     plan.frames, plan.frames == 1 ? "" : "s", width, height, FormatSeconds(secs).c_str(),
                     secs > 0 ? plan.frames / secs : 0.0, workers, workers == 1 ? "" : "s",
                     o.output == "-" ? "standard output" : o.output.c_str());
    return 0;
}

}  // namespace cli
