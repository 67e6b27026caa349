// Renders the frames of one transition on worker threads and hands them to a
// sink in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/catalogue.h"
#include "host/core/motion.h"
#include "host/output.h"
#include "host/source.h"

namespace host {

// Position of frame k of n in a transition of length `duration`: 0 for the
// first frame, `duration` exactly for the last.
double FramePosition(int k, int n, double duration);
// The same as a fraction: 0 for the first frame, exactly 1 for the last.
double FrameFraction(int k, int n);

// Calls the row's procedure once: a fresh progress record, `out` allocated
// with the layout the row's flag names, like `from` and `to`.
void RenderOne(const Row &row, Picture &out, const Picture &from, const Picture &to, double duration,
               double position);

// Everything a render holds at once is counted against a budget: the window
// of frames in flight (each slot's output and, from clips, its own inputs),
// the inputs the sources keep, the readers' conversion buffers and the
// sink's. The encoders' own buffers are not counted.
constexpr uint64_t kDefaultMemoryBudget = uint64_t(2) << 30;
// Makes the frame at time fraction t (0 ... 1) of the transition from `from`
// to `to` as `motion` plans it: the inputs themselves at the ends (returned
// without a copy), otherwise the row rendered into `out`, through `scratch`
// when mirrored. Returns the picture to show.
struct MirrorScratch {
    Picture from, to, out;
};
const Picture &MakeFrame(const Row &row, const Motion &motion, const Picture &from, const Picture &to,
                         double duration, double t, Picture &out, MirrorScratch &scratch);

// The two pictures of one output frame and the time fraction they meet at.
struct FrameInputs {
    std::shared_ptr<const Picture> from, to;
    double t = 0.0;
    const Row *row = nullptr;  // the plan's row when null; of the plan's layout
};

// Hands RenderAll the inputs of frame k, for k = 0, 1, 2, ... in order.
class FrameFeed {
public:
    virtual ~FrameFeed() = default;
    virtual bool Next(int k, FrameInputs &in, std::string &error) = 0;
};

struct RenderPlan {
    const Row *row = nullptr;
    int frames = 0;
    double duration = 1.0;
    // Time fraction of each frame (0 ... 1); k/(frames-1) when empty.
    std::function<double(int)> fraction;
    Motion motion;
    int jobs = 1;
    bool progressBar = false;
    int width = 0, height = 0;
    uint64_t memoryBudget = kDefaultMemoryBudget;
    bool quiet = false;  // no notice when the budget lowers the workers
};

struct MemoryPlan {
    int jobs = 1;    // worker threads
    int window = 1;  // frames in flight
    uint64_t frameBytes = 0;  // one output picture
    uint64_t heldBytes = 0;   // all of it, with this window
    bool overBudget = false;  // even one frame at a time holds more
};

// The most workers, up to plan.jobs and the frames, and a window of up to
// two frames more, that keep the render within plan.memoryBudget.
MemoryPlan PlanMemory(const RenderPlan &plan, const Source &a, const Source &b, const Sink &sink);
// The same for inputs of `inputsPerSlot` bytes a frame in flight and `fixed`
// bytes held besides.
MemoryPlan PlanMemory(const RenderPlan &plan, uint64_t inputsPerSlot, uint64_t fixed);

// Renders plan.frames frames, taking inputs from `a` and `b` in order and
// writing the results to `sink` in order. False with `error` on failure.
bool RenderAll(const RenderPlan &plan, Source &a, Source &b, Sink &sink, std::string &error);

// The same with each frame's pictures and time fraction from `feed`, within `memory`.
bool RenderAll(const RenderPlan &plan, const MemoryPlan &memory, FrameFeed &feed, Sink &sink, std::string &error);

}  // namespace host
