/*
 * Mixes the inputs' sound into one track in two passes: the first finds the rate and channel count
 * to use, the second brings each input to that format before MixTimeline joins them. Sound already
 * read from a stream is preferred to opening the input again in both passes. A true result with a
 * null out means there is nothing to add, while false means reading or resampling failed.
 */
#include "tools/sound.h"

#include <cstdio>

#include "host/output.h"

namespace cli {

bool BuildSound(const Options &o, const std::vector<std::string> &inputs, const host::Timeline &timeline, int num,
                int den, std::shared_ptr<const host::Audio> &out, std::string &error,
                const std::vector<const host::Audio *> &streamed) {
    out.reset();
    if (o.noAudio) return true;
    auto streamOf = [&](size_t k) -> const host::Audio * {
        return k < streamed.size() && streamed[k] && streamed[k]->Samples() > 0 ? streamed[k] : nullptr;
    };
    // The first input with sound sets the rate and the layout.
    int rate = 0, channels = 0;
    size_t first = 0;
    for (; first < inputs.size(); ++first) {
        if (const host::Audio *s = streamOf(first)) {
            rate = s->rate, channels = s->channels;
            break;
        }
        if (host::ProbeAudio(inputs[first], rate, channels)) break;
    }
    if (first == inputs.size()) return true;  // no sound anywhere
    // GIF output counts as video by kind, so it has to be ruled out by its extension.
    const bool carries = host::KindOf(o.output) == host::OutputKind::kVideo && host::Extension(o.output) != "gif";
    if (!carries) {
        const host::OutputKind kind = host::KindOf(o.output);
        const char *format = kind == host::OutputKind::kY4m ? "Y4M" : kind == host::OutputKind::kPng ? "PNG" : "GIF";
        if (!o.quiet)
            std::fprintf(stderr, "erasefx: note: %s has sound, which %s output cannot carry\n", inputs[first].c_str(),
                         format);
        return true;
    }
    // Sized once up front, because clips keeps pointers into it that growth would break. Silent
    // inputs stay as null to hold their place: with the middle of three silent, clips is sound 0,
    // null, sound 2.
    std::vector<host::Audio> sounds(inputs.size());
    std::vector<const host::Audio *> clips;
    for (size_t k = 0; k < inputs.size(); ++k) {
        bool found = false;
        if (const host::Audio *s = streamOf(k)) {
            if (!host::ResampleAudio(*s, rate, channels, sounds[k], error)) return false;
            found = true;
        } else if (!host::ReadAudio(inputs[k], rate, channels, sounds[k], found, error)) {
            return false;
        }
        clips.push_back(found ? &sounds[k] : nullptr);
    }
    out = std::make_shared<host::Audio>(host::MixTimeline(clips, timeline, num, den, o.fade, rate, channels));
    return true;
}

}  // namespace cli
