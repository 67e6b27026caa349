/*
 * Converts times in seconds to output frames and answers what a given frame shows. PlanTimeline
 * fills a Timeline in which neighbouring clips overlap, and MomentAt looks frames up in it. Clips
 * of 50 and 75 frames at 25 fps with a 1 s transition give span 25, cut 25 and total 25 + 75 =
 * 100.
 */
#include "host/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g s", s);
    return buf;
}

}  // namespace

int FramesIn(double seconds, int num, int den) {
    // A hair of tolerance so that 2 s at 25 fps is 50 frames, not 51.
    return std::max(0, int(std::ceil(seconds * double(num) / double(den) - 1e-6)));
}

bool PlanTimeline(const std::vector<int> &frames, const std::vector<double> &offsets, double duration, int num,
                  int den, Timeline &out, std::string &error) {
    const double fps = double(num) / double(den);
    out = Timeline{};
    // At least one frame, even when the duration rounds to none.
    out.span = std::max(1, int(std::llround(duration * fps)));
    const size_t clips = frames.size();
    out.start.assign(clips, 0);
    for (size_t k = 0; k < clips; ++k)
        if (frames[k] < out.span) {
            error = "the transition (" + Seconds(duration) + ") is longer than clip " + std::to_string(k + 1) + " (" +
                    Seconds(frames[k] / fps) + ")";
            return false;
        }
    for (size_t k = 0; k + 1 < clips; ++k) {
        const int end = out.start[k] + frames[k];  // one past clip k's last frame
        int cut = end - out.span;
        if (k < offsets.size()) {
            cut = int(std::llround(offsets[k] * fps));
            if (cut + out.span > end) {
                error = "--offset " + Seconds(offsets[k]) + " plus the transition (" + Seconds(duration) +
                        ") runs past the end of clip " + std::to_string(k + 1) + " at " + Seconds(end / fps);
                return false;
            }
        }
        // A clip must finish coming in before it goes out: with span 25 and default cuts, a middle
        // clip of 30 frames is refused, as it needs 50.
        const int earliest = k == 0 ? 0 : out.cut[k - 1] + out.span;
        if (cut < earliest) {
            error = "transition " + std::to_string(k + 1) + " at " + Seconds(cut / fps) +
                    (k == 0 ? " starts before the output" : " starts before the previous one has finished");
            return false;
        }
        out.cut.push_back(cut);
        out.start[k + 1] = cut;
    }
    out.total = out.start[clips - 1] + frames[clips - 1];
    return true;
}

// Cuts ascend at least a span apart, so the first one beyond i ends the search. With clips of 50
// and 75 frames and both cut and span 25, i = 30 gives clip 0 frame 30 against frame 5 of clip 1,
// and i = 60 gives clip 1 frame 35.
Moment MomentAt(const Timeline &t, int i) {
    Moment m;
    for (size_t k = 0; k < t.cut.size(); ++k) {
        if (i < t.cut[k]) break;
        if (i < t.cut[k] + t.span) {
            m.clip = int(k);
            m.frame = i - t.start[k];
            m.transition = true;
            m.nextFrame = i - t.cut[k];
            m.step = i - t.cut[k];
            return m;
        }
        m.clip = int(k + 1);
    }
    m.frame = i - t.start[size_t(m.clip)];
    return m;
}

}  // namespace host
