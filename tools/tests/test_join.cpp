// erasefx join and the motion options, checked frame by frame on lossless
// output: before a cut the first clip's own frames, after it the next clip's,
// in between what the plug-in (and 'erasefx render') makes of the two.
#include <sys/stat.h>

#include <cmath>

#include "cli_support.h"
#include "host/core/motion.h"
#include "host/timeline.h"

namespace {

using namespace clitest;
using host::Layout;
using host::Picture;

// Makes short clips with ffmpeg, runs the command line on them and compares the output pictures
// with ones worked out in the test itself. MakeClip writes lossless input, Frames decodes it
// through the host's reader, and Output loads the y4m result. What a frame should hold then
// follows from its index: a clip's own picture outside a transition, and inside one the result of
// a direct call through TransitionFrame or Direct. Files are named bare on command lines and
// through Path in the test, so both have to mean the same directory. Timing is therefore checked
// as frame numbers at a known rate, and pixels without any tolerance for coding loss.
class Join : public Cli {
protected:
    // A lossless clip of a lavfi source at 160x90 in 4:2:0, optionally with a sine tone.
    void MakeClip(const std::string &name, const std::string &source, int rate, double seconds, bool sound = false) {
        // The source has to be a bare filter name, because its options are appended here: testsrc
        // at 25 fps for 2 s becomes testsrc=size=160x90:rate=25:duration=2.000000.
        std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         source + "=size=160x90:rate=" + std::to_string(rate) +
                                             ":duration=" + std::to_string(seconds)};
        // The tone is a second input and must be added before the output options, since ffmpeg
        // applies options to the file named after them.
        if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds)});
        args.insert(args.end(), {"-pix_fmt", "yuv420p"});
        // A y4m file holds raw pictures and needs no codec. Other containers get FFV1, which is
        // lossless; a lossy codec here would break the exact comparisons in the tests.
        if (Extension(name) != "y4m") args.insert(args.end(), {"-c:v", "ffv1"});
        if (sound) args.insert(args.end(), {"-c:a", "pcm_s16le"});
        args.push_back(name);
        const Result r = Tool("ffmpeg", args);
        // A failed ASSERT leaves this helper but not the test that called it, which goes on
        // without the clip. That is one reason the tests check frame counts before they index into
        // a clip.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // With no dot in the name, rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // returned.
    static std::string Extension(const std::string &name) { return name.substr(name.rfind('.') + 1); }

    // Every frame of a clip as the host reads it, at its own size.
    std::vector<Picture> Frames(const std::string &name, Layout layout = Layout::k420) {
        std::string error;
        std::vector<Picture> frames;
        auto r = host::OpenInput(Path(name), error);
        EXPECT_NE(r, nullptr) << error;
        // EXPECT is used above and not ASSERT because ASSERT cannot return from a function with a
        // result. A clip that does not open therefore yields an empty list along with the recorded
        // failure.
        if (!r) return frames;
        // Asking for the reader's own size avoids scaling, so these pictures can be compared
        // directly with output of the same size.
        const host::Target t{r->Width(), r->Height(), layout};
        Picture p;
        while (r->Next(t, p, error)) frames.push_back(p);
        // The loop stops on a false return whatever the cause, so the error text is what separates
        // a clip that broke off from one that ended.
        EXPECT_EQ(error, "");
        return frames;
    }
    // Reads through ReadY4m and not the reader used by Frames, so the name must be that of a y4m
    // result. As in Frames, a failure is recorded and whatever was read is returned.
    std::vector<Picture> Output(const std::string &name, Layout layout = Layout::k420) {
        std::string error;
        auto frames = ReadY4m(Path(name), layout, error);
        EXPECT_EQ(error, "");
        return frames;
    }
    void SetUp() override {
        Cli::SetUp();
        // GTEST_SKIP in SetUp also keeps the test body from running, so a machine without these
        // tools reports skipped tests and not failures.
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg not installed";
    }
};

// Frame j of n as render --at j/n --duration D makes it.
Picture TransitionFrame(const host::Row &row, const Picture &from, const Picture &to, double duration, int j, int n) {
    // The first transition frame is the outgoing picture itself, not the transition drawn at
    // position 0, because the two can differ. The last one, j = n - 1, stops short of the end: the
    // full position belongs to the next clip's own frames.
    if (j == 0) return from;
    // Direct takes its position in seconds. Frame 5 of 15 in a 0.6 s transition is at 0.6 * (5 /
    // 15) = 0.2 s. The fraction is formed first, the same division that Fraction prints for --at;
    // another order could round differently and change a pixel.
    return Direct(row, from, to, duration, duration * (double(j) / double(n)));
}

// Seventeen significant digits are enough to read back the same double, so render receives exactly
// the j/n that TransitionFrame uses. 12/25 prints as 0.47999999999999998; a rounded text for a
// fraction such as 1/3 would ask for a slightly different position.
std::string Fraction(int j, int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", double(j) / double(n));
    return buf;
}

// With no --offset, the transition ends where the first clip ends. At 25 fps, output frames 0 to
// 24 are A alone, 25 to 49 are the transition and 50 to 74 are the rest of B.
TEST_F(Join, ClipsAroundTheTransitionFrameByFrame) {
    MakeClip("a.mkv", "testsrc", 25, 2);
    MakeClip("b.mkv", "testsrc2", 25, 2);
    const auto a = Frames("a.mkv"), b = Frames("b.mkv");
    ASSERT_EQ(a.size(), 50u);
    ASSERT_EQ(b.size(), 50u);
    // turn's own frame at position 0 is not A; the join's still is.
    for (const char *name : {"erase", "turn"}) {
        SCOPED_TRACE(name);
        const Result r = Run({"join", "a.mkv", "b.mkv", "--transition", name, "--duration", "1", "-o", "j.y4m", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Under -q a successful join must write nothing to standard error, not even progress.
        EXPECT_EQ(r.err, "");
        const auto got = Output("j.y4m");
        ASSERT_EQ(got.size(), 75u);  // offset 1 s (2 s - 1 s), then B's 2 s
        for (int i = 0; i < 75; ++i) {
            SCOPED_TRACE(i);
            // Both clips keep running during the transition. Output frame 37 blends a[37] with
            // b[12] at 12/25, and frame 50 goes on with b[25], so no frame of B is repeated or
            // lost at the end of the transition.
            if (i < 25) EXPECT_TRUE(SameVisible(got[size_t(i)], a[size_t(i)]));
            else if (i < 50)
                EXPECT_TRUE(SameVisible(got[size_t(i)], TransitionFrame(Row(name), a[size_t(i)], b[size_t(i - 25)], 1.0,
                                                                        i - 25, 25)));
            else EXPECT_TRUE(SameVisible(got[size_t(i)], b[size_t(i - 25)]));
        }
        // One worker or many: the same bytes.
        ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", name, "-o", "one.y4m", "-q", "--jobs", "1"}).status, 0);
        ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", name, "-o", "many.y4m", "-q", "--jobs", "7"}).status, 0);
        // The files are compared inside EXPECT_TRUE because EXPECT_EQ would print their whole
        // contents on a mismatch.
        EXPECT_TRUE(ReadFile(Path("one.y4m")) == ReadFile(Path("many.y4m")));
        // j.y4m was made with --duration 1 and without --jobs, while these two runs leave the
        // duration out. Equal bytes therefore also show that the default duration is 1 s.
        EXPECT_TRUE(ReadFile(Path("one.y4m")) == ReadFile(Path("j.y4m")));
        // The same frames from 'erasefx render' at the same positions.
        for (int j : {0, 1, 12, 24}) {
            SCOPED_TRACE(j);
            // Each pair is written out as two one-frame clips, for j = 12 the frames a[37] and
            // b[12], so render sees the same two pictures that the join blended.
            WriteY4m(Path("fa.y4m"), {a[size_t(25 + j)]});
            WriteY4m(Path("fb.y4m"), {b[size_t(j)]});
            // This overwrites one.y4m, so the byte comparisons above have to come first.
            const Result one = Run({"render", name, "--from", "fa.y4m", "--to", "fb.y4m", "--at", Fraction(j, 25),
                                    "--duration", "1", "-o", "one.y4m", "-q"});
            ASSERT_EQ(one.status, 0) << one.err;
            const auto single = Output("one.y4m");
            ASSERT_EQ(single.size(), 1u);
            EXPECT_TRUE(SameVisible(got[size_t(25 + j)], single[0]));
        }
    }
}

// Three clips, a transition of its own at each cut, offsets from the start of the output.
TEST_F(Join, SeveralClipsOffsetsAndTransitions) {
    // The clips hold 50, 50 and 40 frames. A is left after 1.0 s, halfway through, so the explicit
    // offsets also cover a clip that is cut before its end.
    MakeClip("a.mkv", "testsrc", 25, 2);
    MakeClip("b.mkv", "testsrc2", 25, 2);
    MakeClip("c.mkv", "smptebars", 25, 1.6);
    const auto a = Frames("a.mkv"), b = Frames("b.mkv"), c = Frames("c.mkv");
    ASSERT_EQ(c.size(), 40u);
    // The first transition runs from 0.4 to 1.0 s and the second from 1.6 to 2.2 s, which leaves B
    // alone in between. C starts at 1.6 s and lasts 1.6 s, so the output ends at 3.2 s, or 80
    // frames.
    const Result r = Run({"join", "a.mkv", "b.mkv", "c.mkv", "--transition", "bar", "--transition", "blind",
                          "--duration", "0.6", "--offset", "0.4", "--offset", "1.6", "-o", "j.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = Output("j.y4m");
    // B starts at frame 10 (0.4 s), C at frame 40 (1.6 s); transitions of 15 frames.
    ASSERT_EQ(got.size(), 80u);
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        Picture want;
        // A clip's own frame number is the output frame less the clip's start, here 0, 10 or 40.
        // Output frame 45 blends b[35] with c[5] at 5/15 of the second transition.
        if (i < 10) want = a[size_t(i)];
        else if (i < 25) want = TransitionFrame(Row("bar"), a[size_t(i)], b[size_t(i - 10)], 0.6, i - 10, 15);
        else if (i < 40) want = b[size_t(i - 10)];
        else if (i < 55) want = TransitionFrame(Row("blind"), b[size_t(i - 10)], c[size_t(i - 40)], 0.6, i - 40, 15);
        else want = c[size_t(i - 40)];
        EXPECT_TRUE(SameVisible(got[size_t(i)], want));
    }
}

// The output runs at the first clip's rate (or --fps); other clips are
// resampled by timestamp, never slowed down.
TEST_F(Join, FrameRatesByTimestamp) {
    MakeClip("a25.mkv", "testsrc", 25, 2);
    MakeClip("b50.mkv", "testsrc2", 50, 2);
    MakeClip("a30.y4m", "testsrc", 30, 2);
    const auto a25 = Frames("a25.mkv"), b50 = Frames("b50.mkv"), a30 = Frames("a30.y4m");
    ASSERT_EQ(b50.size(), 100u);
    ASSERT_EQ(a30.size(), 60u);

    // Neither --fps nor --duration is given, so the output takes 25 fps from the first clip and a
    // 1 s transition that starts at frame 25.
    Result r = Run({"join", "a25.mkv", "b50.mkv", "--transition", "erase", "-o", "j.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = Output("j.y4m");
    ASSERT_EQ(got.size(), 75u);
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix test. The space at the end keeps F25:1 from matching a longer number such as F25:10.
    EXPECT_EQ(ReadFile(Path("j.y4m")).rfind("YUV4MPEG2 W160 H90 F25:1 ", 0), 0u);
    // Output frame i is (i - 25)/25 s into the 50 fps clip, which is its frame 2 * (i - 25). Frame
    // 60 shows b50[70]; reading the clip frame by frame would give b50[35], at half speed.
    for (int i = 50; i < 75; ++i) EXPECT_TRUE(SameVisible(got[size_t(i)], b50[size_t(2 * (i - 25))])) << i;
    // The rate is converted inside the transition too: 12 frames in is 0.48 s, which is frame 24
    // of the 50 fps clip.
    EXPECT_TRUE(SameVisible(got[37], TransitionFrame(Row("erase"), a25[37], b50[24], 1.0, 12, 25)));

    // The first clip at 50 fps sets 50 fps; the 25 fps clip's frames are shown twice.
    r = Run({"join", "b50.mkv", "a25.mkv", "--transition", "erase", "-o", "k.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    got = Output("k.y4m");
    ASSERT_EQ(got.size(), 150u);
    // The 25 fps clip starts at output frame 50. Integer division maps frames 100 and 101 both to
    // a25[25], then 102 and 103 to a25[26].
    for (int i = 100; i < 150; ++i) EXPECT_TRUE(SameVisible(got[size_t(i)], a25[size_t((i - 50) / 2)])) << i;

    // --fps 25 over a 30 fps first clip: frame i shows the 30 fps frame starting at or before i/25 s.
    r = Run({"join", "a30.y4m", "a25.mkv", "--transition", "erase", "--fps", "25", "-o", "m.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    got = Output("m.y4m");
    ASSERT_EQ(got.size(), 75u);
    // The integer division rounds down to the frame already showing. Frame 4 is at 0.16 s and
    // shows a30[4], while frame 5 is at 0.2 s and shows a30[6], so a30[5] is dropped.
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(SameVisible(got[size_t(i)], a30[size_t(i * 30 / 25)])) << i;

    // An encoded file says so: rate and duration.
    r = Run({"join", "a25.mkv", "b50.mkv", "--transition", "erase", "-o", "j.mkv", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    // -count_frames makes ffprobe decode the stream and count, so the number does not depend on
    // what the container's header claims.
    const Result probe = Tool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                          "stream=r_frame_rate,avg_frame_rate,nb_read_frames:format=duration", "-of",
                                          "default=noprint_wrappers=1", "j.mkv"});
    EXPECT_NE(probe.out.find("r_frame_rate=25/1"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("nb_read_frames=75"), std::string::npos) << probe.out;
    // The duration is requested for the format and not for the stream, so the first match is the
    // length of the whole file.
    const size_t d = probe.out.find("duration=");
    ASSERT_NE(d, std::string::npos) << probe.out;
    // The 9 skips the text "duration=", and atof stops at the end of the line. 75 frames at 25 fps
    // make 3 s.
    EXPECT_NEAR(std::atof(probe.out.c_str() + d + 9), 3.0, 0.001) << probe.out;
}

// A variable-rate clip (10 fps for a second, then 50 fps) is read by timestamp.
TEST_F(Join, VariableRateClipsByTimestamp) {
    // The filter joins ten frames 0.1 s apart to fifty frames 0.02 s apart. Passthrough keeps
    // those timestamps; without it ffmpeg could repeat or drop frames to reach a constant rate,
    // and the clip would no longer test anything variable.
    const Result made = Tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=1",
                                        "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=50:duration=1",
                                        "-filter_complex", "[0][1]concat=n=2:v=1[v]", "-map", "[v]", "-fps_mode",
                                        "passthrough", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "vfr.mkv"});
    ASSERT_EQ(made.status, 0) << made.err;
    MakeClip("b.mkv", "testsrc2", 25, 1);
    const auto a = Frames("vfr.mkv");
    ASSERT_EQ(a.size(), 60u);
    const Result r = Run({"join", "vfr.mkv", "b.mkv", "--fps", "25", "--transition", "erase", "--duration", "0.2",
                          "-o", "j.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = Output("j.y4m");
    ASSERT_EQ(got.size(), 70u);  // 45 frames of the 2 s clip before the cut, then B's 25
    // Output frame 12, at 0.48 s, shows input frame 4; frame 30, at 1.2 s, shows input frame 20.
    // The loop stops at the transition, which begins at 1.8 s.
    for (int i = 0; i < 45; ++i) {
        // Output time i/25: frame floor(10 t) of the first second, then 10 + floor(50 (t - 1)).
        const int k = i < 25 ? i * 10 / 25 : 10 + 2 * (i - 25);
        EXPECT_TRUE(SameVisible(got[size_t(i)], a[size_t(k)])) << "frame " << i << " should be input frame " << k;
    }
}

// Flips the three planes one by one, each at its own width, height and pitch, since chroma planes
// are smaller than luma in 4:2:0. Applying it twice with the same direction gives the picture
// back, which the mirrored transitions below rely on.
Picture Mirrored(const Picture &p, host::Mirror m) {
    Picture out(p.width, p.height, p.layout);
    for (int k = 0; k < 3; ++k)
        host::MirrorPlane(p.plane[k], p.pitch[k], out.plane[k], out.pitch[k], p.PlaneWidth(k), p.PlaneHeight(k), m);
    return out;
}

// --ease, --reverse and --mirror against direct calls; the ends stay A and B exactly.
TEST_F(Join, MotionOptionsInRenderAndJoin) {
    // Odd sizes do not halve evenly into 4:2:0 chroma, so flips have to cope with a last column or
    // row that is only partly covered by luma.
    const int w = 61, h = 35, n = 7;
    std::vector<Picture> a(1), b(1);
    for (auto *p : {&a[0], &b[0]}) p->Allocate(w, h, Layout::k420);
    Noise(a[0], 11);
    Noise(b[0], 12);
    WriteY4m(Path("a.y4m"), a);
    WriteY4m(Path("b.y4m"), b);
    // render is given --frames 7 and no --fps, so it runs at its default 25 fps and the transition
    // lasts 7/25 = 0.28 s. Direct has to be given that same length.
    const double duration = n / 25.0;
    struct Case {
        std::vector<std::string> options;
        host::Motion motion;
    };
    // Each Motion starts from the defaults and sets just the fields its option should change; the
    // last one combines the three options, where the order in which they apply matters.
    host::Motion eased, reversed, flippedH, flippedV, all;
    std::string error;
    ASSERT_TRUE(host::ParseEasing("ease-in-cubic", eased.ease, error));
    reversed.reverse = true;
    flippedH.mirror = host::Mirror::Horizontal;
    flippedV.mirror = host::Mirror::Vertical;
    ASSERT_TRUE(host::ParseEasing("cubic-bezier(0.3,0.1,0.2,1)", all.ease, error));
    all.reverse = true;
    all.mirror = host::Mirror::Horizontal;
    // Each row pairs the options as typed with the Motion they must amount to. The easing texts
    // have to stay the same as those passed to ParseEasing above.
    const Case cases[] = {
        {{"--ease", "ease-in-cubic"}, eased},
        {{"--reverse"}, reversed},
        {{"--mirror", "h"}, flippedH},
        {{"--mirror", "vertical"}, flippedV},
        {{"--ease", "cubic-bezier(0.3,0.1,0.2,1)", "--reverse", "--mirror", "h"}, all},
    };
    for (const char *name : {"erase", "turn"}) {
        const host::Row &row = Row(name);
        for (const Case &c : cases) {
            std::vector<std::string> args = {"render", name, "--from", "a.y4m", "--to", "b.y4m", "--frames",
                                             std::to_string(n), "-o", "o.y4m", "-q"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            std::string line;
            for (auto &s : args) line += " " + s;
            SCOPED_TRACE(line);
            const Result r = Run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const auto got = Output("o.y4m");
            ASSERT_EQ(int(got.size()), n);
            // render's sequence holds both end pictures, unlike the frames of a join, which stop
            // short of B. Frame 0 is A and frame n - 1 is B even under --reverse.
            EXPECT_TRUE(SameVisible(got[0], a[0]));
            EXPECT_TRUE(SameVisible(got[size_t(n - 1)], b[0]));
            for (int k = 1; k < n - 1; ++k) {
                // The two ends are counted in, so the divisor is n - 1: frame 3 of 7 is exactly
                // halfway. A join divides by n.
                const double t = double(k) / double(n - 1);
                // A Bezier easing can overshoot the range from 0 to 1, so the value is clamped to
                // keep the position within the transition.
                const double e = std::clamp(host::Ease(c.motion.ease, t), 0.0, 1.0);
                // Reversing swaps the pictures and also runs the clock backwards, so the output
                // still goes from A to B. With linear easing, frame 1 has e = 1/6 and is drawn
                // from B to A at 5/6 of the duration.
                const Picture &from = c.motion.reverse ? b[0] : a[0], &to = c.motion.reverse ? a[0] : b[0];
                const double position = duration * (c.motion.reverse ? 1.0 - e : e);
                const host::Mirror m = c.motion.mirror;
                // The inputs are flipped before drawing and the result is flipped back. The
                // pictures come out the right way round and just the movement is mirrored.
                const Picture want = m == host::Mirror::None
                                         ? Direct(row, from, to, duration, position)
                                         : Mirrored(Direct(row, Mirrored(from, m), Mirrored(to, m), duration, position), m);
                EXPECT_TRUE(SameVisible(got[size_t(k)], want)) << "frame " << k;
            }
        }
    }
    // --at 0 and --at 1 are the pictures themselves, whatever the motion.
    for (const char *at : {"0", "1"}) {
        // turn is the telling choice here, since its own frame at position 0 is not the first
        // picture; the ends must come from the inputs and not from a drawing.
        const Result r = Run({"render", "turn", "--from", "a.y4m", "--to", "b.y4m", "--at", at, "--reverse", "--mirror",
                              "v", "-o", "one.y4m", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = Output("one.y4m");
        ASSERT_EQ(got.size(), 1u);
        // The text is turned into a std::string because comparing two char pointers would compare
        // addresses.
        EXPECT_TRUE(SameVisible(got[0], std::string(at) == "0" ? a[0] : b[0])) << at;
    }
    // join --mirror v: the transition frames mirrored, the clips untouched.
    MakeClip("p.mkv", "testsrc", 25, 1);
    MakeClip("q.mkv", "testsrc2", 25, 1);
    const auto p = Frames("p.mkv"), q = Frames("q.mkv");
    // The clips last 25 frames each and the transition 10, so it starts at frame 15 and the output
    // has 15 + 25 = 40 frames.
    const Result r = Run({"join", "p.mkv", "q.mkv", "--transition", "erase", "--duration", "0.4", "--mirror", "v",
                          "-o", "j.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = Output("j.y4m");
    ASSERT_EQ(got.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        Picture want;
        if (i <= 15) want = p[size_t(i)];  // frame 15 opens the transition: p itself
        else if (i < 25) {
            const host::Mirror m = host::Mirror::Vertical;
            // Frame 20 blends p[20] and q[5], both flipped, at 0.4 * 5/10 = 0.2 s, and the result
            // is flipped back.
            want = Mirrored(Direct(Row("erase"), Mirrored(p[size_t(i)], m), Mirrored(q[size_t(i - 15)], m), 0.4,
                                   0.4 * (double(i - 15) / 10.0)),
                            m);
        } else want = q[size_t(i - 15)];
        EXPECT_TRUE(SameVisible(got[size_t(i)], want)) << i;
    }
}

// Standard input, /dev/stdin and named pipes are read once, and give what the file gives.
TEST_F(Join, PipesAreReadOnce) {
    // The mkv and the y4m hold the same lossless pictures, so piping either one must give the
    // bytes of the join made from files.
    MakeClip("a.mkv", "testsrc", 25, 2);
    MakeClip("a.y4m", "testsrc", 25, 2);
    MakeClip("b.mkv", "testsrc2", 25, 2);
    ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "-o", "file.y4m", "-q"}).status, 0);
    const std::string want = ReadFile(Path("file.y4m"));
    // Guards the comparisons below: if the reference were empty, an empty result would match it.
    ASSERT_GT(want.size(), 1000u);
    const std::string cli = ERASEFX_CLI;
    // The redirected lines give the program a regular file as standard input, and the cat lines
    // give it a pipe, which cannot be rewound. The fifo's writer runs in the background because
    // opening a fifo for writing waits for a reader.
    const std::vector<std::string> lines = {
        "exec \"$0\" join - b.mkv --transition bar -o pipe.y4m -q < a.y4m",
        "cat a.y4m | \"$0\" join - b.mkv --transition bar -o pipe.y4m -q",
        "cat a.mkv | \"$0\" join /dev/stdin b.mkv --transition bar -o pipe.y4m -q",
        "exec \"$0\" join /dev/stdin b.mkv --transition bar -o pipe.y4m -q < a.mkv",
        "rm -f fifo && mkfifo fifo && (cat a.mkv > fifo &) && \"$0\" join fifo b.mkv --transition bar -o pipe.y4m -q",
    };
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        // Without this, a result left by the previous line could pass for this one's.
        std::remove(Path("pipe.y4m").c_str());
        // The argument after the script becomes $0 in the shell, so the program's path needs no
        // quoting inside the script.
        const Result r = Tool("/bin/sh", {"-c", line, cli});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ReadFile(Path("pipe.y4m")) == want) << "differs from the join of the files";
    }
}

// Each bad input says what is wrong, exits 1 or 2 and leaves no file behind.
TEST_F(Join, BadInputsExplainThemselves) {
    // The lengths matter to the messages below: an offset of 1.5 s plus the 1 s transition
    // overruns the 2 s clip, and a 1.5 s transition does not fit in the 1 s one.
    MakeClip("a.mkv", "testsrc", 25, 2);
    MakeClip("b.mkv", "testsrc2", 25, 1);
    ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "tone.wav"}).status, 0);
    WriteFile(Path("junk.bin"), "not a clip at all\n");
    mkfifo(Path("fifo").c_str(), 0644);
    // The listing is taken after the inputs and the fifo are made, so a later difference comes
    // from the commands under test. It would show a missing input as well as a leftover output.
    const std::set<std::string> before = Listing(dir_);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The lines expected to exit 2 can be settled from the arguments alone; trouble with files or
    // timing exits 1. In the first case, the transition at 1 s lasts until 1.5 s, past the next
    // offset of 1.2 s. The output ./b.mkv must be recognised as the input b.mkv, so comparing the
    // names as typed would not do.
    const Case cases[] = {
        {{"join", "a.mkv", "b.mkv", "a.mkv", "--transition", "erase", "--duration", "0.5", "--offset", "1",
          "--offset", "1.2", "-o", "o.y4m"},
         1, "transition 2 at 1.2 s starts before the previous one has finished"},
        {{"join", "missing.mkv", "b.mkv", "--transition", "erase", "-o", "o.y4m"}, 1,
         "missing.mkv: No such file or directory"},
        {{"join", "a.mkv", "tone.wav", "--transition", "erase", "-o", "o.mkv"}, 1, "tone.wav: holds no picture or video"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase", "--offset", "1.5", "-o", "o.y4m"}, 1,
         "--offset 1.5 s plus the transition (1 s) runs past the end of clip 1 at 2 s"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase", "--duration", "1.5", "-o", "o.y4m"}, 1,
         "the transition (1.5 s) is longer than clip 2 (1 s)"},
        {{"join", "a.mkv", "b.mkv", "--transition", "wipe", "-o", "o.y4m"}, 2, "unknown transition \"wipe\""},
        {{"join", "a.mkv", "b.mkv", "a.mkv", "--transition", "erase", "--transition", "roll_right_top", "-o", "o.y4m"}, 2,
         "cannot share one join"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase", "-o", "a.mkv"}, 1,
         "a.mkv: the output is also an input (a.mkv)"},
        {{"join", "a.mkv", "b.mkv", "--transition", "erase", "-o", "./b.mkv"}, 1, "the output is also an input (b.mkv)"},
        {{"render", "erase", "--from", "a.mkv", "-o", "a.mkv"}, 1, "the output is also an input"},
        {{"join", "a.mkv", "junk.bin", "--transition", "erase", "-o", "o.y4m"}, 1, "junk.bin: not a picture or clip"},
        {{"join", "-", "-", "--transition", "erase", "-o", "o.y4m"}, 2, "only one clip can read standard input"},
    };
    for (const Case &c : cases) {
        std::string cmd;
        for (auto &s : c.args) cmd += " " + s;
        SCOPED_TRACE(cmd);
        const Result r = Run(c.args);
        ExpectRefused(r, c.status, c.message);
        // Checking after each case pins a leftover file on the command that made it.
        EXPECT_EQ(Listing(dir_), before) << "files left behind";
    }
    // A pipe that carries garbage.
    const Result r = Tool("/bin/sh", {"-c", "(echo garbage > fifo &) && exec \"$0\" join fifo b.mkv --transition erase -o o.y4m",
                                      std::string(ERASEFX_CLI)});
    // exec replaces the shell with the join, so this is the join's own exit status.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("fifo: not a picture or clip"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir_), before) << "files left behind";
}

}  // namespace
