// What the user asks of an encoded clip's video: codec, quality, speed,
// pixel format, bit rate. Empty or zero: the container's defaults.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct EncodeOptions {
    std::string codec;   // h264, hevc, vp9, av1, prores, ffv1, or an encoder's own name
    int crf = -1;        // constant quality; below 0: the encoder's default here
    std::string preset;  // the encoder's speed preset
    std::string pixFmt;  // e.g. yuv420p, yuv444p, yuv422p10le
    int64_t bitrate = 0; // bits a second; 0: quality-driven
    // Colour primaries and transfer as ITU-T H.273 numbers, carried from the
    // input; 2 (unspecified): those that go with the matrix used.
    int primaries = 2, transfer = 2;
};

// The codec names --codec accepts, for help texts and messages.
inline constexpr const char *kCodecNames[] = {"h264", "hevc", "vp9", "av1", "prores", "ffv1"};

}  // namespace host
