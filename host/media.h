// Decoding, encoding, scaling and colour conversion through the media
// libraries. Builds without them link a stand-in that reports each as
// unavailable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/output.h"
#include "host/source.h"

namespace host {

bool MediaAvailable();

// The media libraries' own log lines: none unless verbose (errors reach the
// user in erasefx's words).
void SetMediaVerbose(bool verbose);
// Decoded pictures larger than this many pixels are refused (default
// kMaxRenderSide squared).
void SetMediaPixelLimit(int64_t pixels);

// Any still picture or clip the libraries can read; a numbered sequence by
// pattern (shot_%04d.png) at `sequenceRate` ("25", "30000/1001"; empty: 25).
std::unique_ptr<FrameReader> OpenMedia(const std::string &path, std::string &error,
                                       const std::string &sequenceRate = "");

// Scales and converts `src` (video range unless `srcFull`) to the size and
// layout `dst` is already allocated with, in video range; each side uses the
// BT.709 matrix when its flag says HD, BT.601 otherwise.
bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, std::string &error);
// The same, fitting `src` into `dst` as `fit` says (square samples); black around a padded picture.
bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, Fit fit,
                    std::string &error);

// PNG pictures and encoded clips (.mp4, .mkv, .webm, .gif, .mov).
std::unique_ptr<Sink> OpenMediaSink(const OutputSettings &settings, std::string &error);

}  // namespace host
