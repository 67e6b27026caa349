// The robustness sweep against the DLL: every catalogue row over the same
// geometries and progress values as the native sweep, each procedure called
// through the convention check: on 32-bit with the stack pointer misaligned by
// 0, 4, 8 and 12 bytes in turn, removing exactly its 16 bytes of arguments
// every time; on 64-bit preserving every nonvolatile register.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "call_check.h"
#include "erasefx/erasefx.h"
#include "support/sweep.h"

namespace {

struct Checked {
    uint32_t calls = 0;
    uint32_t wrongCleanup = 0;
};

void CallMisaligned(TransProc proc, TransFrame *out, const TransFrame *from, const TransFrame *to,
                    TransProgress *progress, void *context) {
    auto &c = *static_cast<Checked *>(context);
    const uint32_t variant = c.calls++ % wincheck::Variants();
    const uintptr_t args[4] = {uintptr_t(out), uintptr_t(from), uintptr_t(to), uintptr_t(progress)};
    uintptr_t ignored = 0;
    if (!wincheck::Call(reinterpret_cast<const void *>(proc), args, 4, variant, &ignored)) ++c.wrongCleanup;
}

using GetInfoFn = const TransInfo *(__stdcall *)(int32_t);

}  // namespace

int main(int argc, char **argv) {
    const char *dllName = argc > 1 ? argv[1] : "erasefx.dll";
    HMODULE dll = LoadLibraryA(dllName);
    if (!dll) {
        std::printf("cannot load %s (error %lu)\n", dllName, GetLastError());
        return 1;
    }
    const auto dllGetInfo = reinterpret_cast<GetInfoFn>(reinterpret_cast<void *>(GetProcAddress(dll, "GetTransInfo")));
    if (!dllGetInfo) {
        std::printf("no GetTransInfo\n");
        return 1;
    }
    int passed = 0, failed = 0;
    for (int32_t i = 0; i < efx::kTransitionCount; ++i) {
        const TransInfo *row = dllGetInfo(i);
        if (!row) {
            std::printf("FAILED: no row %d\n", int(i));
            ++failed;
            continue;
        }
        Checked checked;
        efx::sweep::Report report;
        efx::sweep::SweepCatalogueRow(*row, &CallMisaligned, &checked, report);
        for (const std::string &m : report.messages) std::printf("FAILED: %s\n", m.c_str());
        if (checked.wrongCleanup)
            std::printf("FAILED: %s: %u calls broke the calling convention\n", row->name, checked.wrongCleanup);
        const bool ok = report.failures == 0 && checked.wrongCleanup == 0 && report.calls > 10000;
        std::printf("%-16s %ld calls, %ld failing checks%s\n", row->name, report.calls, report.failures, ok ? "" : "  FAILED");
        ok ? ++passed : ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
