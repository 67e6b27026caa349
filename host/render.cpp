/*
 * Renders a transition frame by frame on several threads and hands the frames to a sink in order.
 * A memory plan first settles how many workers run and how many frames may be in flight. The
 * calling thread then reads inputs into a ring of slots, queues a task for each, waits for the
 * oldest and writes it. Workers only render, so the feed and the sink are used from the calling
 * thread alone. A slot is filled again only after its frame was written, which keeps the inputs
 * and the result alive long enough.
 */
#include "host/render.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <new>
#include <thread>
#include <vector>

#include "host/pool.h"

namespace host {

// Spreads n frames over the duration with both ends included: 5 frames over 2.0 fall at 0, 0.5, 1,
// 1.5 and 2. The last returns the duration itself, so rounding cannot miss the end.
double FramePosition(int k, int n, double duration) {
    if (n <= 1) return 0.0;
    if (k >= n - 1) return duration;
    return duration * (double(k) / double(n - 1));
}

double FrameFraction(int k, int n) {
    if (n <= 1) return 0.0;
    if (k >= n - 1) return 1.0;
    return double(k) / double(n - 1);
}

namespace {

void MirrorPicture(const Picture &src, Picture &dst, Mirror m) {
    // Reallocates only on a change of shape, so a slot's scratch pictures are reused from frame to
    // frame.
    if (!dst.SameShape(src)) dst.Allocate(src.width, src.height, src.layout);
    for (int p = 0; p < 3; ++p)
        MirrorPlane(src.plane[p], src.pitch[p], dst.plane[p], dst.pitch[p], src.PlaneWidth(p), src.PlaneHeight(p), m);
}

}  // namespace

// Returns a reference to from, to or out, so the result lives no longer than those. A copy step
// renders nothing and leaves out untouched. Otherwise out must already have its size. For a
// mirrored motion both inputs are flipped, the transition is drawn into scratch, and the result is
// flipped the same way into out.
const Picture &MakeFrame(const Row &row, const Motion &motion, const Picture &from, const Picture &to,
                         double duration, double t, Picture &out, MirrorScratch &scratch) {
    const Step step = PlanStep(motion, t);
    if (step.ends == Step::Ends::CopyA) return from;
    if (step.ends == Step::Ends::CopyB) return to;
    // A swapped step exchanges the inputs; the position still comes from the step's fraction.
    const Picture &f = step.swap ? to : from, &g = step.swap ? from : to;
    const double position = duration * step.fraction;
    if (motion.mirror == Mirror::None) {
        RenderOne(row, out, f, g, duration, position);
        return out;
    }
    MirrorPicture(f, scratch.from, motion.mirror);
    MirrorPicture(g, scratch.to, motion.mirror);
    if (!scratch.out.SameShape(out)) scratch.out.Allocate(out.width, out.height, out.layout);
    RenderOne(row, scratch.out, scratch.from, scratch.to, duration, position);
    MirrorPicture(scratch.out, out, motion.mirror);
    return out;
}

void RenderOne(const Row &row, Picture &out, const Picture &from, const Picture &to, double duration,
               double position) {
    TransFrame o = AsTransFrame(out), f = AsTransFrame(from), t = AsTransFrame(to);
    TransProgress p;
    // Zeroed first, so any field not set below reaches the plug-in as zero.
    std::memset(&p, 0, sizeof p);
    p.duration = duration;
    p.position = position;
    row.proc(&o, &f, &t, &p);
}

namespace {

// Draws on one stderr line by returning to its start, and erases that line on destruction if
// anything was drawn.
class ProgressBar {
public:
    ProgressBar(bool enabled, int total) : enabled_(enabled), total_(total), start_(Clock::now()) {}
    ~ProgressBar() {
        if (enabled_ && drawn_) std::fputs("\r\x1b[K", stderr);
    }
    void Update(int done) {
        if (!enabled_) return;
        const auto now = Clock::now();
        // Redraws at most every 100 ms, but the first and the final update always get through.
        if (done < total_ && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        constexpr int kWidth = 32;
        // Widened to 64 bits before multiplying, so large counts do not overflow; 25 of 100 fills
        // 8 of the 32 cells.
        const int filled = total_ > 0 ? int(int64_t(done) * kWidth / total_) : kWidth;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = 0;
        const double secs = std::chrono::duration<double>(now - start_).count();
        std::fprintf(stderr, "\r[%s] %d/%d  %.1f fps\x1b[K", bar, done, total_, secs > 0 ? done / secs : 0.0);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    int total_;
    Clock::time_point start_, last_;
    bool drawn_ = false;
};

// One frame in flight. The calling thread fills the inputs, a worker fills the result, and ready
// passes the slot back. The shared pointers keep the inputs alive because shown may point at one
// of them instead of at out.
struct Slot {
    std::shared_ptr<const Picture> from, to;
    double t = 0.0;
    const Row *row = nullptr;
    Picture out;
    MirrorScratch scratch;
    const Picture *shown = nullptr;
    int frame = -1;
    bool ready = false;
    bool noMemory = false;
};

// Rounds up, so a single byte shows as 1 MiB.
std::string Mib(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

MemoryPlan PlanMemory(const RenderPlan &plan, const Source &a, const Source &b, const Sink &sink) {
    // Taken once per slot for each clip, and twice more in the fixed part: that covers either a
    // still's shared picture or a clip's frame being read.
    const uint64_t f = Picture::BytesFor(plan.width, plan.height, LayoutForFlag(plan.row->flag));
    // A still is one picture shared by every slot; a clip gives each slot its
    // own frame and reads the next one while the slot still holds the last.
    return PlanMemory(plan, (a.Still() ? 0 : f) + (b.Still() ? 0 : f),
                      2 * f + a.ReaderBytes() + b.ReaderBytes() + sink.HeldBytes());
}

// Looks for the largest plan that fits, giving up spare slots before workers. With a fixed cost of
// 10, 10 per slot, a budget of 65 and 4 jobs over 100 frames, a window of 6 needs 70 and fails; 5
// needs 60 and is taken, still with 4 jobs.
MemoryPlan PlanMemory(const RenderPlan &plan, uint64_t inputsPerSlot, uint64_t fixed) {
    MemoryPlan m;
    m.frameBytes = Picture::BytesFor(plan.width, plan.height, LayoutForFlag(plan.row->flag));
    const uint64_t perSlot = m.frameBytes + inputsPerSlot;
    const int most = std::max(1, std::min(plan.jobs, plan.frames));
    auto held = [&](int window) { return fixed + uint64_t(window) * perSlot; };
    for (int jobs = most; jobs >= 1; --jobs) {
        for (int window = std::min(jobs + 2, std::max(plan.frames, 1)); window >= jobs; --window) {
            if (held(window) > plan.memoryBudget) continue;
            m.jobs = jobs;
            m.window = window;
            m.heldBytes = held(window);
            return m;
        }
    }
    // Not even one slot fits, so the figure reported is the least a render can hold.
    m.heldBytes = held(1);
    m.overBudget = true;
    return m;
}

namespace {

// Frame k of each source, at the plan's fractions.
class PairFeed : public FrameFeed {
public:
    PairFeed(const RenderPlan &plan, Source &a, Source &b) : plan_(plan), a_(a), b_(b) {}
    bool Next(int k, FrameInputs &in, std::string &error) override {
        in.t = plan_.fraction ? plan_.fraction(k) : FrameFraction(k, plan_.frames);
        // The second source is not read when the first fails, so error keeps the first reason.
        return a_.Get(in.from, error) && b_.Get(in.to, error);
    }

private:
    const RenderPlan &plan_;
    Source &a_, &b_;
};

}  // namespace

bool RenderAll(const RenderPlan &plan, Source &a, Source &b, Sink &sink, std::string &error) {
    PairFeed feed(plan, a, b);
    return RenderAll(plan, PlanMemory(plan, a, b, sink), feed, sink, error);
}

// Returns false with error set when the feed, the sink or an allocation fails. It does not call
// the sink's Finish.
bool RenderAll(const RenderPlan &plan, const MemoryPlan &memory, FrameFeed &feed, Sink &sink, std::string &error) {
    const Row &row = *plan.row;
    const Layout layout = LayoutForFlag(row.flag);
    const int jobs = memory.jobs;
    // Frames in flight: one per worker and up to two more, so the workers stay
    // busy while the oldest frame is being written.
    const int window = memory.window;
    const std::string size = std::to_string(plan.width) + "x" + std::to_string(plan.height);
    if (!plan.quiet && memory.overBudget)
        std::fprintf(stderr, "erasefx: notice: %s frames hold %s at the least, above the %s budget; one frame at a time\n",
                     size.c_str(), Mib(memory.heldBytes).c_str(), Mib(plan.memoryBudget).c_str());
    else if (!plan.quiet && jobs < std::min(plan.jobs, plan.frames))
        std::fprintf(stderr, "erasefx: notice: --jobs %d reduced to %d to hold %s frames within the %s budget\n",
                     plan.jobs, jobs, size.c_str(), Mib(plan.memoryBudget).c_str());
    std::vector<Slot> slots(static_cast<size_t>(window));

    std::mutex m;
    std::condition_variable doneCv;
    auto render = [&](int k) {
        // Frame k always lands in slot k modulo the window: with a window of 5, frame 7 uses slot
        // 2.
        Slot &s = slots[size_t(k % window)];
        bool noMemory = false;
        const Picture *shown = nullptr;
        // A task must not throw, so running out of memory is caught here and passed on through the
        // slot.
        try {
            // Allocated by the first worker to use it, so workers share the set-up.
            if (s.out.width == 0) s.out.Allocate(plan.width, plan.height, layout);
            shown = &MakeFrame(*s.row, plan.motion, *s.from, *s.to, plan.duration, s.t, s.out, s.scratch);
        } catch (const std::bad_alloc &) {
            noMemory = true;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            s.noMemory = noMemory;
            s.shown = shown;
            s.ready = true;
        }
        doneCv.notify_all();
    };

    ProgressBar bar(plan.progressBar, plan.frames);
    bool ok = true;
    int next = 0;
    {
        // Declared after the slots: whatever goes wrong here, the pool runs
        // what is queued and joins before the slots go.
        WorkerPool pool(jobs);
        try {
            for (int written = 0; ok && written < plan.frames;) {
                // Queue inputs for as many frames as the window allows.
                while (ok && next < plan.frames && next - written < window) {
                    Slot &s = slots[size_t(next % window)];
                    FrameInputs in;
                    ok = feed.Next(next, in, error);
                    if (!ok) break;
                    s.from = std::move(in.from);
                    s.to = std::move(in.to);
                    s.t = in.t;
                    // The feed may name another row for a frame, but out keeps the layout taken
                    // from plan.row.
                    s.row = in.row ? in.row : &row;
                    {
                        std::lock_guard<std::mutex> lock(m);
                        s.frame = next;
                        // Cleared before the task is queued; done afterwards, it could wipe out
                        // the worker's signal and leave the wait below stuck.
                        s.ready = false;
                    }
                    // Copied because next moves on before the task may run.
                    const int k = next;
                    pool.Submit([&render, k] { render(k); });
                    ++next;
                }
                if (!ok) break;
                Slot &s = slots[size_t(written % window)];
                {
                    std::unique_lock<std::mutex> lock(m);
                    // Waits for the oldest frame even if later ones are ready, which keeps the
                    // output in order.
                    doneCv.wait(lock, [&] { return s.ready; });
                }
                if (s.noMemory) {
                    error = "out of memory for " + std::to_string(plan.width) + "x" + std::to_string(plan.height) +
                            " frames";
                    ok = false;
                    break;
                }
                // Written without the lock, so workers can report finished frames meanwhile; the
                // slot is not refilled until written advances.
                ok = sink.Write(*s.shown, error);
                ++written;
                bar.Update(written);
            }
        } catch (const std::bad_alloc &) {
            error = "out of memory for " + std::to_string(plan.width) + "x" + std::to_string(plan.height) + " frames";
            ok = false;
        }
    }
    return ok;
}

}  // namespace host
