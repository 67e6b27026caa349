// A Windows host for the DLL (32-bit or 64-bit): loads it, resolves the entry
// points by name and by ordinal, checks the catalogue and the calling
// convention, and prints render digests for comparison with the native build.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "call_check.h"
#include "erasefx/erasefx.h"
#include "golden/digest.h"
#include "transition_list.h"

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

    // The checker itself tells a callee that breaks the convention apart.
    Check(wincheck::CatchesBrokenCallee(), "checker catches a callee that breaks the convention");

    // GetTransInfo keeps the convention (32-bit: removes its 4 bytes of
    // arguments, at every stack alignment).
    const TransInfo *first = nullptr;
    for (uint32_t variant = 0; variant < wincheck::Variants(); ++variant) {
        for (int32_t index : {0, 12, kLast, kLast + 1, -1, INT32_MIN}) {
            // The index travels as a 32-bit value; the callee reads only those bits.
            const uintptr_t arg = static_cast<uint32_t>(index) | wincheck::UpperBits();
            uintptr_t result = 0xDEADBEEF;
            Check(wincheck::Call(reinterpret_cast<const void *>(getInfo), &arg, 1, variant, &result),
                  "GetTransInfo keeps the calling convention");
            const auto *row = reinterpret_cast<const TransInfo *>(result);
            if (index == 0) first = row;
            Check((index >= 0 && index <= kLast) == (row != nullptr), "null exactly outside the rows of the list");
        }
    }
    Check(first != nullptr, "row 0 exists");
    for (int32_t i = 0; i < efx::kTransitionCount && first; ++i) {
        const efx::TransitionFacts &facts = efx::kTransitions[i];
        const TransInfo *row = getInfo(i);
        Check(reinterpret_cast<const char *>(row) - reinterpret_cast<const char *>(first) ==
                  ptrdiff_t(sizeof(TransInfo)) * i,
              "rows sizeof(TransInfo) bytes apart (76 on 32-bit, 88 on 64-bit)");
        Check(std::strcmp(row->name, facts.name) == 0, facts.name);
        bool padded = true;
        for (size_t k = std::strlen(row->name); k < 64; ++k) padded = padded && row->name[k] == '\0';
        Check(padded, "name NUL-padded to 64 bytes");
        Check(row->flag == facts.flag, "flag");
        Check(row->reserved == 0, "reserved 0");
    }

    // Every TransProc keeps the convention (32-bit: removes its 16 bytes of
    // arguments, at every alignment).
    for (int32_t i = 0; i < efx::kTransitionCount && first; ++i) {
        const TransInfo *row = getInfo(i);
        const bool full = row->flag == ERASEFX_FLAG_444;
        for (uint32_t variant = 0; variant < wincheck::Variants(); ++variant) {
            efx::golden::Buffers from, to, out;
            efx::golden::MakeFrame(from, 35, 21, 3, full, 1);
            efx::golden::MakeFrame(to, 35, 21, 3, full, 2);
            efx::golden::MakeFrame(out, 35, 21, 3, full, 3);
            TransProgress p;
            std::memset(&p, 0, sizeof p);
            p.duration = 10;
            p.position = 4;
            const uintptr_t args[4] = {uintptr_t(&out.frame), uintptr_t(&from.frame), uintptr_t(&to.frame),
                                       uintptr_t(&p)};
            uintptr_t ignored = 0;
            Check(wincheck::Call(reinterpret_cast<const void *>(row->proc), args, 4, variant, &ignored), row->name);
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
