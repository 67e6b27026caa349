// The host's Y4M reader on arbitrary bytes, both ways it meets them: as a
// regular file (sizes checked against the file before any frame is
// allocated) and as a stream with no size (a pipe: frames gathered as they
// arrive). Up to four frames are read at the input's own geometry, and small
// inputs once more through the conversion to the other chroma layout.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/source.h"

namespace {

void ReadSome(std::unique_ptr<host::FrameReader> r) {
    if (!r) return;
    host::Target t{r->Width(), r->Height(), host::Layout::k420};
    const bool small = int64_t(t.width) * t.height <= 64 * 64;
    host::Picture p;
    std::string error;
    for (int k = 0; k < 4; ++k) {
        // Odd frames converted (4:4:4 target) when small enough to be quick.
        t.layout = small && (k & 1) ? host::Layout::k444 : host::Layout::k420;
        if (!r->Next(t, p, error)) break;
        if (p.width != t.width || p.height != t.height) __builtin_trap();
    }
    (void)r->FrameTag(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    const int fd = memfd_create("y4m", 0);
    if (fd >= 0) {
        if (size == 0 || write(fd, data, size) == ssize_t(size)) {
            const std::string path = "/proc/self/fd/" + std::to_string(fd);
            ReadSome(host::OpenY4m(path, error));
        }
        close(fd);
    }
    // fmemopen has no file descriptor: the reader treats it as a pipe.
    if (size > 0) {
        if (FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb")) ReadSome(host::OpenY4mStream(f, "stream", error));
    }
    return 0;
}
