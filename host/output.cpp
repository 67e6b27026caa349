/*
 * Chooses a writer from the output's name and reports data lost on standard output. The lower-case
 * extension gives a kind, and the kind selects the Y4M sink or the media sink. A name of neither
 * kind ends in an error that lists the accepted extensions.
 */
#include "host/output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/media.h"

namespace host {

std::string Extension(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "out.d/clip" has no extension, while
    // "out.d/clip.PNG" gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative char values.
    for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

OutputKind KindOf(const std::string &path) {
    if (path == "-") return OutputKind::kY4m;
    const std::string ext = Extension(path);
    if (ext == "y4m") return OutputKind::kY4m;
    if (ext == "png") return OutputKind::kPng;
    if (ext == "mp4" || ext == "mkv" || ext == "webm" || ext == "gif" || ext == "mov") return OutputKind::kVideo;
    return OutputKind::kUnsupported;
}

// Kept by hand in step with KindOf; an extension added there must be added here too.
const char *SupportedExtensions() { return ".y4m, .png, .mp4, .mkv, .webm, .gif, .mov"; }

std::unique_ptr<Sink> OpenSink(const OutputSettings &settings, std::string &error) {
    // Before any encoder sees a size it would refuse (and leak on).
    if (!CheckRenderSize(settings.path, settings.width, settings.height, error)) return nullptr;
    switch (KindOf(settings.path)) {
        case OutputKind::kY4m:
            return OpenY4mSink(settings, error);
        case OutputKind::kPng:
        case OutputKind::kVideo:
            return OpenMediaSink(settings, error);
        case OutputKind::kUnsupported:
            break;
    }
    error = settings.path + ": unsupported output type (use " + SupportedExtensions() + ")";
    return nullptr;
}

bool FlushStandardOutput(std::string &error) {
    // Cleared so that an older, unrelated errno is not reported as the cause.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    // The stream's error flag catches a write that failed earlier, even when this flush succeeds;
    // errno may then be 0, and EIO stands in for it.
    if (flushed && !std::ferror(stdout)) return true;
    error = std::string("cannot write standard output: ") + std::strerror(why ? why : EIO);
    return false;
}

}  // namespace host
