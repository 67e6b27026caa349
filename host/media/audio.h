// Sound carried through a join or a render: each input's audio decoded and
// resampled to one rate and layout, laid on the output's timeline, and
// crossfaded over each transition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/timeline.h"

namespace host {

// Planar samples, -1 ... 1.
struct Audio {
    int rate = 0;
    int channels = 0;
    std::vector<std::vector<float>> planes;
    int64_t Samples() const { return planes.empty() ? 0 : int64_t(planes[0].size()); }
};

enum class AudioFade {
    EqualPower,  // cos and sin of a quarter turn: constant power through the overlap
    Linear,      // 1 - x and x: constant amplitude
};
bool ParseAudioFade(const std::string &text, AudioFade &out, std::string &error);

// The outgoing and incoming gains at x (0 ... 1) through an overlap.
void FadeGains(AudioFade fade, double x, double &out, double &in);

// The rate and channel count of the first audio stream of `path`; false when
// it has none, cannot be opened again (a pipe) or the build has no media libraries.
bool ProbeAudio(const std::string &path, int &rate, int &channels);

// Decodes the first audio stream of `path`, resampled to `rate` and
// `channels`. `found` is false, with no error, when it has no audio.
bool ReadAudio(const std::string &path, int rate, int channels, Audio &out, bool &found, std::string &error);

// `in` resampled to `rate` and `channels`.
bool ResampleAudio(const Audio &in, int rate, int channels, Audio &out, std::string &error);

// The first sample of output frame `frame` at num/den frames a second.
int64_t SampleOfFrame(int64_t frame, int num, int den, int rate);

// Each clip's sound from its start on the timeline, silence for a clip
// without (nullptr), the outgoing and incoming clips faded over each
// transition, the outgoing one silent after it; as long as the video.
Audio MixTimeline(const std::vector<const Audio *> &clips, const Timeline &timeline, int num, int den,
                  AudioFade fade, int rate, int channels);

}  // namespace host
