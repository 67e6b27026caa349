#include "host/output.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/media.h"
#include "host/platform.h"

namespace host {

namespace {

// Temporary files to remove if the process is interrupted; the strings are
// owned by live TempFile objects.
constexpr int kMaxTracked = 4096;
std::atomic<const char *> g_tracked[kMaxTracked];

void Track(const std::string &path) {
    for (auto &slot : g_tracked) {
        const char *expected = nullptr;
        if (slot.compare_exchange_strong(expected, path.c_str())) return;
    }
}

void Untrack(const std::string &path) {
    for (auto &slot : g_tracked) {
        const char *expected = path.c_str();
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

extern "C" void OnInterrupt(int sig) {
    for (auto &slot : g_tracked) {
        const char *p = slot.load();
        if (p) std::remove(p);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Y4mSink : public Sink {
public:
    bool Open(const OutputSettings &settings, std::string &error) {
        settings_ = settings;
        if (settings.path == "-") {
            SetBinaryMode(1);
            out_ = stdout;
        } else {
            if (!file_.Create(settings.path, error)) return false;
            out_ = file_.File();
        }
        WriteY4mHeader(out_, settings.width, settings.height, settings.layout, settings.fpsNum, settings.fpsDen);
        return true;
    }
    bool Write(const Picture &pic, std::string &error) override {
        if (WriteY4mFrame(out_, pic)) return true;
        error = Name() + ": write failed: " + std::strerror(errno);
        return false;
    }
    bool Finish(std::string &error) override {
        if (settings_.path != "-") return file_.Commit(error);
        if (std::fflush(stdout) == 0) return true;
        error = Name() + ": write failed: " + std::strerror(errno);
        return false;
    }

private:
    std::string Name() const { return settings_.path == "-" ? "standard output" : settings_.path; }
    OutputSettings settings_;
    TempFile file_;
    FILE *out_ = nullptr;
};

}  // namespace

std::string Extension(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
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

const char *SupportedExtensions() { return ".y4m, .png, .mp4, .mkv, .webm, .gif, .mov"; }

std::unique_ptr<Sink> OpenSink(const OutputSettings &settings, std::string &error) {
    switch (KindOf(settings.path)) {
        case OutputKind::kY4m: {
            auto sink = std::make_unique<Y4mSink>();
            if (!sink->Open(settings, error)) return nullptr;
            return sink;
        }
        case OutputKind::kPng:
        case OutputKind::kVideo:
            return OpenMediaSink(settings, error);
        case OutputKind::kUnsupported:
            break;
    }
    error = settings.path + ": unsupported output type (use " + SupportedExtensions() + ")";
    return nullptr;
}

TempFile::~TempFile() {
    if (file_) std::fclose(file_);
    if (live_) {
        std::remove(temp_.c_str());
        Untrack(temp_);
    }
}

bool TempFile::Create(const std::string &finalPath, std::string &error) {
    final_ = finalPath;
    const std::string folder = FolderOf(finalPath);
    const std::string base = finalPath.substr(folder.size());
    temp_ = folder + "." + base + "." + std::to_string(ProcessId()) + ".part";
    if (!folder.empty() && !IsDirectory(folder)) {
        error = "cannot write " + finalPath + ": folder " + folder + " does not exist";
        return false;
    }
    if (IsDirectory(finalPath)) {
        error = "cannot write " + finalPath + ": it is a folder";
        return false;
    }
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + finalPath + ": " + std::strerror(errno);
        return false;
    }
    live_ = true;
    Track(temp_);
    return true;
}

void TempFile::CloseHandle() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool TempFile::Commit(std::string &error) {
    if (file_) {
        const bool bad = std::ferror(file_) != 0;
        const bool closeFailed = std::fclose(file_) != 0;
        file_ = nullptr;
        if (bad || closeFailed) {
            error = "cannot write " + final_ + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string why;
    if (!RenameOver(temp_, final_, why)) {
        error = "cannot write " + final_ + ": " + why;
        return false;
    }
    live_ = false;
    Untrack(temp_);
    return true;
}

void InstallInterruptCleanup() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void WriteY4mHeader(FILE *f, int width, int height, Layout layout, int fpsNum, int fpsDen) {
    // Video range; 4:2:0 chroma sited as MPEG-2 (left, between the rows).
    std::fprintf(f, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 %s XCOLORRANGE=LIMITED\n", width, height, fpsNum, fpsDen,
                 layout == Layout::k444 ? "C444" : "C420mpeg2");
}

bool WriteY4mFrame(FILE *f, const Picture &pic) {
    if (std::fputs("FRAME\n", f) < 0) return false;
    for (int p = 0; p < 3; ++p) {
        const size_t w = size_t(pic.PlaneWidth(p)), rows = size_t(pic.PlaneHeight(p));
        if (size_t(pic.pitch[p]) == w) {  // no padding: the plane in one write
            if (std::fwrite(pic.plane[p], 1, w * rows, f) != w * rows) return false;
            continue;
        }
        for (size_t r = 0; r < rows; ++r)
            if (std::fwrite(pic.plane[p] + r * size_t(pic.pitch[p]), 1, w, f) != w) return false;
    }
    return true;
}

}  // namespace host
