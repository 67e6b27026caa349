// The three exported entry points.
#include "erasefx/erasefx.h"
#include "plugin/catalogue.h"

extern "C" {

ERASEFX_API const char *GetTransType(void) { return efx::kTransType; }

ERASEFX_API int32_t GetTransCount(void) { return efx::kTransCount; }

ERASEFX_API const TransInfo *ERASEFX_CALL GetTransInfo(int32_t index) {
    // A host may walk up from 0 until it gets null; the index is signed, so negatives need their
    // own test.
    if (index < 0 || index >= efx::kTransCount) return nullptr;
    // Points into the constant table itself, so the caller must not free it.
    return &efx::kCatalogue[index];
}

}  // extern "C"
