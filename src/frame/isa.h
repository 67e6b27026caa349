// The instruction-set paths of the native library and the one the CPU and the
// ERASEFX_ISA environment variable choose for a call.
#pragma once

// A function compiled for the AVX2 path, everything it calls inlined into
// it, where this build has that path; elsewhere a plain function that the
// dispatch never prefers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define EFX_AVX2_FUNCTION __attribute__((target("avx2,bmi2"), flatten))
#else
#define EFX_AVX2_FUNCTION
#endif

namespace efx {

// Ordered: each path's CPU also runs the ones before it.
enum class Isa { Sse2 = 0, Avx2 = 1, Avx512 = 2 };

// "sse2", "avx2" or "avx512".
const char *IsaName(Isa isa);

// Whether this build and this CPU run `isa`.
bool IsaSupported(Isa isa);

// The widest path the CPU runs, or the one ERASEFX_ISA names when the CPU runs
// it (an unknown or unsupported name leaves the CPU's choice). Looked up on
// every call: the library keeps no state.
Isa ActiveIsa();

}  // namespace efx
