// The 64-bit checker: callees preserve the nonvolatile registers.
#include "call_check.h"

// Calls a function through an assembly routine that returns a mask of clobbered registers, and
// tests that mask against two callees that break the convention.
extern "C" uint64_t CallWin64Checked(const void *fn, const uint64_t args[4], uint64_t *result);
extern "C" uint64_t ClobbersRsi(uint64_t x);
extern "C" uint64_t ClobbersXmm7High(uint64_t x);

namespace wincheck {

uint32_t Variants() { return 1; }

uintptr_t UpperBits() { return uintptr_t(0xA5A5A5A500000000ull); }

bool Call(const void *fn, const uintptr_t *args, uint32_t nargs, uint32_t, uintptr_t *result) {
    uint64_t wide[4] = {};
    // The routine is given no argument count, so unused slots go in as zero.
    for (uint32_t k = 0; k < nargs && k < 4; ++k) wide[k] = args[k];
    uint64_t r = 0;
    const uint64_t clobbered = CallWin64Checked(fn, wide, &r);
    *result = uintptr_t(r);
    return clobbered == 0;
}

bool CatchesBrokenCallee() {
    const uint64_t args[4] = {41, 0, 0, 0};
    uint64_t a = 0, b = 0;
    const uint64_t rsi = CallWin64Checked(reinterpret_cast<const void *>(&ClobbersRsi), args, &a);
    const uint64_t xmm7 = CallWin64Checked(reinterpret_cast<const void *>(&ClobbersXmm7High), args, &b);
    // Each mask must equal a single bit, so a spurious extra report fails too; 42 from an argument
    // of 41 shows the result still arrives.
    return rsi == (1u << 2) && xmm7 == (1u << 9) && a == 42 && b == 42;
}

}  // namespace wincheck
