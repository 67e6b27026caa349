// Rows of the mask family not written yet: each copies `from` whole.
#include "transitions/transitions.h"

namespace efx {

void ERASEFX_CALL Triangle2(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

void ERASEFX_CALL Triangle3(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

void ERASEFX_CALL TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, false);
}

}  // namespace efx
