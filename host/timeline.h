// Where clips and transitions sit in a joined output, in output frames: clip
// k starts at start[k]; transition k runs over frames [cut[k], cut[k] + span)
// showing clip k against the first frames of clip k+1, which starts at cut[k].
#pragma once

#include <string>
#include <vector>

namespace host {

struct Timeline {
    std::vector<int> start;  // first output frame of each clip
    std::vector<int> cut;    // first frame of each transition
    int span = 0;            // frames of every transition
    int total = 0;           // frames of the output
};

// Frames a clip of `seconds` fills at num/den frames a second: every frame
// time that falls inside it.
int FramesIn(double seconds, int num, int den);

// Lays out clips of `frames` each. offsets[k] (seconds from the start of the
// output, snapped to the nearest frame) places transition k; missing ones
// default to the end of clip k minus the transition. False with a message
// for a transition longer than a clip, one that runs past its clip's end, or
// one that starts before the previous has finished.
bool PlanTimeline(const std::vector<int> &frames, const std::vector<double> &offsets, double duration, int num,
                  int den, Timeline &out, std::string &error);

// What output frame i shows.
struct Moment {
    int clip = 0;         // the clip shown, or the outgoing one in a transition
    int frame = 0;        // its frame index at the output rate
    bool transition = false;
    int nextFrame = 0;    // in a transition: the incoming clip's frame index
    int step = 0;         // in a transition: j of span
};
Moment MomentAt(const Timeline &t, int i);

}  // namespace host
