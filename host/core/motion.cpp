/*
 * Plans one frame of a transition and mirrors planes. PlanStep decides between copying an input
 * and rendering, and for rendering gives the position and the input order; MirrorPlane works
 * independently of it, on one plane at a time.
 */
#include "host/core/motion.h"

#include <algorithm>
#include <cstring>

namespace host {

bool ParseMirror(const std::string &text, Mirror &out, std::string &error) {
    if (text == "none") out = Mirror::None;
    else if (text == "h" || text == "horizontal") out = Mirror::Horizontal;
    else if (text == "v" || text == "vertical") out = Mirror::Vertical;
    else {
        error = "unknown mirror \"" + text + "\": use none, h (horizontal) or v (vertical)";
        return false;
    }
    return true;
}

const char *MirrorName(Mirror m) {
    switch (m) {
        case Mirror::None: return "none";
        case Mirror::Horizontal: return "horizontal";
        case Mirror::Vertical: return "vertical";
    }
    return "none";
}

Step PlanStep(const Motion &m, double t) {
    Step s;
    // The ends are settled before reverse is looked at, so a reversed transition also starts on A
    // and finishes on B. The negated test catches NaN too.
    if (!(t > 0.0)) {
        s.ends = Step::Ends::CopyA;
        return s;
    }
    if (t >= 1.0) {
        s.ends = Step::Ends::CopyB;
        s.fraction = 1.0;
        return s;
    }
    const double e = std::clamp(Ease(m.ease, t), 0.0, 1.0);
    // Reversed and linear, t = 0.25 asks for 0.75 with the inputs exchanged, which still shows
    // mostly A.
    s.fraction = m.reverse ? 1.0 - e : e;
    s.swap = m.reverse;
    return s;
}

void MirrorPlane(const uint8_t *src, ptrdiff_t srcPitch, uint8_t *dst, ptrdiff_t dstPitch, int width, int height,
                 Mirror m) {
    for (int r = 0; r < height; ++r) {
        const uint8_t *s = src + srcPitch * (m == Mirror::Vertical ? height - 1 - r : r);
        uint8_t *d = dst + dstPitch * r;
        // Reverses single bytes, so it suits planes with one byte per sample and not packed
        // pixels.
        if (m == Mirror::Horizontal) std::reverse_copy(s, s + width, d);
        else std::memcpy(d, s, size_t(width));
    }
}

}  // namespace host
