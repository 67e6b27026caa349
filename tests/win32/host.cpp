// A Windows host for the 32-bit DLL: loads it, resolves the entry points by
// name and by ordinal, checks the catalogue and the callee-cleanup
// convention, and prints render digests for comparison with the native build.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "erasefx/erasefx.h"
#include "golden/digest.h"
#include "transition_list.h"

extern "C" uint32_t CallStdcallChecked(const void *fn, const uint32_t *args, uint32_t nargs, uint32_t misalign,
                                       uint32_t *result);

namespace {

int passed = 0, failed = 0;

void Check(bool ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what);
    }
}

// A plain C function of one argument: its caller removes the argument.
extern "C" __attribute__((noinline, cdecl)) uint32_t CallerCleansUp(uint32_t x) { return x + 1; }

using GetTypeFn = const char *(*)();
using GetCountFn = int32_t (*)();
using GetInfoFn = const TransInfo *(__stdcall *)(int32_t);

}  // namespace

// The last row of the one list.
constexpr int32_t kLast = efx::kTransitionCount - 1;

int main(int argc, char **argv) {
    const char *dllName = "erasefx.dll";
    bool digests = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--digests") == 0)
            digests = true;
        else
            dllName = argv[i];
    }
    HMODULE dll = LoadLibraryA(dllName);
    if (!dll) {
        std::printf("cannot load %s (error %lu)\n", dllName, GetLastError());
        return 1;
    }
    auto getType = reinterpret_cast<GetTypeFn>(reinterpret_cast<void *>(GetProcAddress(dll, "GetTransType")));
    auto getCount = reinterpret_cast<GetCountFn>(reinterpret_cast<void *>(GetProcAddress(dll, "GetTransCount")));
    auto getInfo = reinterpret_cast<GetInfoFn>(reinterpret_cast<void *>(GetProcAddress(dll, "GetTransInfo")));
    if (!getType || !getCount || !getInfo) {
        std::printf("missing entry points\n");
        return 1;
    }
    if (digests) return efx::golden::PrintDigests(getInfo, stdout) > 0 ? 0 : 1;

    // Names and ordinals name the same functions; decorated names do not exist.
    Check(reinterpret_cast<void *>(GetProcAddress(dll, MAKEINTRESOURCEA(1))) == reinterpret_cast<void *>(getType),
          "ordinal 1 is GetTransType");
    Check(reinterpret_cast<void *>(GetProcAddress(dll, MAKEINTRESOURCEA(2))) == reinterpret_cast<void *>(getCount),
          "ordinal 2 is GetTransCount");
    Check(reinterpret_cast<void *>(GetProcAddress(dll, MAKEINTRESOURCEA(3))) == reinterpret_cast<void *>(getInfo),
          "ordinal 3 is GetTransInfo");
    Check(GetProcAddress(dll, MAKEINTRESOURCEA(4)) == nullptr, "no ordinal 4");
    Check(GetProcAddress(dll, "GetTransInfo@4") == nullptr, "no decorated GetTransInfo@4");
    Check(GetProcAddress(dll, "_GetTransInfo@4") == nullptr, "no decorated _GetTransInfo@4");

    Check(std::strcmp(getType(), "erase type") == 0, "type string");
    Check(getCount() == efx::kTransitionCount, "count as in the one list");

    // The checker itself tells the two conventions apart.
    {
        uint32_t arg = 41, result = 0;
        Check(CallStdcallChecked(reinterpret_cast<const void *>(&CallerCleansUp), &arg, 1, 0, &result) == 0 &&
                  result == 42,
              "checker sees a caller-cleanup function remove nothing");
    }

    // GetTransInfo removes its 4 bytes of arguments, at every stack alignment.
    const TransInfo *first = nullptr;
    for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
        for (int32_t index : {0, 12, kLast, kLast + 1, -1, INT32_MIN}) {
            uint32_t arg = static_cast<uint32_t>(index), result = 0xDEADBEEF;
            const uint32_t popped = CallStdcallChecked(reinterpret_cast<const void *>(getInfo), &arg, 1, misalign, &result);
            Check(popped == 4, "GetTransInfo removes 4 bytes");
            const auto *row = reinterpret_cast<const TransInfo *>(static_cast<uintptr_t>(result));
            if (index == 0) first = row;
            Check((index >= 0 && index <= kLast) == (row != nullptr), "null exactly outside the rows of the list");
        }
    }
    Check(first != nullptr, "row 0 exists");
    for (int32_t i = 0; i < efx::kTransitionCount && first; ++i) {
        const efx::TransitionFacts &facts = efx::kTransitions[i];
        const TransInfo *row = getInfo(i);
        Check(reinterpret_cast<const char *>(row) - reinterpret_cast<const char *>(first) == 76 * i, "rows 76 bytes apart");
        Check(std::strcmp(row->name, facts.name) == 0, facts.name);
        bool padded = true;
        for (size_t k = std::strlen(row->name); k < 64; ++k) padded = padded && row->name[k] == '\0';
        Check(padded, "name NUL-padded to 64 bytes");
        Check(row->flag == facts.flag, "flag");
        Check(row->reserved == 0, "reserved 0");
    }

    // Every TransProc removes its 16 bytes of arguments, at every alignment.
    for (int32_t i = 0; i < efx::kTransitionCount && first; ++i) {
        const TransInfo *row = getInfo(i);
        const bool full = row->flag == ERASEFX_FLAG_444;
        for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
            efx::golden::Buffers from, to, out;
            efx::golden::MakeFrame(from, 35, 21, 3, full, 1);
            efx::golden::MakeFrame(to, 35, 21, 3, full, 2);
            efx::golden::MakeFrame(out, 35, 21, 3, full, 3);
            TransProgress p;
            std::memset(&p, 0, sizeof p);
            p.duration = 10;
            p.position = 4;
            const uint32_t args[4] = {uint32_t(uintptr_t(&out.frame)), uint32_t(uintptr_t(&from.frame)),
                                      uint32_t(uintptr_t(&to.frame)), uint32_t(uintptr_t(&p))};
            uint32_t ignored = 0;
            const uint32_t popped = CallStdcallChecked(reinterpret_cast<const void *>(row->proc), args, 4, misalign, &ignored);
            Check(popped == 16, row->name);
        }
    }

    // wind draws its pushes from the system's generator: two calls at mid
    // progress differ, and neither is the picture all-zero values give (every
    // streak pushed by the base push s alone).
    if (first) {
        const TransInfo *wind = getInfo(13);
        const int32_t w = 64, h = 400, extra = 3;
        efx::golden::Buffers from, to, a, b;
        efx::golden::MakeFrame(from, w, h, extra, false, 11);
        efx::golden::MakeFrame(to, w, h, extra, false, 12);
        efx::golden::MakeFrame(a, w, h, extra, false, 13);
        efx::golden::MakeFrame(b, w, h, extra, false, 13);
        TransProgress pa;
        std::memset(&pa, 0, sizeof pa);
        pa.duration = 10;
        pa.position = 5;
        TransProgress pb = pa;
        wind->proc(&a.frame, &from.frame, &to.frame, &pa);
        wind->proc(&b.frame, &from.frame, &to.frame, &pb);
        Check(pa.position == 5.0 && pb.position == 5.0, "wind writes back the shaped position");
        Check(a.y != b.y, "wind: two calls draw different streaks");
        const int32_t pitch = w + extra;
        const int32_t s = static_cast<int32_t>(pa.position * w / pa.duration + 0.5);
        const int32_t d = 2 * (s / 2);
        std::vector<uint8_t> zero(a.y.size());
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < pitch; ++j)
                zero[size_t(i) * pitch + j] = j < d ? to.y[size_t(i) * pitch + j] : from.y[size_t(i) * pitch + j - d];
        Check(a.y != zero && b.y != zero, "wind: pushes are not those of all-zero values");
    }

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
