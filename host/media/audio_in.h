// Sound read along with the video, for inputs that cannot be opened a second
// time (pipes): the audio packets the video reader meets are decoded here.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

#include "host/media/audio.h"

struct SwrContext;

namespace host {

class AudioCollector {
public:
    ~AudioCollector();
    // Finds and opens the input's audio stream; false when it has none or
    // none that can be decoded.
    bool Open(AVFormatContext *fmt);
    int Stream() const { return stream_; }
    // Decodes one packet of that stream onto the end of the sound.
    void Add(const AVPacket *packet);
    // Drains the decoder at the end of the input.
    void Finish();
    // The sound so far: planar float at the input's own rate, one or two channels.
    const Audio &Sound() const { return sound_; }

private:
    void Drain();

    AVCodecContext *dec_ = nullptr;
    SwrContext *swr_ = nullptr;
    AVFrame *frame_ = nullptr;
    int stream_ = -1;
    Audio sound_;
};

}  // namespace host
