// The one list of transitions (transitions.def) as a constexpr table, for the
// catalogue, the host-side code and the tests. Procedures are not named here,
// so a host can read the facts without linking the transitions.
#pragma once

namespace efx {

// Which curve a transition shapes its position with (and writes back).
enum class ListShaping { None, SineThenSmooth, Smooth, Bounce };

struct TransitionFacts {
    int row;
    const char *name;
    int flag;
    ListShaping shaping;
    const char *frei0rName;
    const char *description;
};

inline constexpr TransitionFacts kTransitions[] = {
#define ERASEFX_TRANSITION(row, name, proc, flag, shaping, frei0r, text) {row, name, flag, ListShaping::shaping, frei0r, text},
#include "transitions.def"
#undef ERASEFX_TRANSITION
};

inline constexpr int kTransitionCount = int(sizeof kTransitions / sizeof kTransitions[0]);

// Rows are numbered 0, 1, 2 ... in the order they are listed.
constexpr bool RowsInOrder() {
    for (int i = 0; i < kTransitionCount; ++i)
        if (kTransitions[i].row != i) return false;
    return true;
}
static_assert(RowsInOrder(), "transitions.def: rows must be listed as 0, 1, 2 ... in order");

// Whether a transition writes its shaped position back into the record.
constexpr bool WritesBackPosition(int row) { return kTransitions[row].shaping != ListShaping::None; }

}  // namespace efx
