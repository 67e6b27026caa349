// The literal reference path: every transition written per pixel, in double
// precision, in the order of operations its definition states. The shipped
// procedures are checked against these byte for byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "erasefx/erasefx.h"

namespace efx::ref {

// A transition with an optional table of injected random values, one per
// two-row streak (wind only; the others ignore it).
using RefProc = void (*)(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                         const uint32_t *randoms);

struct Entry {
    const char *name;
    RefProc reference;
    // The shipped path when the catalogue's procedure cannot be called as it is
    // (wind, whose random values must be injected); null otherwise.
    RefProc shipped;
    // Fractions of the duration where the transition's picture changes in a
    // way worth checking (thresholds, bounce peaks, half-way switches).
    std::vector<double> fractions;
};

// Registers a reference at static initialisation of the test binary.
struct Registrar {
    Registrar(const char *name, RefProc reference, RefProc shipped = nullptr,
              std::initializer_list<double> fractions = {});
};

// The registered reference for a catalogue name, or null.
const Entry *Find(const char *name);

}  // namespace efx::ref
