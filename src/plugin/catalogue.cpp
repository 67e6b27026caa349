#include "plugin/catalogue.h"

#include "transitions/transitions.h"

namespace efx {

// Row order is the host's index; built from the one list.
const TransInfo kCatalogue[kTransCount] = {
#define ERASEFX_TRANSITION(row, name, proc, flag, shaping, frei0r, text) {flag, name, &proc, 0},
#include "transitions.def"
#undef ERASEFX_TRANSITION
};

}  // namespace efx
