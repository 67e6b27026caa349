/*
 * Sums the clips' sound into one mix as long as the video, scaling each clip by its own side of a
 * fade curve where two overlap. Frame positions on the timeline all pass through the same rounding
 * to samples, so the two clips of a transition agree on where it begins and ends. Nothing is
 * resampled here: the clips must already be at the mix's rate.
 */
#include <algorithm>
#include <cmath>

#include "host/media/audio.h"

namespace host {

bool ParseAudioFade(const std::string &text, AudioFade &out, std::string &error) {
    if (text == "equal-power") out = AudioFade::EqualPower;
    else if (text == "linear") out = AudioFade::Linear;
    else {
        error = "unknown audio fade \"" + text + "\": use equal-power or linear";
        return false;
    }
    return true;
}

void FadeGains(AudioFade fade, double x, double &out, double &in) {
    if (fade == AudioFade::Linear) {
        out = 1.0 - x;
        in = x;
        return;
    }
    const double quarter = 1.5707963267948966;  // pi / 2
    // Halfway through, both gains are about 0.707 and their squares add up to 1; the linear fade
    // gives 0.5 and 0.5.
    out = std::cos(x * quarter);
    in = std::sin(x * quarter);
}

int64_t SampleOfFrame(int64_t frame, int num, int den, int rate) {
    // Multiplying before dividing keeps the rounding to a single step, so errors do not build up
    // over a long clip. Frame 1 at 30000/1001 and 48000 is 1601.6 samples, rounded to 1602.
    const int64_t scaled = frame * int64_t(den) * int64_t(rate);
    return (scaled + num / 2) / num;
}

Audio MixTimeline(const std::vector<const Audio *> &clips, const Timeline &t, int num, int den, AudioFade fade,
                  int rate, int channels) {
    Audio mix;
    mix.rate = rate;
    mix.channels = channels;
    const int64_t total = SampleOfFrame(t.total, num, den, rate);
    mix.planes.assign(size_t(channels), std::vector<float>(size_t(total), 0.0f));
    auto at = [&](int64_t frame) { return SampleOfFrame(frame, num, den, rate); };
    for (size_t k = 0; k < clips.size(); ++k) {
        if (!clips[k]) continue;  // silence
        const Audio &a = *clips[k];
        const int64_t begin = at(t.start[k]);
        // A clip is heard up to the end of its outgoing transition, the last one to the end.
        const int64_t end = k + 1 < clips.size() ? at(t.cut[k] + t.span) : total;
        // The first clip has no incoming fade: both ends are 0, so the test against inTo never
        // holds.
        const int64_t inFrom = k > 0 ? at(t.cut[k - 1]) : 0, inTo = k > 0 ? at(t.cut[k - 1] + t.span) : 0;
        const int64_t outFrom = k + 1 < clips.size() ? at(t.cut[k]) : total, outTo = end;
        for (int64_t n = begin; n < end; ++n) {
            const int64_t src = n - begin;
            if (src >= a.Samples()) break;  // shorter sound: silence after it
            double gain = 1.0, other;
            // `other` is thrown away: the other clip applies that gain in its own pass.
            if (n < inTo) FadeGains(fade, double(n - inFrom) / double(inTo - inFrom), other, gain);
            else if (n >= outFrom) FadeGains(fade, double(n - outFrom) / double(outTo - outFrom), gain, other);
            for (int c = 0; c < channels; ++c) {
                // A mono clip feeds its one plane to every output channel.
                const float s = a.planes[size_t(std::min(c, a.channels - 1))][size_t(src)];
                float &o = mix.planes[size_t(c)][size_t(n)];
                o = gain == 1.0 ? o + s : float(double(o) + double(s) * gain);
            }
        }
    }
    return mix;
}

}  // namespace host
