// Calls into the DLL through an assembly trampoline that checks the target's
// calling convention: on 32-bit Windows the callee removes exactly its
// arguments (__stdcall) with the stack misaligned by 0, 4, 8 or 12 bytes (one
// variant each); on 64-bit Windows it preserves every nonvolatile register.
#pragma once

#include <cstdint>

namespace wincheck {

// How many variants of each call to make (stack alignments on 32-bit).
uint32_t Variants();

// Calls fn(args[0], ..., args[nargs - 1]) (nargs <= 4) in the given variant
// and stores its result; false if the callee broke the convention.
bool Call(const void *fn, const uintptr_t *args, uint32_t nargs, uint32_t variant, uintptr_t *result);

// Bits set above a 32-bit argument, which the callee must ignore: the x64
// convention leaves them undefined (0 on 32-bit, where there are none).
uintptr_t UpperBits();

// The checker tells a callee that breaks the convention from one that keeps it.
bool CatchesBrokenCallee();

}  // namespace wincheck
