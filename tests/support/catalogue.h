// The catalogue as the tests reach it: rows by name, and every row of the one
// list as a test parameter, so no test counts or numbers the rows itself.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "erasefx/erasefx.h"
#include "transition_list.h"

namespace efx::test {

constexpr bool SameName(const char *a, const char *b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The row of a catalogue name in the one list; a name not listed does not compile.
consteval int RowIndex(const char *name) {
    for (const TransitionFacts &t : kTransitions)
        if (SameName(t.name, name)) return t.row;
    throw "no such transition in transitions.def";
}

// The catalogue row with this name, read through the exported entry point.
inline const TransInfo &RowNamed(const char *name) {
    for (int32_t i = 0; i < GetTransCount(); ++i)
        if (std::strcmp(GetTransInfo(i)->name, name) == 0) return *GetTransInfo(i);
    ADD_FAILURE() << "no catalogue row " << name;
    return *GetTransInfo(0);
}

// Every row of the one list, as the parameter of a parameterised test.
inline auto EachRow() { return testing::Range(0, kTransitionCount); }

// A test name from the row's catalogue name ("4Triangle", "roll_right_top").
inline std::string RowTestName(const testing::TestParamInfo<int> &info) {
    std::string n = kTransitions[info.param].name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

}  // namespace efx::test
