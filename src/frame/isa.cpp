#include "frame/isa.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace efx {

const char *IsaName(Isa isa) {
    switch (isa) {
        case Isa::Avx2: return "avx2";
        case Isa::Avx512: return "avx512";
        default: return "sse2";
    }
}

bool IsaSupported(Isa isa) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
    // The CPU's features as the compiler's runtime read them at load; a host
    // calling from its own constructors may come first, so make sure.
    __builtin_cpu_init();
    switch (isa) {
        case Isa::Sse2: return true;
        case Isa::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
        // Byte permutes across the whole vector (VBMI) on top of AVX2; kernels
        // without an AVX-512 form run their AVX2 one on this path.
        case Isa::Avx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                   __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    // The 32-bit DLL (and any other target) has the SSE2 path only.
    return isa == Isa::Sse2;
#endif
}

Isa ActiveIsa() {
    Isa best = IsaSupported(Isa::Avx512) ? Isa::Avx512 : IsaSupported(Isa::Avx2) ? Isa::Avx2 : Isa::Sse2;
    if (const char *want = std::getenv("ERASEFX_ISA")) {
        for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512})
            if (std::strcmp(want, IsaName(isa)) == 0 && IsaSupported(isa)) return isa;
    }
    return best;
}

}  // namespace efx
