// The command line as data: cli::Parse without the binary.
#include <algorithm>

#include <gtest/gtest.h>

#include "tools/options.h"

namespace {

using cli::Command;
using cli::Parse;

TEST(Parse, OptionsLandInTheirFields) {
    // The line mixes both ways of giving a value, --from a.mkv as two words and --to=b.png as one.
    const auto p = Parse({"render", "erase", "--from", "a.mkv", "--to=b.png", "-o", "o.y4m", "--fps", "30000/1001",
                          "--frames", "12", "--size", "64x36", "--jobs", "3", "--ease", "ease-in-out", "--reverse",
                          "--mirror", "h", "-q"});
    ASSERT_TRUE(p.ok) << p.error;
    const cli::Options &o = p.options;
    EXPECT_EQ(o.command, Command::Render);
    EXPECT_EQ(o.transition, "erase");
    EXPECT_TRUE(o.hasFrom && o.hasTo);
    EXPECT_EQ(o.from, "a.mkv");
    EXPECT_EQ(o.to, "b.png");
    EXPECT_EQ(o.output, "o.y4m");
    // The rate is kept as a fraction, because 30000/1001 has no exact decimal form and rounding it
    // would make long clips drift.
    EXPECT_EQ(o.fpsNum, 30000);
    EXPECT_EQ(o.fpsDen, 1001);
    EXPECT_EQ(o.frames, 12);
    // --frames also sets the duration: 12 frames at 30000/1001 fps last 12 * 1001 / 30000 = 0.4004
    // s. Giving both --frames and --duration is refused, as a case further down shows.
    EXPECT_DOUBLE_EQ(o.duration, 12 * 1001 / 30000.0);
    EXPECT_EQ(o.width, 64);
    EXPECT_EQ(o.height, 36);
    EXPECT_EQ(o.jobs, 3);
    // An easing name that does not say which curve, like ease-in-out, means the quadratic one.
    EXPECT_EQ(o.motion.ease.kind, host::EaseKind::InOutQuad);
    EXPECT_TRUE(o.motion.reverse);
    EXPECT_EQ(o.motion.mirror, host::Mirror::Horizontal);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.single);
}

TEST(Parse, DefaultsWhenNothingIsGiven) {
    const auto r = Parse({"render", "bar", "-o", "x.mp4"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.frames, 50);  // two seconds at 25 fps
    EXPECT_EQ(r.options.fpsNum, 25);
    // Zero means that --jobs was not given. It cannot be typed, as the option accepts 1 to 1024.
    EXPECT_EQ(r.options.jobs, 0);
    EXPECT_FALSE(r.options.hasFrom);
    EXPECT_EQ(r.options.motion.mirror, host::Mirror::None);
    EXPECT_EQ(r.options.motion.ease.kind, host::EaseKind::Linear);
    // Defaults depend on the command: a sheet gets a size even when none is given.
    const auto s = Parse({"sheet", "all", "-o", "s.png"});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.options.steps, 9);
    EXPECT_EQ(s.options.width, 192);
    EXPECT_EQ(s.options.height, 108);
    const auto j = Parse({"join", "a.mkv", "b.mkv", "--transition", "erase", "-o", "j.mkv"});
    ASSERT_TRUE(j.ok) << j.error;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // the one-element list on the next line does without them.
    EXPECT_EQ(j.options.clips, (std::vector<std::string>{"a.mkv", "b.mkv"}));
    EXPECT_EQ(j.options.transitions, std::vector<std::string>{"erase"});
    // A join's transition lasts 1 s by default, while a render lasts 2 s.
    EXPECT_DOUBLE_EQ(j.options.duration, 1.0);
    // No offsets are filled in here: where a cut falls by default depends on the length of the
    // clips, which parsing does not know.
    EXPECT_TRUE(j.options.offsets.empty());
    // A render shows 25 fps with nothing typed, so the rate itself cannot say whether --fps was
    // given. A join has to know, because without the option it runs at its first clip's rate.
    EXPECT_FALSE(j.options.fpsGiven);
}

TEST(Parse, JoinTakesOneTransitionPerCutOrOneForAll) {
    const auto one = Parse({"join", "a", "b", "c", "--transition", "bar", "-o", "j.y4m", "--offset", "1.5"});
    ASSERT_TRUE(one.ok) << one.error;
    // Three clips make two cuts, and the single transition is repeated so that the list has one
    // entry per cut.
    EXPECT_EQ(one.options.transitions, (std::vector<std::string>{"bar", "bar"}));
    // Offsets are not repeated like transitions. One value for two cuts is accepted and stays one
    // value, since the same time could not serve both cuts.
    EXPECT_EQ(one.options.offsets, std::vector<double>{1.5});
    // Several transitions or offsets are taken in the order typed, the first for the cut between a
    // and b.
    const auto each = Parse({"join", "a", "b", "c", "--transition", "bar", "--transition=turn", "-o", "j.y4m",
                             "--duration", "0.5", "--offset", "1", "--offset", "3"});
    ASSERT_TRUE(each.ok) << each.error;
    EXPECT_EQ(each.options.transitions, (std::vector<std::string>{"bar", "turn"}));
    EXPECT_EQ(each.options.offsets, (std::vector<double>{1.0, 3.0}));
    EXPECT_DOUBLE_EQ(each.options.duration, 0.5);
}

TEST(Parse, HelpAndItsSpellings) {
    for (const auto &args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
        const auto p = Parse(args);
        // The three conditions share one check, so the spelling is added to the message to tell
        // which one failed.
        EXPECT_TRUE(p.ok && p.options.help && p.options.command == Command::None) << args[0];
    }
    const auto r = Parse({"render", "--help"});  // no transition needed for help
    // Asking for help also lifts the need for an output file, which a render otherwise insists on.
    EXPECT_TRUE(r.ok && r.options.help && r.options.command == Command::Render);
    // An empty command line is an error and not a request for help.
    EXPECT_FALSE(Parse({}).ok);
}

TEST(Parse, MalformedLinesSayWhat) {
    // The command is the one recognised before the error and is empty if the first word is not a
    // command. The message is a fragment to be found in the error, so the wording around it may
    // change.
    struct Case {
        std::vector<std::string> args;
        std::string command, message;
    };
    // Several values lie just past a limit: 0 frames, 1001 fps, 1025 jobs, 101 steps. Four clips
    // make three cuts, and two transitions are neither one for all nor one for each. In
    // cubic-bezier(2,0,1,1) the first x is 2, but x values have to lie from 0 to 1 for the curve
    // to give one value at each moment. --at belongs to render, so join treats it as unknown.
    const Case cases[] = {
        {{"frobnicate"}, "", "unknown command \"frobnicate\""},
        {{"render", "erase"}, "render", "no output file (-o OUT)"},
        {{"render", "-o", "o.y4m"}, "render", "which transition?"},
        {{"render", "erase", "-o", "o.avi"}, "render", "o.avi: unsupported output type"},
        {{"render", "erase", "-o"}, "render", "-o needs a value"},
        {{"render", "erase", "-o", "o.y4m", "--quiet=yes"}, "render", "--quiet takes no value"},
        {{"render", "erase", "-o", "o.y4m", "--colour", "red"}, "render", "unknown option --colour"},
        {{"render", "erase", "-o", "o.y4m", "--frames", "0"}, "render", "--frames must be a whole number from 1"},
        {{"render", "erase", "-o", "o.y4m", "--frames", "2", "--duration", "1"}, "render", "not both"},
        {{"render", "erase", "-o", "o.y4m", "--fps", "1001"}, "render", "--fps must be a rate above 0 and up to 1000"},
        {{"render", "erase", "-o", "o.y4m", "--size", "8x0"}, "render", "--size must be WIDTHxHEIGHT"},
        {{"render", "erase", "-o", "o.y4m", "--at", "-0.1"}, "render", "--at must be a fraction from 0 to 1"},
        {{"render", "erase", "-o", "o.y4m", "--jobs", "1025"}, "render", "--jobs must be a whole number from 1 to 1024"},
        {{"render", "erase", "-o", "o.y4m", "--ease", "bouncy"}, "render", "--ease: "},
        {{"render", "erase", "-o", "o.y4m", "--ease", "cubic-bezier(2,0,1,1)"}, "render", "--ease: "},
        {{"render", "erase", "-o", "o.y4m", "--mirror", "d"}, "render", "--mirror: unknown mirror \"d\""},
        {{"render", "erase", "extra", "-o", "o.y4m"}, "render", "unexpected argument extra"},
        {{"sheet", "all", "-o", "s.mp4"}, "sheet", "unsupported output type for a sheet"},
        {{"sheet", "all", "-o", "s.png", "--steps", "101"}, "sheet", "--steps must be a whole number from 2 to 100"},
        {{"list", "extra"}, "list", "unexpected argument extra"},
        {{"join", "a.mkv", "--transition", "erase", "-o", "j.mkv"}, "join", "at least two clips"},
        {{"join", "a.mkv", "b.mkv", "-o", "j.mkv"}, "join", "which transition?"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase"}, "join", "no output file"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase", "-o", "j.png"}, "join", "unsupported output type for a join"},
        {{"join", "a", "b", "c", "d", "--transition", "bar", "--transition", "erase", "-o", "j.y4m"}, "join",
         "3 cuts, 2 given"},
        {{"join", "a", "b", "--transition", "bar", "--duration", "0", "-o", "j.y4m"}, "join", "--duration must be"},
        {{"join", "a", "b", "--transition", "bar", "--offset", "-1", "-o", "j.y4m"}, "join", "--offset must be"},
        {{"join", "a", "b", "--transition", "bar", "--offset", "1", "--offset", "2", "-o", "j.y4m"}, "join",
         "more --offset values (2) than cuts (1)"},
        {{"join", "a", "b", "c", "--transition", "bar", "--offset", "2", "--offset", "1", "-o", "j.y4m"}, "join",
         "--offset values must increase"},
        {{"join", "a", "b", "--transition", "bar", "--at", "0.5", "-o", "j.y4m"}, "join", "unknown option --at"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (auto &a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const auto p = Parse(c.args);
        // EXPECT lets the remaining checks and cases run, so a single pass reports everything that
        // differs.
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.command, c.command);
        EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
    }
}

// Every option a command accepts appears in its help, and so does its default.
TEST(Parse, EveryHelpListsEveryOptionWithItsDefault) {
    for (Command c : {Command::List, Command::Render, Command::Sheet, Command::Join}) {
        const std::string help = cli::HelpText(c);
        for (const std::string &name : cli::OptionNames(c)) {
            SCOPED_TRACE(name);
            size_t at = std::string::npos;
            // The name must have a separator on both sides, which keeps -o from matching inside
            // --offset. The three forms cover a name alone, the first of two spellings and the
            // second. npos is the largest size_t, so min keeps the earliest match and stays at
            // npos if no form is found.
            for (const std::string &form : {"  " + name + " ", "  " + name + ",", ", " + name + " "})
                at = std::min(at, help.find(form));
            ASSERT_NE(at, std::string::npos) << help;
            // These are checked for being listed but need no default. --quiet is not in the
            // exception, so its entry has to name one.
            if (name == "-h" || name == "--help" || name == "-q") continue;
            // The option's description, up to the next option line, names a default.
            const size_t end = help.find("\n  -", at + 3);
            // The last option has no option line after it, so its entry runs to the end of the
            // text.
            const std::string entry = help.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_NE(entry.find("default"), std::string::npos) << entry;
        }
    }
    // The general help belongs to no command, so it is checked apart from the loop, and just for
    // mentioning join.
    EXPECT_NE(std::string(cli::HelpText(Command::None)).find("join"), std::string::npos);
}

}  // namespace
