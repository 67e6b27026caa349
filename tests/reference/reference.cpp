/*
 * Collects the entries that static Registrar objects add and finds them by exact name.
 */
#include "reference/reference.h"

#include <cstring>
#include <deque>

namespace efx::ref {

namespace {
std::deque<Entry> &Registry() {
    // Constructed on first call, because static initialisation order across source files is
    // unspecified; deque push_back keeps Find's pointers valid.
    static std::deque<Entry> entries;
    return entries;
}
}  // namespace

Registrar::Registrar(const char *name, RefProc reference, RefProc shipped, std::initializer_list<double> fractions) {
    Registry().push_back(Entry{name, reference, shipped, std::vector<double>(fractions)});
}

const Entry *Find(const char *name) {
    for (const Entry &e : Registry())
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

}  // namespace efx::ref
