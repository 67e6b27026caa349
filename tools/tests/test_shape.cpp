// Shape, colour and encoding of the CLI's output: fitting inputs of another
// aspect, sample aspect ratios, alpha, deep samples, picture sequences, and
// the video codecs --codec offers.
#include <cmath>

#include "cli_support.h"
#include "host/core/colour.h"
#include "host/core/fit.h"

namespace {

using namespace clitest;
using host::Layout;
using host::Picture;

// Builds awkward inputs with ffmpeg, runs join or render on them and looks at what the output
// looks like and how it is stored. Ffmpeg makes the inputs and Output reads y4m results, while
// ffprobe reports on encoded files. Expected values come from the host's own placement, colour
// conversion and reader, or from what ffmpeg makes of the same clip. Many checks look at frame 0,
// which lies before the transition and so shows the first clip alone. The error cases compare
// directory listings as well, so a refused command must leave nothing behind.
class Shape : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        // Skipping in SetUp also skips the test body, so missing tools do not count as failures.
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg not installed";
    }
    void Ffmpeg(const std::vector<std::string> &args) {
        // -y overwrites without asking. The rotation test depends on it, as it writes turned.mov
        // and shown.y4m again on each round.
        std::vector<std::string> all = {"-v", "error", "-y"};
        all.insert(all.end(), args.begin(), args.end());
        const Result r = Tool("ffmpeg", all);
        // A failure here ends this helper but not the calling test, which carries on and fails
        // later for want of the file.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<Picture> Output(const std::string &name) {
        std::string error;
        auto frames = ReadY4m(Path(name), Layout::k420, error);
        EXPECT_EQ(error, "");
        return frames;
    }
    bool HaveEncoder(const std::string &name) {
        // The spaces around the name make it match as a whole word, so libx264 is not found merely
        // because libx264rgb is listed.
        return Tool("ffmpeg", {"-hide_banner", "-encoders"}).out.find(" " + name + " ") != std::string::npos;
    }
};

// 16 is black in limited-range luma. Chroma is not looked at, and a single other sample is enough
// to make the row count as picture. Rows are found through the pitch because it may be larger than
// the width.
bool BlackRow(const Picture &p, int r) {
    for (int c = 0; c < p.width; ++c)
        if (p.plane[0][size_t(r) * size_t(p.pitch[0]) + size_t(c)] != 16) return false;
    return true;
}

// Rows above and below the placement are black; every row inside it is not.
void CheckLetterbox(const Picture &p, const host::Placement &place) {
    for (int r = 0; r < p.height; ++r) {
        // The placement covers rows from dstY up to but not including dstY + dstH. The check goes
        // both ways, so the source must have no fully black row of its own; a picture placed too
        // high or too low fails at both of its edges.
        const bool inside = r >= place.dstY && r < place.dstY + place.dstH;
        EXPECT_EQ(BlackRow(p, r), !inside) << "row " << r;
    }
}

TEST_F(Shape, FitPadCropStretchAndSampleAspect) {
    // A wide clip (32:9), the same picture as 160 samples of aspect 2:1, and a 16:9 one.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "wide.mkv"});
    // setsar=2 makes each sample twice as wide as it is high, so 160x90 samples are shown with the
    // shape of 320x90.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-vf", "setsar=2", "-pix_fmt", "yuv420p",
            "-c:v", "ffv1", "sar.mkv"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "b.mkv"});
    // Fitting 320x90 into a width of 160 halves it to about 45 rows, which leaves the other half
    // of the height black, shared between top and bottom.
    const host::Placement pad = host::PlaceFit(320, 90, 1.0, 160, 90, host::Fit::Pad);
    ASSERT_GT(pad.dstY, 0);  // letterboxed
    // The stored size differs, but the shape shown is the same, so both inputs must get the same
    // bars. This lets the one placement serve for both in the loop.
    EXPECT_EQ(host::PlaceFit(160, 90, 2.0, 160, 90, host::Fit::Pad).dstY, pad.dstY);
    for (const char *input : {"wide.mkv", "sar.mkv"}) {
        SCOPED_TRACE(input);
        // join's default is pad.
        Result r = Run({"join", input, "b.mkv", "--transition", "erase", "--duration", "0.2", "--size", "160x90",
                        "-o", "pad.y4m", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto got = Output("pad.y4m");
        ASSERT_FALSE(got.empty());
        // Frame 0 comes before the transition, so the bars belong to the first clip alone.
        CheckLetterbox(got[0], pad);
        r = Run({"join", input, "b.mkv", "--transition", "erase", "--duration", "0.2", "--fit", "crop", "-o",
                 "crop.y4m", "-q", "--size", "160x90"});
        ASSERT_EQ(r.status, 0) << r.err;
        got = Output("crop.y4m");
        ASSERT_FALSE(got.empty());
        // A crop fills the whole height. These rows at the very top, near it and at the bottom
        // would be black bars under pad.
        for (int row : {0, 5, 89}) EXPECT_FALSE(BlackRow(got[0], row)) << row;
    }
    // render keeps stretching unless told; --fit pad there too.
    Result r = Run({"render", "erase", "--from", "wide.mkv", "--to", "b.mkv", "--size", "160x90", "--at", "0", "-o",
                    "s.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    // At position 0 a render gives the first picture itself, here stretched over the full height,
    // so even row 0 has picture in it.
    EXPECT_FALSE(BlackRow(Output("s.y4m")[0], 0));
    r = Run({"render", "erase", "--from", "wide.mkv", "--to", "b.mkv", "--size", "160x90", "--at", "0", "--fit", "pad",
             "-o", "p.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    CheckLetterbox(Output("p.y4m")[0], pad);
    // An unknown fit is refused as a bad argument, hence 2 and not 1.
    EXPECT_EQ(Run({"join", "wide.mkv", "b.mkv", "--transition", "erase", "--fit", "squash", "-o", "x.y4m"}).status, 2);
}

TEST_F(Shape, AlphaOverTheBackgroundAndDeepSamplesReduced) {
    // A single flat colour in RGBA, so one sample of the result speaks for the whole picture.
    Ffmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:size=160x90,format=rgba", "-frames:v", "1", "alpha.png"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p10le", "-c:v", "ffv1",
            "deep.mkv"});
    struct Case {
        const char *background;
        uint8_t r, g, b;
    };
    // Red at alpha 127 of 255 (red@0.5) over the background, rounded.
    const Case cases[] = {{"black", 127, 0, 0}, {"white", 255, 128, 128}, {"#0000ff", 127, 0, 128}};
    // Over white, red is 127 from the picture plus 128 from the background, which makes 255, while
    // green and blue have just the background's 128. Over blue, the two parts stay in separate
    // channels as 127 and 128.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.background);
        const Result r = Run({"render", "erase", "--from", "alpha.png", "--at", "0", "--background", c.background, "-o",
                              "one.y4m"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The run leaves out -q because this note is part of what is tested. The 10-bit note
        // further down is checked the same way.
        EXPECT_NE(r.err.find("alpha.png: its transparent parts are composited over the background"), std::string::npos)
            << r.err;
        const auto got = Output("one.y4m");
        ASSERT_EQ(got.size(), 1u);
        const uint8_t rgb[3] = {c.r, c.g, c.b};
        uint8_t y, u, v;
        // Converts a 1x1 picture, which is enough because averaging chroma over a flat colour
        // changes nothing. Range and matrix have to be the ones the command line uses, or the
        // exact comparisons fail.
        host::RgbToYuv(rgb, 3, 3, &y, 1, &u, 1, &v, 1, 1, 1, true, host::Matrix::Bt601);
        // At its own size the picture is the host's own conversion, exactly.
        EXPECT_EQ(got[0].plane[0][size_t(40) * size_t(got[0].pitch[0]) + 80], y);
        // 4:2:0 chroma has half the width and height, so the sample for luma column 80, row 40 is
        // at column 40, row 20.
        EXPECT_EQ(got[0].plane[1][size_t(20) * size_t(got[0].pitch[1]) + 40], u);
        EXPECT_EQ(got[0].plane[2][size_t(20) * size_t(got[0].pitch[2]) + 40], v);
    }
    const Result r = Run({"join", "deep.mkv", "deep.mkv", "--transition", "bar", "--duration", "0.2", "-o", "d.y4m"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("deep.mkv: 10-bit samples are reduced to 8 bits"), std::string::npos) << r.err;
    EXPECT_EQ(Output("d.y4m").size(), 45u);  // cut at 0.8 s, then the second 1 s
    EXPECT_EQ(Run({"render", "erase", "--from", "alpha.png", "--background", "pink", "-o", "x.y4m"}).status, 2);
}

TEST_F(Shape, NumberedPictureSequencesAtTheirRate) {
    // ffmpeg numbers the files from 1, so the ten pictures are shot_0001.png to shot_0010.png.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=1", "shot_%04d.png"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=2", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "b.mkv"});
    // Pictures carry no frame rate. --in-fps 10 makes the ten of them a 1 s clip, and as the first
    // clip it also sets the output's rate, which the header check below confirms.
    const Result r = Run({"join", "shot_%04d.png", "b.mkv", "--in-fps", "10", "--transition", "erase", "--duration",
                          "0.5", "-o", "j.y4m", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("j.y4m")).rfind("YUV4MPEG2 W160 H90 F10:1 ", 0), 0u);
    EXPECT_EQ(Output("j.y4m").size(), 25u);  // 0.5 s of the sequence, then B's 2 s
    // The pictures themselves, one by one, as the first half second.
    std::string error;
    const auto seq = ReadY4m(Path("j.y4m"), Layout::k420, error);
    // Five frames come before the transition. Output frame k is picture k + 1, because the file
    // numbers start at 1.
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.png", k + 1);
        auto reader = host::OpenInput(Path(name), error);
        ASSERT_NE(reader, nullptr) << error;
        Picture p;
        // The picture is decoded by the host's reader at the output's size and layout, so it goes
        // through the same conversion as in the join and can be compared exactly.
        ASSERT_TRUE(reader->Next(host::Target{160, 90, Layout::k420}, p, error)) << error;
        EXPECT_TRUE(SameVisible(seq[size_t(k)], p)) << name;
    }
    const Result missing = Run({"join", "none_%04d.png", "b.mkv", "--transition", "erase", "-o", "k.y4m"});
    EXPECT_EQ(missing.status, 1);
    // The message names the pattern as typed, since there is no single file to blame.
    EXPECT_NE(missing.err.find("none_%04d.png: "), std::string::npos) << missing.err;
}

TEST_F(Shape, CodecsQualityAndTheirErrors) {
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "a.mkv"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "b.mkv"});
    struct Case {
        // codec is the name given to --codec, encoder the one ffmpeg lists, and probed the one
        // ffprobe reports. They need not agree: vp9 is made by libvpx-vp9.
        const char *codec, *encoder, *file, *probed;
    };
    const Case cases[] = {
        {"h264", "libx264", "c.mp4", "h264"},   {"hevc", "libx265", "c.mkv", "hevc"}, {"vp9", "libvpx-vp9", "c.webm", "vp9"},
        {"av1", "libsvtav1", "c.mkv", "av1"},   {"prores", "prores_ks", "c.mov", "prores"},
        {"ffv1", "ffv1", "c.mkv", "ffv1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        // A missing encoder skips its own case and not the whole test.
        if (!HaveEncoder(c.encoder)) continue;  // only those this FFmpeg has
        const Result r = Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--duration", "0.4", "--codec", c.codec,
                              "-o", c.file, "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto kv = Probe(Path(c.file), true);
        EXPECT_EQ(kv["codec_name"], c.probed);
        // The cut is at 0.6 s, or frame 15, and the second clip adds its 25 frames.
        EXPECT_EQ(kv["nb_read_frames"], "40");
    }
    // With no --duration, the 1 s transition covers both 1 s clips completely, the longest these
    // clips allow.
    Result r = Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--crf", "30", "--preset", "veryfast", "--pix-fmt",
                    "yuv444p", "-o", "q.mp4", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Probe(Path("q.mp4"), false)["pix_fmt"], "yuv444p");
    r = Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--bitrate", "100k", "-o", "br.mp4", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Taken after the successful runs, whose outputs stay in the directory and must not count as
    // leftovers.
    const std::set<std::string> before = Listing(dir_);
    struct Bad {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Each row is added to the same valid join, so the options shown are the sole cause of the
    // refusal. The codec and pixel format names, and whether they suit the file or the encoder,
    // exit 1; options that are malformed or do not apply to the output type exit 2.
    const Bad bad[] = {
        {{"--codec", "cinepak9", "-o", "o.mkv"}, 1, "unknown video codec \"cinepak9\""},
        {{"--codec", "ffv1", "-o", "o.mp4"}, 1, "ffv1 cannot go in a .mp4 file (use .mkv)"},
        {{"--codec", "ffv1", "--crf", "10", "-o", "o.mkv"}, 1, "the ffv1 encoder takes no --crf"},
        {{"--pix-fmt", "yuv9000p", "-o", "o.mkv"}, 1, "unknown pixel format \"yuv9000p\""},
        {{"--codec", "h264", "-o", "o.y4m"}, 2, "--codec applies to encoded clips"},
        {{"--crf", "99", "-o", "o.mp4"}, 2, "--crf must be a whole number from 0 to 63"},
        {{"--bitrate", "fast", "-o", "o.mp4"}, 2, "--bitrate must be bits a second"},
    };
    for (const Bad &b : bad) {
        std::vector<std::string> args = {"join", "a.mkv", "b.mkv", "--transition", "bar"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        std::string line;
        for (auto &s : args) line += " " + s;
        SCOPED_TRACE(line);
        const Result res = Run(args);
        EXPECT_EQ(res.status, b.status) << res.err;
        EXPECT_NE(res.err.find(b.message), std::string::npos) << res.err;
        // A refused command line prints a second line after its message, and other failures print
        // the message alone. Counting lines also catches stray output from ffmpeg.
        EXPECT_EQ(CountLines(res.err), b.status == 2 ? 2 : 1) << res.err;
        EXPECT_EQ(Listing(dir_), before) << "files left behind";
    }
}

}  // namespace

namespace {

// Primaries and transfer, which the host never converts, go on from the first
// clip; range and matrix are what it wrote.
TEST_F(Shape, ColourTagsCarriedWhereUnchanged) {
    // The clip is tagged in three ways, as primaries, transfer and matrix, and the join must not
    // treat them alike.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-color_primaries",
            "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-c:v", "ffv1", "tagged.mkv"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "b.mkv"});
    ASSERT_EQ(Run({"join", "tagged.mkv", "b.mkv", "--transition", "bar", "-o", "t.mp4", "-q"}).status, 0);
    const Result r = Tool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=color_range,color_space,color_primaries,color_transfer", "-of",
                                      "default=noprint_wrappers=1", "t.mp4"});
    EXPECT_NE(r.out.find("color_primaries=bt2020"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("color_transfer=smpte2084"), std::string::npos) << r.out;
    // The matrix tag is not copied from the bt2020nc input. The pixels were converted, so the tag
    // has to name the matrix they are now in, or players would decode the colours wrongly.
    EXPECT_NE(r.out.find("color_space=smpte170m"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("color_range=tv"), std::string::npos) << r.out;
    // Untagged input: the tags of the matrix used.
    ASSERT_EQ(Run({"join", "b.mkv", "tagged.mkv", "--transition", "bar", "-o", "u.mp4", "-q"}).status, 0);
    // The tagged clip now comes second, so its primaries and transfer must not reach the output.
    const Result u = Tool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=color_primaries,color_transfer", "-of", "default=noprint_wrappers=1", "u.mp4"});
    EXPECT_NE(u.out.find("color_primaries=smpte170m"), std::string::npos) << u.out;
}

// A clip whose display matrix turns it a quarter: shown upright, as FFmpeg shows it.
TEST_F(Shape, RotationMetadataIsApplied) {
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1", "flat.mkv"});
    for (const char *turn : {"90", "180", "270"}) {
        SCOPED_TRACE(turn);
        // The stream is copied, so the stored pictures stay 160x90 and just the metadata asks for
        // the turn.
        Ffmpeg({"-i", "flat.mkv", "-c:v", "copy", "-metadata:s:v", std::string("rotate=") + turn, "turned.mov"});
        // ffmpeg applies the rotation when it decodes, which makes this frame the upright
        // reference.
        Ffmpeg({"-i", "turned.mov", "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "shown.y4m"});
        // No --size is given, so the output's shape has to follow the turned clip: a quarter turn
        // of 160x90 is shown as 90x160.
        const Result r = Run({"join", "turned.mov", "turned.mov", "--transition", "erase", "--duration", "0.2", "-o",
                              "j.y4m", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = Output("j.y4m"), want = Output("shown.y4m");
        ASSERT_FALSE(got.empty());
        ASSERT_EQ(want.size(), 1u);
        // Frame 0 comes before the transition and the clip is lossless, so it can be held to
        // ffmpeg's frame exactly.
        EXPECT_TRUE(SameVisible(got[0], want[0]));
    }
}

}  // namespace
