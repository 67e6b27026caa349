// The command line as data: Parse turns the arguments after the program name
// into the options of one subcommand, or a message for a malformed line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/fit.h"
#include "host/core/motion.h"
#include "host/encode_options.h"
#include "host/picture.h"
#include "host/media/audio.h"

namespace cli {

enum class Command { None, List, Render, Sheet, Join };

struct Options {
    Command command = Command::None;
    bool help = false;  // print the command's help and stop

    // Every command.
    std::string plugin;  // empty: the plug-in built beside erasefx
    bool quiet = false;
    int jobs = 0;  // 0: all hardware threads
    std::string output;
    int width = 0, height = 0;  // 0: from the first input (render, join), 192x108 for sheet
    bool verbose = false;       // the media libraries' own log lines
    int64_t memoryMib = 2048;   // render and join: the memory budget

    // render and sheet: a transition between two pictures or clips.
    std::string transition;
    bool hasFrom = false, hasTo = false;
    std::string from, to;

    // render
    int frames = 0;         // from duration * fps when not given
    double duration = 2.0;  // render: the clip's length; join: each transition's length
    bool framesGiven = false;
    bool fpsGiven = false;
    int fpsNum = 25, fpsDen = 1;
    bool single = false;
    double at = 0.0;
    host::Motion motion;

    // render and join: the inputs' sound in encoded output.
    bool noAudio = false;
    host::AudioFade fade = host::AudioFade::EqualPower;
    std::string audioCodec;  // empty: the container's usual one

    // render and join: shape and encoding.
    host::Fit fit = host::Fit::Stretch;  // join: Pad
    host::EncodeOptions encode;
    uint32_t background = 0;  // 0xRRGGBB under inputs with alpha
    std::string inFps;        // rate of numbered picture sequences; empty: 25

    // sheet
    int steps = 9;

    // join: clips in order, one transition and offset per cut.
    std::vector<std::string> clips;
    std::vector<std::string> transitions;
    std::vector<double> offsets;  // seconds from the start of the output; missing: the default
};

struct Parsed {
    bool ok = false;
    std::string command;  // as typed, for the "Try 'erasefx COMMAND --help'" line
    std::string error;
    Options options;
};

// Parses a command line without the program name ("render", "erase", "-o", ...).
// Checks what can be checked without files or the plug-in.
Parsed Parse(const std::vector<std::string> &args);

// The options a command accepts, as typed ("--from", "-o", ...), for help and tests.
std::vector<std::string> OptionNames(Command command);

// The help text printed by 'erasefx --help' (Command::None) and 'erasefx COMMAND --help'.
const char *HelpText(Command command);

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxFrames = 1000000;
constexpr int kMaxSide = host::kMaxRenderSide;

}  // namespace cli
