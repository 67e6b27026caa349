// What a host does around one plug-in call: the eased position, the
// transition run backwards, mirrored frames, and exact ends. Shared by the
// CLI, the adapters and the bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/ease.h"

namespace host {

enum class Mirror { None, Horizontal, Vertical };

// Parses "none", "h"/"horizontal", "v"/"vertical".
bool ParseMirror(const std::string &text, Mirror &out, std::string &error);
const char *MirrorName(Mirror m);

struct Motion {
    Easing ease;
    bool reverse = false;  // from B back to A: inputs exchanged, position run 1 -> 0
    Mirror mirror = Mirror::None;
};

// How to make the frame at time fraction t (0 ... 1) of a transition from A
// to B.
struct Step {
    enum class Ends { Render, CopyA, CopyB };
    Ends ends = Ends::Render;  // at t <= 0 the frame is A, at t >= 1 it is B, exactly
    double fraction = 0.0;     // the position to ask for, as a fraction of the duration, 0 ... 1
    bool swap = false;         // give the plug-in B as `from` and A as `to`
};

// Eases t, then runs it backwards for reverse; an eased value outside 0 ... 1
// (a cubic-bezier that overshoots) is held to the range the plug-in accepts.
Step PlanStep(const Motion &m, double t);

// Mirrors one plane: source, source pitch, destination, destination pitch,
// width, height (in samples). Exact byte moves; src and dst must not overlap.
void MirrorPlane(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch, int width, int height,
                 Mirror m);

}  // namespace host
