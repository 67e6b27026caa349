// Input pictures and clips: a reader yields frames one after another in the
// render's geometry; a Source hands frame k to the renderer and holds the
// last frame once a clip (or a still) runs out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/core/fit.h"
#include "host/picture.h"
#include "host/scan.h"

namespace host {

struct Audio;

// The geometry every input is brought to before rendering.
struct Target {
    int width = 0;
    int height = 0;
    Layout layout = Layout::k420;
    Fit fit = Fit::Stretch;  // how an input of another shape fills the frame
    uint32_t background = 0;  // 0xRRGGBB under inputs with alpha
    bool hd() const { return IsHd(height); }
};

class FrameReader {
public:
    virtual ~FrameReader() = default;
    // The input's own size.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The next frame brought to `target`. False at the end of the input with
    // `error` empty, or on failure with `error` set.
    virtual bool Next(const Target &target, Picture &out, std::string &error) = 0;
    // The input's interlacing and aspect ratio.
    virtual ScanTags Scan() const { return {}; }
    // The interlace tag of frame k of a mixed-interlace input ("" if none;
    // past the end, the last frame's).
    virtual std::string FrameTag(int) const { return ""; }
    // One picture for every frame (a built-in picture).
    virtual bool Still() const { return false; }
    // Bytes the reader keeps besides the pictures it hands out (conversion
    // and decoding buffers) when bringing frames to `target`.
    virtual uint64_t HeldBytes(const Target &) const { return 0; }
    // The rate the input states, if any.
    virtual bool FrameRate(int &num, int &den) const {
        (void)num, (void)den;
        return false;
    }
    // Start of the frame Next last returned, in seconds from the input's
    // start; below 0 when the input has no timestamps.
    virtual double FrameTime() const { return -1.0; }
    // The input's length in seconds as it records it; 0 when unknown.
    virtual double Length() const { return 0.0; }
    // A one-line note for the user about how the input is read (deeper
    // samples reduced to 8 bits, ...); empty when there is nothing to say.
    virtual std::string Notice() const { return ""; }
    // Colour primaries and transfer the input states, as ITU-T H.273
    // numbers; 2 (unspecified) when it states none.
    virtual void ColourTags(int &primaries, int &transfer) const { primaries = transfer = 2; }
    // The sound read along with the video of an input that cannot be opened
    // again (a pipe), complete once Next has returned false; null otherwise.
    virtual const Audio *Sound() const { return nullptr; }
};

// One of the built-in pictures ('A' or 'B'), drawn at the target size.
std::unique_ptr<FrameReader> OpenBuiltin(char which);

// A Y4M stream (file, or "-" for stdin). Hand-written; 4:2:0 and 4:4:4.
std::unique_ptr<FrameReader> OpenY4m(const std::string &path, std::string &error);
// The same from an open stream, which the reader then owns and closes.
std::unique_ptr<FrameReader> OpenY4mStream(FILE *f, const std::string &name, std::string &error);

// Any input: Y4M by its signature, everything else through the media
// libraries when the build has them. Pipes and other streams that cannot be
// opened twice go straight to the media libraries, which read them once.
// Messages name the file.
// A name holding a printf-style number (shot_%04d.png) that is no file of
// its own is a numbered sequence, `sequenceRate` frames a second.
std::unique_ptr<FrameReader> OpenInput(const std::string &path, std::string &error,
                                       const std::string &sequenceRate = "");
bool IsSequencePattern(const std::string &path);

class Source {
public:
    Source(std::unique_ptr<FrameReader> reader, std::string name, Target target)
        : reader_(std::move(reader)), name_(std::move(name)), target_(target) {}

    // Frame k (called with k = 0, 1, 2, ...); the last frame repeats once the
    // input ends.
    bool Get(std::shared_ptr<const Picture> &frame, std::string &error);
    bool Still() const { return reader_->Still(); }
    uint64_t ReaderBytes() const { return reader_->HeldBytes(target_); }

private:
    std::unique_ptr<FrameReader> reader_;
    std::string name_;
    Target target_;
    std::shared_ptr<const Picture> last_;
    bool ended_ = false;
};

}  // namespace host
