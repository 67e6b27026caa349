// An audio stream beside the video in an encoded clip, fed as the video advances.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

#include "host/media/audio.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace host {

class AudioOut {
public:
    ~AudioOut();
    // Adds the stream to `oc` before its header is written. `codec` empty:
    // the container's usual one (AAC; Opus or Vorbis in WebM).
    bool Open(AVFormatContext *oc, std::shared_ptr<const Audio> audio, const std::string &codec, std::string &why);
    // Encodes the samples up to `seconds` into the file.
    bool WriteUntil(double seconds, std::string &why);
    // Encodes the rest and flushes the encoder.
    bool Finish(std::string &why);

private:
    bool Send(AVFrame *frame, std::string &why);

    AVFormatContext *oc_ = nullptr;
    AVStream *stream_ = nullptr;
    AVCodecContext *enc_ = nullptr;
    SwrContext *swr_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    std::shared_ptr<const Audio> audio_;
    int64_t sent_ = 0;
};

}  // namespace host
