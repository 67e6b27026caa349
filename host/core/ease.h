// Easing curves that map the time fraction of a transition (0 ... 1) to the
// position the host asks the plug-in for, named as CSS names them.
#pragma once

#include <string>

namespace host {

enum class EaseKind {
    Linear,
    InQuad,      // "ease-in": t^2
    OutQuad,     // "ease-out"
    InOutQuad,   // "ease-in-out"
    InCubic,     // "ease-in-cubic": t^3
    OutCubic,    // "ease-out-cubic"
    InOutCubic,  // "ease-in-out-cubic"
    Bezier,      // "cubic-bezier(x1,y1,x2,y2)"
};

struct Easing {
    EaseKind kind = EaseKind::Linear;
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;  // control points, Bezier only
};

// Parses "linear", "ease-in", "ease-out", "ease-in-out" (quadratic), the
// "-cubic" forms ("ease-in-cubic" ...), "-quad" aliases, and
// "cubic-bezier(x1,y1,x2,y2)" with x1, x2 in 0 ... 1 as CSS requires.
// False with a message naming the accepted forms otherwise.
bool ParseEasing(const std::string &text, Easing &out, std::string &error);

// The canonical spelling that ParseEasing reads back to the same curve.
std::string EasingName(const Easing &e);

// The eased fraction of t. Exact at both ends: 0 gives 0 and 1 gives 1;
// t is clamped to 0 ... 1 first (NaN counts as 0).
double Ease(const Easing &e, double t);

// The names offered in help texts and pickers, in order.
inline constexpr const char *kEasingNames[] = {"linear",        "ease-in",        "ease-out",         "ease-in-out",
                                               "ease-in-cubic", "ease-out-cubic", "ease-in-out-cubic"};

}  // namespace host
