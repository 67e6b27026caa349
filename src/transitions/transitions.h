// The transition procedures, declared from the one list, in catalogue order.
#pragma once

#include "erasefx/erasefx.h"

namespace efx {

#define ERASEFX_TRANSITION(row, name, proc, flag, shaping, frei0r, text) \
    void ERASEFX_CALL proc(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
#include "transitions.def"
#undef ERASEFX_TRANSITION

}  // namespace efx
