// erasefx join: clips end to end with a transition at each cut, on the
// timeline of FFmpeg's xfade offset.
#include <chrono>
#include <cstdio>

#include "host/catalogue.h"
#include "host/clip.h"
#include "host/media.h"
#include "host/output.h"
#include "host/render.h"
#include "host/timeline.h"
#include "tools/commands.h"
#include "tools/inputs.h"
#include "tools/sound.h"

namespace cli {

namespace {

using namespace host;

// Supplies the pictures for each output frame, looking its place up in the timeline. It keeps
// references to the clips, the timeline and the rows, so those must outlive it, and rows needs an
// entry for each cut.
class JoinFeed : public FrameFeed {
public:
    JoinFeed(std::vector<std::unique_ptr<Clip>> &clips, const Timeline &timeline,
             const std::vector<const Row *> &rows, int num, int den)
        : clips_(clips), timeline_(timeline), rows_(rows), num_(num), den_(den) {}

    bool Next(int i, FrameInputs &in, std::string &error) override {
        const Moment m = MomentAt(timeline_, i);
        if (!clips_[size_t(m.clip)]->At(Time(m.frame), in.from, error)) return false;
        if (!m.transition) {
            in.to = in.from;
            in.t = 0.0;  // the clip's own frame, unchanged
            return true;
        }
        if (!clips_[size_t(m.clip) + 1]->At(Time(m.nextFrame), in.to, error)) return false;
        // With a span of 25, step 5 gives 0.2; integer division would give 0.
        in.t = double(m.step) / double(timeline_.span);
        // Cut k joins clip k to clip k + 1, so the outgoing clip's number picks the row.
        in.row = rows_[size_t(m.clip)];
        return true;
    }

private:
    // Seconds at which a frame starts at num/den frames a second: frame 50 at 30000/1001 is 50 x
    // 1001 / 30000, about 1.668. Doubles also keep the product from overflowing an int on long
    // outputs.
    double Time(int frame) const { return double(frame) * double(den_) / double(num_); }

    std::vector<std::unique_ptr<Clip>> &clips_;
    const Timeline &timeline_;
    const std::vector<const Row *> &rows_;
    int num_, den_;
};

}  // namespace

// Runs in the order the data needs: transitions are looked up before a clip is opened, clips are
// opened before the timeline is planned from their lengths, and the sound is built on that
// timeline before the sink takes it. A fault in the request found here returns through Usage (2),
// a step that fails through Fail (1).
int RunJoin(const Options &o) {
    std::string error;
    Catalogue cat;
    if (!cat.Load(o.plugin, error)) return Fail(error);
    std::vector<const Row *> rows;
    for (const std::string &name : o.transitions) {
        const Row *row = cat.Find(name, error);
        if (!row) return Usage("join", error);
        // One target and one sink serve the whole output, so every transition has to share the
        // first one's chroma layout.
        if (!rows.empty() && LayoutForFlag(row->flag) != LayoutForFlag(rows[0]->flag))
            return Usage("join", row->name + " and " + rows[0]->name +
                                     " work on different chroma layouts and cannot share one join");
        rows.push_back(row);
    }
    if (!OutputIsNotAnInput(o.output, o.clips, error)) return Fail(error);
    int stdinUsers = 0;
    for (const std::string &c : o.clips) stdinUsers += c == "-";
    if (stdinUsers > 1) return Usage("join", "only one clip can read standard input");

    SetMediaVerbose(o.verbose);
    // The first clip sets the size and rate unless they are given.
    std::vector<std::unique_ptr<FrameReader>> readers;
    for (const std::string &c : o.clips) {
        readers.push_back(OpenInput(c, error, o.inFps));
        if (!readers.back()) return Fail(error);
        Notice(o, *readers.back());
    }
    int width = o.width, height = o.height;
    if (width == 0) {
        width = readers[0]->Width();
        height = readers[0]->Height();
        if (!CheckRenderSize(o.clips[0], width, height, error)) return Fail(error);
    }
    // Scan, rate and colour tags are read now because the loop below moves the readers into the
    // clips and leaves these pointers null.
    const ScanTags scan = readers[0]->Scan();
    int num = o.fpsNum, den = o.fpsDen;
    if (!o.fpsGiven && !readers[0]->FrameRate(num, den)) num = 25, den = 1;
    const Target target{width, height, LayoutForFlag(rows[0]->flag), o.fit, o.background};
    int primaries, transfer;  // never converted: the first clip's go on
    readers[0]->ColourTags(primaries, transfer);
    std::vector<std::unique_ptr<Clip>> clips;
    std::vector<int> frames;
    for (size_t k = 0; k < readers.size(); ++k) {
        clips.push_back(std::make_unique<Clip>(std::move(readers[k]), o.clips[k], target, num, den));
        if (!clips.back()->Open(error)) return Fail(error);
        // Counted at the output's rate, so that all clips share the timeline's unit.
        frames.push_back(FramesIn(clips.back()->Length(), num, den));
    }
    Timeline timeline;
    if (!PlanTimeline(frames, o.offsets, o.duration, num, den, timeline, error)) return Fail(error);

    std::shared_ptr<const Audio> sound;
    std::vector<const Audio *> streamed;
    for (const auto &c : clips) streamed.push_back(c->Sound());
    if (!BuildSound(o, o.clips, timeline, num, den, sound, error, streamed)) return Fail(error);

    OutputSettings settings = SettingsFor(o, target, num, den, sound, primaries, transfer);
    settings.scan = scan;  // the first clip's, as its size is
    std::unique_ptr<Sink> sink = OpenSink(settings, error);
    if (!sink) return Fail(error);

    // rows[0] stands for the whole join here; JoinFeed::Next names the cut's own row for each
    // transition frame.
    const RenderPlan plan = PlanFor(o, rows[0], timeline.total, width, height);
    JoinFeed feed(clips, timeline, rows, num, den);
    const auto start = std::chrono::steady_clock::now();
    // Each frame in flight holds a picture of either clip; the clips keep what they read ahead.
    const uint64_t frame = Picture::BytesFor(width, height, target.layout);
    // Needs the open sink, whose HeldBytes go into the plan.
    const MemoryPlan memory = PlanMemory(plan, 2 * frame, 4 * frame + sink->HeldBytes());
    if (!RenderAll(plan, memory, feed, *sink, error)) return Fail(error);
    // Finish can fail after all frames were rendered; the join then still ends with 1.
    if (!sink->Finish(error)) return Fail(error);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.quiet)
        std::fprintf(stderr, "join: %d clips, %d frames %dx%d at %d/%d fps in %s -> %s\n", int(clips.size()),
                     timeline.total, width, height, num, den, FormatSeconds(secs).c_str(),
                     o.output == "-" ? "standard output" : o.output.c_str());
    return 0;
}

}  // namespace cli
