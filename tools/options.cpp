/*
 * Turns the arguments after the program name into a Parsed that holds either filled Options or an
 * error message. Parse picks the command, Split sorts the remaining words into positional
 * arguments and name/value pairs by that command's grammar, and Given answers lookups on those
 * pairs for the parsers that follow. These check ranges, write into p.options and stop at the
 * first failure, whose message is the one kept. Two steps depend on order: the frame rate is read
 * before a render's length is turned into frames, and the output name before the codec options are
 * judged.
 */
#include "tools/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "host/output.h"

namespace cli {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A name in valued takes the next argument as its value unless "=" supplies one; a name in flags
// refuses a value.
struct Grammar {
    std::vector<std::string> valued, flags;
};

// An option must be listed under its command here before Split lets it through, and it then needs
// a parser that reads it, or it is accepted without effect. The shared parsers rely on this: an
// option outside the command's grammar is never present, so they leave its default alone.
Grammar GrammarFor(Command c) {
    switch (c) {
        case Command::List: return {{"--plugin"}, {"--help", "-h"}};
        case Command::Render:
            return {{"--from", "--to", "-o", "--output", "--frames", "--duration", "--fps", "--size", "--at", "--ease",
                     "--mirror", "--audio-fade", "--audio-codec", "--fit", "--codec", "--crf", "--preset", "--pix-fmt", "--bitrate",
                     "--background", "--in-fps", "--jobs", "--memory", "--plugin"},
                    {"--reverse", "--no-audio", "--quiet", "-q", "--verbose", "--help", "-h"}};
        case Command::Sheet:
            return {{"-o", "--output", "--steps", "--size", "--from", "--to", "--jobs", "--plugin"},
                    {"--quiet", "-q", "--verbose", "--help", "-h"}};
        case Command::Join:
            return {{"--transition", "--duration", "--offset", "-o", "--output", "--fps", "--size", "--ease", "--mirror",
                     "--audio-fade", "--audio-codec", "--fit", "--codec", "--crf", "--preset", "--pix-fmt",
                     "--bitrate", "--background", "--in-fps", "--jobs", "--memory", "--plugin"},
                    {"--reverse", "--no-audio", "--quiet", "-q", "--verbose", "--help", "-h"}};
        case Command::None: break;
    }
    return {};
}

// "--name value" or "--name=value"; flags take none. Anything not starting
// with '-' (and "-" itself) is positional.
bool Split(const std::vector<std::string> &items, const Grammar &grammar, std::vector<std::string> &positional,
           Pairs &options, std::string &error) {
    for (size_t i = 0; i < items.size(); ++i) {
        std::string a = items[i];
        // The empty test comes before a[0], so an empty argument counts as positional.
        if (a == "-" || a.empty() || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        std::string value;
        bool hasValue = false;
        const size_t eq = a.find('=');
        // Only names with two dashes are cut at "=", and at the first one, so --from=a=b gives the
        // value a=b. With a single dash, -o=x stays whole and is refused as unknown.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        if (std::find(grammar.flags.begin(), grammar.flags.end(), a) != grammar.flags.end()) {
            if (hasValue) {
                error = a + " takes no value";
                return false;
            }
            options.emplace_back(a, "");
            continue;
        }
        if (std::find(grammar.valued.begin(), grammar.valued.end(), a) == grammar.valued.end()) {
            error = "unknown option " + a;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= items.size()) {
                error = a + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, even with a leading dash, so --at
            // -1 reaches the range check of --at instead of being read as an option.
            value = items[++i];
        }
        options.emplace_back(a, value);
    }
    return true;
}

// Lookup over the pairs in the order they were typed. It keeps a reference, so the Pairs must
// outlive it, as the local in Parse does.
class Given {
public:
    explicit Given(const Pairs &p) : p_(p) {}
    bool Has(const std::string &name) const {
        return std::any_of(p_.begin(), p_.end(), [&](const auto &o) { return o.first == name; });
    }
    // The last value given for `name`, or `fallback`.
    std::string Get(const std::string &name, const std::string &fallback = "") const {
        std::string v = fallback;
        for (auto &o : p_)
            if (o.first == name) v = o.second;
        return v;
    }
    // Every value in typed order, for options that may repeat: --transition and --offset are
    // matched to the cuts by position.
    std::vector<std::string> All(const std::string &name) const {
        std::vector<std::string> v;
        for (auto &o : p_)
            if (o.first == name) v.push_back(o.second);
        return v;
    }

private:
    const Pairs &p_;
};

bool ParseInt(const std::string &s, long long &v) {
    // Without this test an empty string would pass as 0, because strtoll stops at once on the
    // terminator that the last check looks for.
    if (s.empty()) return false;
    char *end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // error would otherwise reject a good number.
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

bool ParseDouble(const std::string &s, double &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The end test refuses trailing text such as 5s. The finite test refuses inf, nan and overflow
    // like 1e999; a nan would slip through callers' range checks, since its comparisons are false.
    return *end == 0 && std::isfinite(v);
}

// The outputs are written only on success, so a default size set beforehand survives a failure. In
// 10x20x30 the second part is 20x30, which ParseInt refuses.
bool ParseSize(const std::string &s, int &w, int &h) {
    const size_t x = s.find_first_of("xX");
    long long a, b;
    if (x == std::string::npos || !ParseInt(s.substr(0, x), a) || !ParseInt(s.substr(x + 1), b)) return false;
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) return false;
    w = int(a);
    h = int(b);
    return true;
}

// "25", "29.97" or "30000/1001" as a fraction.
bool ParseRate(const std::string &s, int &num, int &den) {
    const size_t slash = s.find('/');
    if (slash != std::string::npos) {
        long long a, b;
        if (!ParseInt(s.substr(0, slash), a) || !ParseInt(s.substr(slash + 1), b)) return false;
        // Both the parts and their quotient are bounded: 1000000/1001 passes at about 999, while
        // 1000000/1 is refused. The fraction is kept as typed, not reduced.
        if (a < 1 || b < 1 || a > 1000000 || b > 1000000 || double(a) / double(b) > 1000.0) return false;
        num = int(a);
        den = int(b);
        return true;
    }
    double r;
    if (!ParseDouble(s, r) || r <= 0.0 || r > 1000.0) return false;
    // A decimal rate is held to three places as thousandths, then reduced. 29.97 becomes
    // 29970/1000, then 14985/500 after one division by 2 and 2997/100 after one by 5; it does not
    // turn into 30000/1001.
    den = 1000;
    num = int(std::llround(r * 1000.0));
    // A positive rate can still round to nothing: 0.0004 gives 0 thousandths.
    if (num < 1) return false;
    for (int d : {2, 5})  // reduce 1000 by its own factors only
        while (den % d == 0 && num % d == 0) num /= d, den /= d;
    return true;
}

// Returns false so that a parser can record its message and leave in one statement.
bool Fail(Parsed &p, const std::string &message) {
    p.ok = false;
    p.error = message;
    return false;
}

// When both spellings are given, -o wins whatever their order; the last value counts only among
// repeats of the same spelling.
std::string OutputOf(const Given &g) { return g.Has("-o") ? g.Get("-o") : g.Get("--output"); }

// Runs for each command before its own parser. hasFrom and hasTo are kept beside the strings
// because an option given with an empty value cannot be told from an absent one by its text.
bool ParseCommon(const Given &g, Parsed &p) {
    Options &o = p.options;
    o.plugin = g.Get("--plugin");
    o.quiet = g.Has("--quiet") || g.Has("-q");
    o.verbose = g.Has("--verbose");
    if (g.Has("--memory")) {
        long long mib;
        if (!ParseInt(g.Get("--memory"), mib) || mib < 16 || mib > 1048576)
            return Fail(p, "--memory must be a whole number of MiB from 16 to 1048576, not \"" + g.Get("--memory") +
                               "\"");
        o.memoryMib = mib;
    }
    if (g.Has("--jobs")) {
        long long j;
        if (!ParseInt(g.Get("--jobs"), j) || j < 1 || j > 1024)
            return Fail(p, "--jobs must be a whole number from 1 to 1024, not \"" + g.Get("--jobs") + "\"");
        o.jobs = int(j);
    }
    o.hasFrom = g.Has("--from");
    o.hasTo = g.Has("--to");
    o.from = g.Get("--from");
    o.to = g.Get("--to");
    return true;
}

// Without --fps the rate already in Options stands, and fpsGiven lets later code tell that default
// from a typed rate.
bool ParseFps(const Given &g, Parsed &p) {
    Options &o = p.options;
    o.fpsGiven = g.Has("--fps");
    if (o.fpsGiven && !ParseRate(g.Get("--fps"), o.fpsNum, o.fpsDen))
        return Fail(p, "--fps must be a rate above 0 and up to 1000, like 25, 29.97 or 30000/1001, not \"" +
                           g.Get("--fps") + "\"");
    return true;
}

bool ParseSizeOption(const Given &g, Parsed &p) {
    if (g.Has("--size") && !ParseSize(g.Get("--size"), p.options.width, p.options.height))
        return Fail(p, "--size must be WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) + ", not \"" +
                           g.Get("--size") + "\"");
    return true;
}

// The host parsers supply the reason for a refusal, and the option's name is put in front so the
// user sees which argument it concerns.
bool ParseMotion(const Given &g, Parsed &p) {
    host::Motion &m = p.options.motion;
    std::string error;
    if (g.Has("--ease") && !host::ParseEasing(g.Get("--ease"), m.ease, error)) return Fail(p, "--ease: " + error);
    if (g.Has("--mirror") && !host::ParseMirror(g.Get("--mirror"), m.mirror, error))
        return Fail(p, "--mirror: " + error);
    m.reverse = g.Has("--reverse");
    return true;
}

bool ParseSound(const Given &g, Parsed &p) {
    Options &o = p.options;
    std::string error;
    if (g.Has("--audio-fade") && !host::ParseAudioFade(g.Get("--audio-fade"), o.fade, error))
        return Fail(p, "--audio-fade: " + error);
    o.noAudio = g.Has("--no-audio");
    o.audioCodec = g.Get("--audio-codec");
    // Tested on the collected pairs, so the conflict is found in either typing order. A malformed
    // --audio-fade is reported first, as it was parsed above.
    if (o.noAudio && (g.Has("--audio-fade") || g.Has("--audio-codec")))
        return Fail(p, "--no-audio leaves nothing for --audio-fade or --audio-codec");
    return true;
}

// "4000000", "800k" or "4M" bits a second.
bool ParseBitrate(const std::string &s, int64_t &bits) {
    // Needed before s.back(), which has no meaning on an empty string. A lone "k" gets past this
    // but leaves no digits, and ParseDouble refuses that.
    if (s.empty()) return false;
    double scale = 1.0;
    std::string digits = s;
    const char last = s.back();
    if (last == 'k' || last == 'K') scale = 1e3, digits.pop_back();
    else if (last == 'm' || last == 'M') scale = 1e6, digits.pop_back();
    double v;
    if (!ParseDouble(digits, v) || v <= 0.0 || v * scale > 1e10) return false;
    // Scaled, then rounded to whole bits: 800k gives 800000. A tiny value such as 0.1 rounds to 0
    // and fails the test below.
    bits = int64_t(v * scale + 0.5);
    return bits > 0;
}

// "black", "white" or six hex digits, with or without '#'.
bool ParseColour(std::string s, uint32_t &rgb) {
    if (s == "black") return rgb = 0, true;
    if (s == "white") return rgb = 0xFFFFFF, true;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // The digits are checked first because strtoul would accept a sign or an 0x prefix and stop
    // quietly at a bad character.
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    rgb = uint32_t(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

// Needs o.output to be set already, since the output kind decides whether codec options are
// allowed. The fallback fit is the caller's: Stretch for a render, Pad for a join.
bool ParseShapeAndCodec(const Given &g, Parsed &p, host::Fit fallback) {
    Options &o = p.options;
    std::string error;
    if (g.Has("--background") && !ParseColour(g.Get("--background"), o.background))
        return Fail(p, "--background must be black, white or #rrggbb, not \"" + g.Get("--background") + "\"");
    if (g.Has("--in-fps")) {
        int n, d;
        if (!ParseRate(g.Get("--in-fps"), n, d))
            return Fail(p, "--in-fps must be a rate above 0 and up to 1000, not \"" + g.Get("--in-fps") + "\"");
        // Stored as normalised fraction text, so 25 becomes 25/1 and 23.976 becomes 2997/125.
        o.inFps = std::to_string(n) + "/" + std::to_string(d);
    }
    o.fit = fallback;
    if (g.Has("--fit") && !host::ParseFit(g.Get("--fit"), o.fit, error)) return Fail(p, "--fit: " + error);
    const bool encoded = host::KindOf(o.output) == host::OutputKind::kVideo;
    // Encoder options are refused for other outputs instead of being silently ignored.
    for (const char *name : {"--codec", "--crf", "--preset", "--pix-fmt", "--bitrate"})
        if (g.Has(name) && !encoded)
            return Fail(p, std::string(name) + " applies to encoded clips (.mp4, .mkv, .mov, .webm), not " + o.output);
    o.encode.codec = g.Get("--codec");
    o.encode.preset = g.Get("--preset");
    o.encode.pixFmt = g.Get("--pix-fmt");
    if (g.Has("--crf")) {
        long long crf;
        if (!ParseInt(g.Get("--crf"), crf) || crf < 0 || crf > 63)
            return Fail(p, "--crf must be a whole number from 0 to 63, not \"" + g.Get("--crf") + "\"");
        o.encode.crf = int(crf);
    }
    if (g.Has("--bitrate") && !ParseBitrate(g.Get("--bitrate"), o.encode.bitrate))
        return Fail(p, "--bitrate must be bits a second, like 800k or 4M, not \"" + g.Get("--bitrate") + "\"");
    return true;
}

bool ParseRender(const std::vector<std::string> &positional, const Given &g, Parsed &p) {
    Options &o = p.options;
    if (positional.empty()) return Fail(p, "which transition? (see 'erasefx list')");
    if (positional.size() > 1) return Fail(p, "unexpected argument " + positional[1]);
    o.transition = positional[0];
    o.output = OutputOf(g);
    if (o.output.empty()) return Fail(p, "no output file (-o OUT)");
    if (host::KindOf(o.output) == host::OutputKind::kUnsupported)
        return Fail(p, o.output + ": unsupported output type (use " + host::SupportedExtensions() + ")");
    // Must come before the length, because frames and duration are converted into each other
    // through this rate.
    if (!ParseFps(g, p)) return false;
    const double fps = double(o.fpsNum) / double(o.fpsDen);
    if (g.Has("--frames") && g.Has("--duration")) return Fail(p, "give --frames or --duration, not both");
    if (g.Has("--frames")) {
        long long n;
        if (!ParseInt(g.Get("--frames"), n) || n < 1 || n > kMaxFrames)
            return Fail(p, "--frames must be a whole number from 1 to " + std::to_string(kMaxFrames) + ", not \"" +
                               g.Get("--frames") + "\"");
        o.frames = int(n);
        o.framesGiven = true;
        // The frame count is exact here and the duration follows from it: 50 frames at 25 a second
        // give 2 seconds.
        o.duration = double(o.frames) / fps;
    } else {
        if (g.Has("--duration") &&
            (!ParseDouble(g.Get("--duration"), o.duration) || o.duration <= 0.0 || o.duration * fps > kMaxFrames))
            return Fail(p, "--duration must be a number of seconds above 0, not \"" + g.Get("--duration") + "\"");
        // Rounds to the nearest frame, with at least one: 0.5 s at 29.97 is 14.985, so 15 frames,
        // and 0.01 s at 25 is 0.25, which would round to none.
        o.frames = std::max(1, int(std::llround(o.duration * fps)));
    }
    if (g.Has("--at")) {
        if (!ParseDouble(g.Get("--at"), o.at) || o.at < 0.0 || o.at > 1.0)
            return Fail(p, "--at must be a fraction from 0 to 1, not \"" + g.Get("--at") + "\"");
        // Marks a request for one position; the frame count and duration above are still checked
        // and filled in.
        o.single = true;
    }
    // The chain stops at the first parser that fails, which keeps a later message from replacing
    // the first.
    return ParseSizeOption(g, p) && ParseMotion(g, p) && ParseSound(g, p) &&
           ParseShapeAndCodec(g, p, host::Fit::Stretch);
}

bool ParseSheet(const std::vector<std::string> &positional, const Given &g, Parsed &p) {
    Options &o = p.options;
    if (positional.empty()) return Fail(p, "which transition? (a name, a row number or all)");
    if (positional.size() > 1) return Fail(p, "unexpected argument " + positional[1]);
    o.transition = positional[0];
    o.output = OutputOf(g);
    if (o.output.empty()) return Fail(p, "no output file (-o OUT)");
    const host::OutputKind kind = host::KindOf(o.output);
    if (kind != host::OutputKind::kPng && kind != host::OutputKind::kY4m)
        return Fail(p, o.output + ": unsupported output type for a sheet (use .png or .y4m)");
    long long steps = 9;
    if (g.Has("--steps") && (!ParseInt(g.Get("--steps"), steps) || steps < 2 || steps > 100))
        return Fail(p, "--steps must be a whole number from 2 to 100, not \"" + g.Get("--steps") + "\"");
    o.steps = int(steps);
    // A sheet has its own thumbnail default, set before --size is read so that a given size
    // replaces it.
    o.width = 192;
    o.height = 108;
    if (g.Has("--size") && !ParseSize(g.Get("--size"), o.width, o.height))
        return Fail(p, "--size must be WIDTHxHEIGHT, not \"" + g.Get("--size") + "\"");
    // A tighter limit than ParseSize applies, for thumbnails only.
    if (o.width > 4096 || o.height > 4096) return Fail(p, "--size: thumbnails up to 4096x4096");
    return true;
}

bool ParseJoin(const std::vector<std::string> &positional, const Given &g, Parsed &p) {
    Options &o = p.options;
    if (positional.size() < 2) return Fail(p, "join needs at least two clips (erasefx join A B --transition NAME)");
    o.clips = positional;
    // Clips meet in pairs, so three clips have two cuts; the test above guarantees at least one.
    const size_t cuts = o.clips.size() - 1;
    o.output = OutputOf(g);
    if (o.output.empty()) return Fail(p, "no output file (-o OUT)");
    const host::OutputKind kind = host::KindOf(o.output);
    if (kind != host::OutputKind::kY4m && kind != host::OutputKind::kVideo)
        return Fail(p, o.output + ": unsupported output type for a join (use .y4m, .mp4, .mkv, .mov, .webm or .gif)");
    o.transitions = g.All("--transition");
    if (o.transitions.empty()) return Fail(p, "which transition? (--transition NAME, see 'erasefx list')");
    if (o.transitions.size() != 1 && o.transitions.size() != cuts)
        return Fail(p, "give one --transition for every cut or one for all: " + std::to_string(cuts) + " cut" +
                           (cuts == 1 ? "" : "s") + ", " + std::to_string(o.transitions.size()) + " given");
    // Afterwards there is exactly one name per cut: a single name is repeated for all of them, and
    // a full list is left as it is.
    o.transitions.resize(cuts, o.transitions[0]);
    o.duration = 1.0;
    if (g.Has("--duration") && (!ParseDouble(g.Get("--duration"), o.duration) || o.duration <= 0.0 ||
                                o.duration > 3600.0))
        return Fail(p, "--duration must be the transition's length in seconds, above 0, not \"" +
                           g.Get("--duration") + "\"");
    for (const std::string &s : g.All("--offset")) {
        double t;
        if (!ParseDouble(s, t) || t < 0.0) return Fail(p, "--offset must be a time in seconds, 0 or more, not \"" + s + "\"");
        o.offsets.push_back(t);
    }
    // Fewer offsets than cuts are accepted, so code using them must not assume one for each cut.
    if (o.offsets.size() > cuts)
        return Fail(p, "more --offset values (" + std::to_string(o.offsets.size()) + ") than cuts (" +
                           std::to_string(cuts) + ")");
    // Equal neighbours are refused as well as falling ones: 2 then 2 fails, 2 then 3 passes.
    for (size_t i = 1; i < o.offsets.size(); ++i)
        if (o.offsets[i] <= o.offsets[i - 1]) return Fail(p, "--offset values must increase, one per cut in order");
    return ParseFps(g, p) && ParseSizeOption(g, p) && ParseMotion(g, p) && ParseSound(g, p) &&
           ParseShapeAndCodec(g, p, host::Fit::Pad);
}

}  // namespace

Parsed Parse(const std::vector<std::string> &args) {
    Parsed p;
    // p.ok keeps its initial value here, as it does when Split fails below; it is set to true only
    // for help and at the end.
    if (args.empty()) return p;  // no command: the caller prints the main help
    p.command = args[0];
    Options &o = p.options;
    if (p.command == "--help" || p.command == "-h" || p.command == "help") {
        o.help = true;
        p.ok = true;
        // An empty command marks general help; any words after it are not examined.
        p.command.clear();
        return p;
    }
    if (p.command == "list") o.command = Command::List;
    else if (p.command == "render") o.command = Command::Render;
    else if (p.command == "sheet") o.command = Command::Sheet;
    else if (p.command == "join") o.command = Command::Join;
    else {
        // The name is saved for the message before it is cleared. With an empty command, the usage
        // hint points to the main help instead of to a command that does not exist.
        const std::string typed = p.command;
        p.command.clear();
        Fail(p, "unknown command \"" + typed + "\" (list, render, sheet, join or lumas)");
        return p;
    }
    std::vector<std::string> positional;
    Pairs pairs;
    if (!Split(std::vector<std::string>(args.begin() + 1, args.end()), GrammarFor(o.command), positional, pairs,
               p.error))
        return p;
    const Given g(pairs);
    // Help is answered before values and required arguments are checked, so render --help works
    // without a transition or output. Unknown options and missing values have already been refused
    // by Split.
    if (g.Has("--help") || g.Has("-h")) {
        o.help = true;
        p.ok = true;
        return p;
    }
    if (!ParseCommon(g, p)) return p;
    switch (o.command) {
        case Command::List:
            // Fail returns a bool but this function returns a Parsed, so the comma runs Fail first
            // and then yields p with the message in it.
            if (!positional.empty()) return Fail(p, "unexpected argument " + positional[0]), p;
            break;
        case Command::Render:
            if (!ParseRender(positional, g, p)) return p;
            break;
        case Command::Sheet:
            if (!ParseSheet(positional, g, p)) return p;
            break;
        case Command::Join:
            if (!ParseJoin(positional, g, p)) return p;
            break;
        case Command::None: break;
    }
    p.ok = true;
    return p;
}

// Reads the same grammar that Split checks against, so the names cannot drift from what is
// accepted. Valued options come first, then flags; Command::None gives an empty list.
std::vector<std::string> OptionNames(Command command) {
    const Grammar s = GrammarFor(command);
    std::vector<std::string> all = s.valued;
    all.insert(all.end(), s.flags.begin(), s.flags.end());
    return all;
}

}  // namespace cli
