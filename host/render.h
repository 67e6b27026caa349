// Renders the frames of one transition on worker threads and hands them to a
// sink in order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/catalogue.h"
#include "host/output.h"
#include "host/source.h"

namespace host {

// Position of frame k of n in a transition of length `duration`: 0 for the
// first frame, `duration` exactly for the last.
double FramePosition(int k, int n, double duration);

// Calls the row's procedure once: a fresh progress record, `out` allocated
// with the layout the row's flag names, like `from` and `to`.
void RenderOne(const Row &row, Picture &out, const Picture &from, const Picture &to, double duration,
               double position);

struct RenderPlan {
    const Row *row = nullptr;
    int frames = 0;
    double duration = 1.0;
    // Position of each frame; FramePosition when empty.
    std::function<double(int)> position;
    int jobs = 1;
    bool progressBar = false;
    int width = 0, height = 0;
};

// Worker threads RenderAll uses: plan.jobs, but no more than the frames and
// no more than keeps the frames in flight within about 2 GiB.
int WorkerCount(const RenderPlan &plan);

// Renders plan.frames frames, taking inputs from `a` and `b` in order and
// writing the results to `sink` in order. False with `error` on failure.
bool RenderAll(const RenderPlan &plan, Source &a, Source &b, Sink &sink, std::string &error);

}  // namespace host
