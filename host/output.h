// Where rendered frames go: a sink chosen by the output's name. Every file is
// written through a TempFile (host/temp_file.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/encode_options.h"
#include "host/picture.h"
#include "host/scan.h"
#include "host/temp_file.h"

namespace host {

struct Audio;

enum class OutputKind { kY4m, kPng, kVideo, kUnsupported };

// By the name's extension (case-insensitive); "-" is Y4M on stdout.
OutputKind KindOf(const std::string &path);
std::string Extension(const std::string &path);  // lower case, without the dot
const char *SupportedExtensions();

struct OutputSettings {
    std::string path;
    int width = 0;
    int height = 0;
    Layout layout = Layout::k420;  // of the pictures handed to Write
    int fpsNum = 25;
    int fpsDen = 1;
    bool single = false;  // one picture (PNG: no frame number in the name)
    bool hd = true;       // matrix of the pictures: BT.709, else BT.601
    ScanTags scan;        // kept where the output can hold it, else refused
    FrameTagFn frameTag;  // per-frame interlace tags when scan.interlace is 'm'
    std::shared_ptr<const Audio> audio;  // sound for an encoded clip; none when null
    std::string audioCodec;              // empty: the container's usual one
    EncodeOptions encode;                // video encoder of an encoded clip
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const Picture &pic, std::string &error) = 0;
    // Flushes, closes and renames into place.
    virtual bool Finish(std::string &error) = 0;
    // Bytes the sink keeps for conversion while writing.
    virtual uint64_t HeldBytes() const { return 0; }
};

std::unique_ptr<Sink> OpenSink(const OutputSettings &settings, std::string &error);
// Flushes standard output; false with "cannot write standard output: why"
// if anything written to it was lost.
bool FlushStandardOutput(std::string &error);

// Y4M to a file or, for "-", to standard output.
std::unique_ptr<Sink> OpenY4mSink(const OutputSettings &settings, std::string &error);

// "Y4M" writer used by the Y4M sink and by tests.
void WriteY4mHeader(FILE *f, int width, int height, Layout layout, int fpsNum, int fpsDen,
                    const ScanTags &scan = ScanTags());
// `frameTag`, when given, follows "FRAME " (a mixed-interlace frame's tag).
bool WriteY4mFrame(FILE *f, const Picture &pic, const std::string &frameTag = "");

}  // namespace host
