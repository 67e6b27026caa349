// The host's media input (demuxing, decoding, scaling to the render's size
// through the media libraries) on arbitrary bytes, with the caps a decoder
// fuzzer sets: pictures up to 4096 x 4096 pixels in all, eight frames read,
// every frame scaled to a small target.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/media.h"
#include "host/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool once = [] {
        host::SetMediaPixelLimit(int64_t(4096) * 4096);
        return true;
    }();
    (void)once;
    const int fd = memfd_create("media", 0);
    if (fd < 0) return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size)) {
        std::string error;
        auto r = host::OpenMedia("/proc/self/fd/" + std::to_string(fd), error);
        if (r) {
            const host::Target t{24, 18, size & 1 ? host::Layout::k444 : host::Layout::k420};
            host::Picture p;
            for (int k = 0; k < 8 && r->Next(t, p, error); ++k)
                if (p.width != t.width || p.height != t.height) __builtin_trap();
        }
    }
    close(fd);
    return 0;
}
