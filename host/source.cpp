/*
 * Opens inputs by kind and feeds their frames to the renderer. OpenInput picks a reader from the
 * path and, for ordinary files, the first bytes; OpenBuiltin wraps a drawn picture in the same
 * interface. Source::Get then pulls one frame per call and goes on handing out the last one when
 * the reader ends.
 */
#include "host/source.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/builtin.h"
#include "host/media.h"

namespace host {

namespace {

class BuiltinReader : public FrameReader {
public:
    explicit BuiltinReader(char which) : which_(which) {}
    int Width() const override { return kBuiltinWidth; }
    int Height() const override { return kBuiltinHeight; }
    bool Still() const override { return true; }
    bool Next(const Target &t, Picture &out, std::string &) override {
        // The second call ends the input with error left untouched, so Source repeats the one
        // picture.
        if (done_) return false;
        done_ = true;
        out.Allocate(t.width, t.height, t.layout);
        if (which_ == 'A')
            DrawBuiltinA(out, t.hd());
        else
            DrawBuiltinB(out, t.hd());
        return true;
    }

private:
    char which_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<FrameReader> OpenBuiltin(char which) { return std::make_unique<BuiltinReader>(which); }

bool IsSequencePattern(const std::string &path) {
    // Digits between the percent sign and the d are optional, so %d and %04d both match; only the
    // first percent sign is tried.
    const size_t pc = path.find('%');
    if (pc == std::string::npos) return false;
    size_t i = pc + 1;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i]))) ++i;
    return i < path.size() && path[i] == 'd';
}

std::unique_ptr<FrameReader> OpenInput(const std::string &path, std::string &error, const std::string &sequenceRate) {
    if (path == "-") return OpenY4m(path, error);
    struct stat own;
    if (IsSequencePattern(path) && stat(path.c_str(), &own) != 0) {
        if (MediaAvailable()) return OpenMedia(path, error, sequenceRate);
        error = path + ": numbered sequences need a build with the media libraries";
        return nullptr;
    }
    // A pipe, /dev/stdin or <(...): probing it here would eat what the reader needs.
    struct stat st;
    // Folders are kept out of this branch so that the open or read below reports them.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && MediaAvailable())
        return OpenMedia(path, error);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    char head[9] = {0};
    const size_t n = std::fread(head, 1, sizeof head, f);
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    if (readFailed) {
        error = path + ": cannot read (is it a folder?)";
        return nullptr;
    }
    if (n == 0) {
        error = path + ": file is empty";
        return nullptr;
    }
    // A file shorter than the nine signature bytes cannot match, but one named .y4m still goes to
    // OpenY4m.
    const bool isY4m = n == sizeof head && std::memcmp(head, "YUV4MPEG2", 9) == 0;
    const bool namedY4m = path.size() > 4 && path.compare(path.size() - 4, 4, ".y4m") == 0;
    if (isY4m || namedY4m) return OpenY4m(path, error);
    return OpenMedia(path, error);
}

// Expects error to be empty on entry, since that is how the end of the input is told from a
// failure. Each frame read gets a new Picture, so one still held by a frame in flight is not
// overwritten. For a clip of 3 frames, the fourth call finds the end, sets ended_ and returns the
// third frame again; later calls skip the reader.
bool Source::Get(std::shared_ptr<const Picture> &frame, std::string &error) {
    if (!ended_) {
        auto next = std::make_shared<Picture>();
        if (reader_->Next(target_, *next, error)) {
            last_ = std::move(next);
        } else {
            if (!error.empty()) return false;
            ended_ = true;
            if (!last_) {
                error = name_ + ": holds no frames";
                return false;
            }
        }
    }
    frame = last_;
    return true;
}

}  // namespace host
