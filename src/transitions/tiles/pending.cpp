// Rows of the scatter and tile family not written yet: each copies `from` whole.
#include "transitions/transitions.h"

namespace efx {

void ERASEFX_CALL Wind(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

void ERASEFX_CALL MoveRect1(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

void ERASEFX_CALL MoveRect2(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

}  // namespace efx
