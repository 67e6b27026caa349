// Rows of the row-moving family not written yet: each copies `from` whole.
#include "transitions/transitions.h"

namespace efx {

void ERASEFX_CALL RollRightTop(TransFrame *out, const TransFrame *from, const TransFrame *, TransProgress *) {
    PendingCopyFrom(out, from, true);
}

}  // namespace efx
