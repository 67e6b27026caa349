// Choosing and setting up the video encoder of a clip from the user's options.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "host/encode_options.h"

namespace host {

// Encoders to try in order for `o.codec` (or the container's default when
// empty) that the muxer can hold. Empty with `why` set when there is none.
std::vector<const AVCodec *> EncoderCandidates(const EncodeOptions &o, const AVOutputFormat *muxer,
                                               const std::string &ext, std::string &why);

// The pixel format to encode in: --pix-fmt, else 4:2:0 where the encoder
// takes it, else its first. False with `why` for a format it refuses.
bool ChooseEncoderFormat(const EncodeOptions &o, const AVCodec *codec, bool gif, AVPixelFormat &format,
                         std::string &why);

// The encoder's private options: the house defaults, then --crf, --preset
// and --bitrate over them. False with `why` for an option it lacks.
bool EncoderSettings(const EncodeOptions &o, const AVCodec *codec, AVCodecContext *enc, bool gif,
                     AVDictionary **opts, std::string &why);

// True for formats whose chroma is halved across or down (4:2:0, 4:2:2).
bool Subsampled(AVPixelFormat f, bool &acrossOnly);

}  // namespace host
