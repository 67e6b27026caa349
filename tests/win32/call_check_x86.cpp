// The 32-bit checker: __stdcall callees remove their own arguments.
#include "call_check.h"

extern "C" uint32_t CallStdcallChecked(const void *fn, const uint32_t *args, uint32_t nargs, uint32_t misalign,
                                       uint32_t *result);

namespace {

// A plain C function of one argument: its caller removes the argument.
extern "C" __attribute__((noinline, cdecl)) uint32_t CallerCleansUp(uint32_t x) { return x + 1; }

}  // namespace

namespace wincheck {

uint32_t Variants() { return 4; }

uintptr_t UpperBits() { return 0; }

bool Call(const void *fn, const uintptr_t *args, uint32_t nargs, uint32_t variant, uintptr_t *result) {
    uint32_t narrow[4] = {};
    for (uint32_t k = 0; k < nargs && k < 4; ++k) narrow[k] = uint32_t(args[k]);
    uint32_t r = 0;
    const uint32_t popped = CallStdcallChecked(fn, narrow, nargs, 4 * variant, &r);
    *result = r;
    return popped == 4 * nargs;
}

bool CatchesBrokenCallee() {
    uint32_t arg = 41, result = 0;
    return CallStdcallChecked(reinterpret_cast<const void *>(&CallerCleansUp), &arg, 1, 0, &result) == 0 &&
           result == 42;
}

}  // namespace wincheck
