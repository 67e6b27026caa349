// libFuzzer entry: one input, one catalogue row (see entry.h).
#include "entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return efx::fuzz::Run(data, size); }
