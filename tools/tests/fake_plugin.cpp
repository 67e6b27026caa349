// A plug-in that loads but reports a type or a count the host does not accept.
#include "erasefx/erasefx.h"
#include "transition_list.h"

namespace {

void ERASEFX_CALL CopyNothing(TransFrame *, const TransFrame *, const TransFrame *, TransProgress *) {}

const TransInfo kRow = {0, "erase", &CopyNothing, 0};

}  // namespace

extern "C" {

ERASEFX_API const char *GetTransType(void) {
#ifdef FAKE_WRONG_type
    return "wipe type";
#else
    return "erase type";
#endif
}

ERASEFX_API int32_t GetTransCount(void) {
#ifdef FAKE_WRONG_count
    return efx::kTransitionCount - 1;
#else
    return efx::kTransitionCount;
#endif
}

ERASEFX_API const TransInfo *ERASEFX_CALL GetTransInfo(int32_t index) {
    return index >= 0 && index < GetTransCount() ? &kRow : nullptr;
}

}  // extern "C"
