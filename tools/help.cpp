// What 'erasefx --help' and each command's --help print: every option with its default.
#include <string>

#include "tools/options.h"

namespace cli {

namespace {

// Shown when no command is named. The exit statuses it promises are the return values of Fail (1)
// and Usage (2), so they change together: a join whose plug-in does not load ends with 1, one that
// names an unknown transition with 2.
const char kMainHelp[] =
    "usage: erasefx COMMAND [OPTIONS]\n"
    "\n"
    "Renders the transitions of the erasefx plug-in between two pictures or clips.\n"
    "\n"
    "commands:\n"
    "  join      join clips end to end with a transition at each cut\n"
    "  list      show the plug-in's catalogue\n"
    "  render    render one transition to a clip, a PNG sequence or one picture\n"
    "  sheet     draw a contact sheet of one transition or all of them\n"
    "  lumas     write luma maps for the luma wipes of other editors\n"
    "\n"
    "Run 'erasefx COMMAND --help' for a command's options.\n"
    "Exit status: 0 on success, 1 when a file, the plug-in or rendering fails,\n"
    "2 for a malformed command line.\n";

// A complete text, returned as it stands. Its descriptions start after 18 characters; the column
// may differ from render's and join's because no other piece has to line up with it.
const char kListHelp[] =
    "usage: erasefx list [--plugin PATH]\n"
    "\n"
    "Shows the catalogue as the plug-in reports it: row number, name, flag\n"
    "(1: works on full-resolution chroma), and what each transition looks like.\n"
    "\n"
    "  --plugin PATH   the plug-in to load (default: the one built beside erasefx)\n"
    "  -h, --help      this text\n";

// The encoder's options, the same for render and join.
const char kEncodeOptions[] =
    "  --codec C          video codec of an encoded clip: h264, hevc, vp9, av1, prores,\n"
    "                     ffv1 or an encoder's name (default: H.264; VP9 in .webm)\n"
    "  --crf N            constant quality, lower is better (default 18 for H.264 and\n"
    "                     HEVC, 24 for VP9, 30 for SVT-AV1)\n"
    "  --preset P         the encoder's speed preset (default medium for H.264, HEVC)\n"
    "  --pix-fmt F        encoded pixel format, e.g. yuv444p (default yuv420p; odd sides\n"
    "                     are padded with black to even ones for 4:2:0)\n"
    "  --bitrate R        target bits a second, like 4M, instead of constant quality\n"
    "                     (default: constant quality)\n";

// First of three pieces that HelpText joins with nothing in between, so it must end in a newline
// and start its descriptions after 21 characters, like kEncodeOptions. --fit and --duration cannot
// move to that shared piece, as their defaults differ: stretch and 2 seconds here, pad and 1
// second in join. With the defaults a render has 2 x 25 = 50 frames.
const char kRenderHead[] =
    "usage: erasefx render TRANSITION [OPTIONS]\n"
    "\n"
    "Renders TRANSITION (a catalogue name or row number) from picture A to picture B.\n"
    "\n"
    "  --from A           outgoing picture or clip (default: built-in colour bars)\n"
    "  --to B             incoming picture or clip (default: built-in rings)\n"
    "  -o, --output OUT   output file, by extension (no default):\n"
    "                       .y4m  YUV4MPEG2 ('-o -' writes it to standard output)\n"
    "                       .png  a numbered sequence OUT_0000.png ..., or one picture with --at\n"
    "                       .mp4 .mkv .mov (H.264), .webm (VP9), .gif\n"
    "  --frames N         number of frames (default: 2 seconds' worth)\n"
    "  --duration SECS    length in seconds instead of --frames (default 2)\n"
    "  --fps R            frame rate, e.g. 25, 29.97 or 30000/1001 (default 25)\n"
    "  --size WxH         output size (default: A's size; 1920x1080 for the built-in pictures)\n"
    "  --at FRACTION      render the single frame at FRACTION (0 ... 1) of the transition\n"
    "                     (default: the whole transition)\n"
    "  --ease CURVE       maps time to the transition's position (default linear): linear,\n"
    "                     ease-in, ease-out, ease-in-out (quadratic), ease-in-cubic,\n"
    "                     ease-out-cubic, ease-in-out-cubic, cubic-bezier(x1,y1,x2,y2)\n"
    "  --reverse          play the transition backwards, from B to A (default off)\n"
    "  --mirror h|v       flip the inputs and the output, so a wipe runs the other way\n"
    "                     (default none)\n"
    "  --audio-fade F     how A's sound gives way to B's in an encoded clip made from\n"
    "                     clips: equal-power or linear (default equal-power)\n"
    "  --audio-codec C    the sound's encoder, e.g. aac, libopus, flac, pcm_s16le\n"
    "                     (default: aac; Opus or Vorbis in .webm)\n"
    "  --no-audio         leave the sound out (default: carried when an input has it)\n"
    "  --fit MODE         an input of another shape: stretch, pad (letterbox on black)\n"
    "                     or crop (default stretch)\n";

// Last piece of render's help. Dividing by N-1 puts both ends in the render: 5 frames fall at 0,
// 0.25, 0.5, 0.75 and 1. The duration still counts all N frames, so 50 frames at 25 fps last 2
// seconds. The %04d is meant to be shown, so the text must be printed as data: used as a printf
// format, it would be read as a conversion without an argument.
const char kRenderTail[] =
    "  --background C     colour under inputs with alpha: black, white or #rrggbb\n"
    "                     (default black)\n"
    "  --in-fps R         rate of a numbered picture sequence given as a pattern,\n"
    "                     e.g. --from shot_%04d.png (default 25)\n"
    "  --jobs N           worker threads (default: all hardware threads)\n"
    "  --memory MIB       memory budget in MiB (default 2048); it counts everything the\n"
    "                     render holds: inputs, output frames in flight, conversion\n"
    "                     buffers (not the encoder's own); --jobs is lowered to fit, with\n"
    "                     a notice, and a frame too big for it renders one at a time\n"
    "  -q, --quiet        no progress bar and no summary (default off)\n"
    "  --verbose          show the media libraries' own log lines (default off)\n"
    "  --plugin PATH      the plug-in to load (default: the one built beside erasefx)\n"
    "  -h, --help         this text\n"
    "\n"
    "Pictures repeat for every frame; from a clip, frame k takes frame k of the clip,\n"
    "and a shorter clip holds its last frame. Inputs are scaled to the output size.\n"
    "An encoded clip made from clips carries their sound, A's fading into B's over\n"
    "the whole render.\n"
    "Frame k of N is shown at time fraction k/(N-1) (first 0, last 1): the first\n"
    "frame is A and the last B, byte for byte, and so are --at 0 and --at 1. In\n"
    "between, the plug-in is called with the progress record holding the duration\n"
    "in seconds (N / fps with --frames) and the eased position.\n"
    "Output is video range, BT.709 from 720 rows up and BT.601 below. Y4M of the\n"
    "full-resolution transition (roll_right_top) is 4:4:4; encoded 4:2:0 clips of an\n"
    "odd size are padded with black to even sides, with a note.\n";

// A complete text: a sheet goes to .png or .y4m, so the encoder's options have no place in it.
// Both 0 and 1 get a column, which is why --steps is at least 2; the default 9 columns leave 8
// gaps, so neighbours are 1/8 = 0.125 apart.
const char kSheetHelp[] =
    "usage: erasefx sheet TRANSITION|all -o OUT [OPTIONS]\n"
    "\n"
    "Draws a contact sheet: one labelled row per transition, one column per step at\n"
    "evenly spaced fractions from 0 to 1.\n"
    "\n"
    "  -o, --output OUT  .png (or .y4m) (no default)\n"
    "  --steps N         columns (default 9, at least 2)\n"
    "  --size WxH        thumbnail size (default 192x108)\n"
    "  --from A          outgoing picture (default: built-in colour bars)\n"
    "  --to B            incoming picture (default: built-in rings)\n"
    "  --jobs N          worker threads (default: all hardware threads)\n"
    "  -q, --quiet       no summary (default off)\n"
    "  --verbose         show the media libraries' own log lines (default off)\n"
    "  --plugin PATH     the plug-in to load (default: the one built beside erasefx)\n"
    "  -h, --help        this text\n";

// First piece of join's help, on the same 21-character column as kEncodeOptions. [T, T+D) is half
// open: the frame at T+D already belongs to the rest of B. With the default D of 1, a 10-second A
// gives T = 9, the transition covers seconds 9 to 10, and a 5-second B adds its remaining 4, so
// the output lasts 14 seconds, not 15. A third clip's transition would start at 13, since offsets
// count from the start of the output.
const char kJoinHead[] =
    "usage: erasefx join A B [C ...] --transition NAME [--duration D] [--offset T] -o OUT\n"
    "\n"
    "Joins clips end to end with a transition at each cut: A up to T, then the\n"
    "transition over [T, T+D), A's frames from T on against B's first D seconds,\n"
    "then the rest of B. The same timeline as FFmpeg's\n"
    "  -filter_complex xfade=transition=...:duration=D:offset=T\n"
    "\n"
    "  --transition NAME  a catalogue name or row number; once for every cut, or\n"
    "                     once for all of them (no default)\n"
    "  --duration D       length of each transition in seconds (default 1)\n"
    "  --offset T         where a transition starts, in seconds from the start of\n"
    "                     the output; once per cut, in order (default: the end of\n"
    "                     the clip before the cut, minus D)\n"
    "  -o, --output OUT   .y4m ('-' for standard output), .mp4 .mkv .mov (H.264),\n"
    "                     .webm (VP9), .gif (no default)\n"
    "  --fps R            output frame rate (default: the first clip's, 25 when it has\n"
    "                     none); other rates are resampled by timestamp\n"
    "  --size WxH         output size (default: the first clip's)\n"
    "  --ease CURVE       maps time to the transition's position (default linear):\n"
    "                     linear, ease-in, ease-out, ease-in-out, ease-in-cubic,\n"
    "                     ease-out-cubic, ease-in-out-cubic, cubic-bezier(x1,y1,x2,y2)\n"
    "  --reverse          play each transition backwards (default off)\n"
    "  --mirror h|v       flip the inputs and the output of each transition (default none)\n"
    "  --audio-fade F     crossfade of the sound over each transition: equal-power or\n"
    "                     linear (default equal-power)\n"
    "  --audio-codec C    the sound's encoder, e.g. aac, libopus, flac, pcm_s16le\n"
    "                     (default: aac; Opus or Vorbis in .webm)\n"
    "  --no-audio         leave the sound out (default: carried when a clip has it;\n"
    "                     a clip without sound contributes silence)\n"
    "  --fit MODE         an input of another shape: stretch, pad (letterbox on black)\n"
    "                     or crop (default pad)\n";

// Last piece of join's help. The steps run j/n and not k/(N-1) as in render: 1 second at 25 fps
// gives n = 25 and fractions 0, 0.04 and on to 0.96. Fraction 1 is left out because the frame
// after the transition is already B's own. JoinFeed::Next computes the same quotient, so the two
// must change together. This piece also holds a %04d and must not serve as a printf format.
const char kJoinTail[] =
    "  --background C     colour under clips with alpha: black, white or #rrggbb\n"
    "                     (default black)\n"
    "  --in-fps R         rate of a numbered picture sequence given as a pattern,\n"
    "                     e.g. shot_%04d.png (default 25)\n"
    "  --jobs N           worker threads (default: all hardware threads)\n"
    "  --memory MIB       memory budget in MiB (default 2048); --jobs is lowered to\n"
    "                     fit, with a notice\n"
    "  -q, --quiet        no progress bar and no summary (default off)\n"
    "  --verbose          show the media libraries' own log lines (default off)\n"
    "  --plugin PATH      the plug-in to load (default: the one built beside erasefx)\n"
    "  -h, --help         this text\n"
    "\n"
    "Times snap to the output's frames. Frames before a cut are the clip's own,\n"
    "byte for byte (after scaling to the output size), and so are the frames after\n"
    "a transition; transition frame j of n is what 'erasefx render --at j/n\n"
    "--duration D' makes of the two clips' frames at that moment.\n"
    "Sound goes into encoded output only (Y4M carries none), resampled to the rate\n"
    "and layout (mono or stereo) of the first clip with sound: each clip's own\n"
    "samples outside the transitions, and as long as the video.\n";

}  // namespace

// Returns a pointer the caller must not free. It stays valid after the call, because it leads
// either to a constant array or into a function-local static string that is built on the first
// request and not changed afterwards. Repeated calls for one command return the same pointer.
const char *HelpText(Command command) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a newly added command; without a case of its own it would get the main text.
    switch (command) {
        case Command::List: return kListHelp;
        case Command::Render: {
            // The string must be static: c_str() of an ordinary local would dangle once the
            // function returned. Wrapping the first piece in std::string is needed too, since +
            // does not join two character arrays.
            static const std::string text = std::string(kRenderHead) + kEncodeOptions + kRenderTail;
            return text.c_str();
        }
        case Command::Sheet: return kSheetHelp;
        case Command::Join: {
            // The same lifetime rule as for render. The encoder's options go in the middle here as
            // well, so an edit to kEncodeOptions shows in both helps.
            static const std::string text = std::string(kJoinHead) + kEncodeOptions + kJoinTail;
            return text.c_str();
        }
        case Command::None: break;
    }
    // Reached for None and for any value without a case above.
    return kMainHelp;
}

}  // namespace cli
