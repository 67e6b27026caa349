// The sound of a join or a render: the inputs' audio on the output's timeline.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/media/audio.h"
#include "host/timeline.h"
#include "tools/options.h"

namespace cli {

// Null in `out` when the output cannot carry sound, --no-audio was given or
// no input has any. Says so on stderr when sound is dropped for Y4M.
// streamed[k], when given and not null, is input k's sound as read with its
// video (a pipe, which cannot be opened again for it).
bool BuildSound(const Options &o, const std::vector<std::string> &inputs, const host::Timeline &timeline, int num,
                int den, std::shared_ptr<const host::Audio> &out, std::string &error,
                const std::vector<const host::Audio *> &streamed = {});

}  // namespace cli
