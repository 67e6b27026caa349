// What render and join share: opening the inputs, refusing an output that is
// one of them, and the settings of the sink and the render.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/media/audio.h"
#include "host/output.h"
#include "host/render.h"
#include "host/source.h"
#include "tools/options.h"

namespace cli {

struct Inputs {
    std::unique_ptr<host::FrameReader> a, b;
    std::string nameA, nameB;
};

// --from and --to, or the built-in pictures.
bool OpenInputs(const Options &o, Inputs &in, std::string &error);

// False with a message when `output` is the same file (device and inode) as
// one of `inputs`; checked before anything is written.
bool OutputIsNotAnInput(const std::string &output, const std::vector<std::string> &inputs, std::string &error);

// The reader's one-line note, if any, on stderr unless --quiet.
void Notice(const Options &o, const host::FrameReader &reader);

// Says on stderr when an encoded 4:2:0 clip of odd sides will be padded to even ones.
void NoteOddSize(const Options &o, int width, int height);

// The sink for frames of `t`'s size and layout at num/den frames a second,
// with `sound`, the encoder options and the first input's colour tags; notes
// an odd size that will be padded.
host::OutputSettings SettingsFor(const Options &o, const host::Target &t, int num, int den,
                                 std::shared_ptr<const host::Audio> sound, int primaries, int transfer);

// `frames` frames of `row` at the output size, with the motion, jobs and progress bar asked for.
host::RenderPlan PlanFor(const Options &o, const host::Row *row, int frames, int width, int height);

}  // namespace cli
