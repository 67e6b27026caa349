// Stand-in for builds without the media libraries: Y4M in and out and the
// built-in pictures only.
#include "host/media.h"
#include "host/media/audio.h"

namespace host {

// Constant for this build, so a caller can ask before it tries a path that needs the libraries.
bool MediaAvailable() { return false; }
void SetMediaVerbose(bool) {}
void SetMediaPixelLimit(int64_t) {}

// Fails for every path with a null reader, so the caller must test the pointer; the reason is in
// error.
std::unique_ptr<FrameReader> OpenMedia(const std::string &path, std::string &error, const std::string &) {
    error = path + ": only YUV4MPEG2 (.y4m) input is supported in this build";
    return nullptr;
}

// Refuses even when both shapes match and leaves dst untouched. The caller sets dst to the wanted
// shape beforehand, since the message quotes it: "input is 1920x1080 4:2:0, needed 1280x720
// 4:2:0".
bool ConvertPicture(const Picture &src, bool, bool srcFull, Picture &dst, bool, std::string &error) {
    error = "input is " + std::to_string(src.width) + "x" + std::to_string(src.height) +
            (src.layout == Layout::k444 ? " 4:4:4" : " 4:2:0") + (srcFull ? " full range" : "") + ", needed " +
            std::to_string(dst.width) + "x" + std::to_string(dst.height) +
            (dst.layout == Layout::k444 ? " 4:4:4" : " 4:2:0") + "; this build cannot scale or convert";
    return false;
}

bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, Fit,
                    std::string &error) {
    return ConvertPicture(src, srcHd, srcFull, dst, dstHd, error);
}

// OpenSink comes here for PNG and video names; .y4m and "-" go to OpenY4mSink.
std::unique_ptr<Sink> OpenMediaSink(const OutputSettings &settings, std::string &error) {
    error = settings.path + ": only .y4m output is supported in this build";
    return nullptr;
}

// No sound without the media libraries: every input counts as silent.
bool ProbeAudio(const std::string &, int &, int &) { return false; }

bool ResampleAudio(const Audio &in, int, int, Audio &out, std::string &) {
    out = in;
    return true;
}

// Having no sound is success, so the caller must look at found before it uses the audio, which
// stays unfilled.
bool ReadAudio(const std::string &, int, int, Audio &, bool &found, std::string &) {
    found = false;
    return true;
}

}  // namespace host
