// Runs the erasefx binary as a user would and checks what it writes: the
// catalogue listing, Y4M renders frame by frame against direct calls into the
// plug-in, PNG and encoded clips decoded back, and every failure path.
#include "cli_support.h"
#include "transition_list.h"

namespace {

using namespace clitest;
using host::Layout;
using host::Picture;

// ------------------------------------------------------------------- list

TEST_F(Cli, ListShowsTheCatalogueAsThePluginReportsIt) {
    const Result r = Run({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"erase type\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::to_string(efx::kTransitionCount) + " transitions"), std::string::npos) << r.out;
    ASSERT_EQ(catalogue_.Rows().size(), size_t(efx::kTransitionCount));
    // The expected lines are built from the rows the fixture loaded itself, so the listing is
    // compared with the plug-in and not with a copied table.
    for (const host::Row &row : catalogue_.Rows()) {
        char line[128];
        // The newlines at both ends make the search match a whole line, so a row with extra text
        // before or after it is not accepted. The first row therefore needs a line above it.
        std::snprintf(line, sizeof line, "\n%3d  %-15s %4d  %s\n", row.index, row.name.c_str(), int(row.flag),
                      host::Describe(row.name));
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing row " << row.index << " in\n" << r.out;
        EXPECT_STRNE(host::Describe(row.name), "") << row.name;
    }
}

// Searching backwards from position 0 can only match at 0, so the rfind is a test that the help
// text begins with the usage line of that very command.
TEST_F(Cli, EveryCommandHasHelp) {
    for (const char *cmd : {"list", "render", "sheet"}) {
        const Result r = Run({cmd, "--help"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_EQ(r.out.rfind(std::string("usage: erasefx ") + cmd, 0), 0u) << r.out;
    }
    const Result top = Run({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("render"), std::string::npos);
}

// --------------------------------------------------------- render to Y4M

// Every deterministic row rendered from Y4M clips equals direct calls into the
// plug-in frame by frame, the first frame being A and the last B byte for byte
// (odd size, 4:4:4 inputs for the full-resolution row,
// a clip of A shorter than the render so its last frame is held).
TEST_F(Cli, Y4mRenderEqualsDirectCallsForEveryDeterministicRow) {
    // The render is two frames longer than A, so frames 4 and 5 must both use A's picture 3. B has
    // a single picture, held throughout.
    const int w = 61, h = 35, n = 6, clipA = 4;
    for (Layout layout : {Layout::k420, Layout::k444}) {
        std::vector<Picture> a, b;
        // The comma joins two steps in one loop body: add the picture, then fill it with noise.
        // Every picture gets its own seed, 100 to 103, so taking the wrong frame of A shows up as
        // a mismatch.
        for (int k = 0; k < clipA; ++k) a.emplace_back(w, h, layout), Noise(a.back(), 100 + k);
        b.emplace_back(w, h, layout);
        Noise(b.back(), 7);
        const std::string tag = layout == Layout::k444 ? "444" : "420";
        WriteY4m(Path("a" + tag + ".y4m"), a);
        WriteY4m(Path("b" + tag + ".y4m"), b);
        for (const host::Row &row : catalogue_.Rows()) {
            // "wind" is left out because its output cannot be predicted by a second call. Other
            // rows run only in the pass whose layout matches their flag, so no input needs a
            // chroma conversion that would spoil the exact comparison.
            if (row.name == "wind" || host::LayoutForFlag(row.flag) != layout) continue;
            SCOPED_TRACE(row.name);
            // Three jobs are asked for so that the comparison below also proves that frames come
            // out in order when the work is shared.
            const Result r = Run({"render", row.name, "--from", "a" + tag + ".y4m", "--to", "b" + tag + ".y4m",
                                  "--frames", std::to_string(n), "--fps", "10", "-o", "out.y4m", "--jobs", "3"});
            ASSERT_EQ(r.status, 0) << r.err;
            std::string error;
            const std::vector<Picture> got = ReadY4m(Path("out.y4m"), layout, error);
            ASSERT_EQ(error, "");
            ASSERT_EQ(int(got.size()), n);
            // Must follow from --frames and --fps above: 6 frames at 10 fps last 0.6 s. The
            // plug-in is given times, so a different duration here would yield different pictures.
            const double duration = n / 10.0;
            for (int k = 0; k < n; ++k) {
                const Picture want = Rendered(row, a[size_t(std::min(k, clipA - 1))], b[0], duration, k, n);
                EXPECT_TRUE(SameVisible(got[size_t(k)], want)) << "frame " << k;
            }
        }
    }
}

// The built-in pictures, at a size given on the command line, with --at for
// one frame and "-o -" for standard output.
TEST_F(Cli, BuiltinPicturesSingleFramesAndStandardOutput) {
    // Both sides are odd, so in 4:2:0 the chroma planes have to be rounded up to 49x28.
    const int w = 97, h = 55;
    // Triangle2 rather than Triangle3: at position 0 Triangle3 already shows the
    // incoming picture at the top triangle's apex pixel (row 0, column cx).
    for (const char *name : {"erase", "roll_right_top", "Triangle2"}) {
        SCOPED_TRACE(name);
        const host::Row &row = Row(name);
        const Layout layout = host::LayoutForFlag(row.flag);
        Picture a(w, h, layout), b(w, h, layout);
        host::DrawBuiltinA(a, false);
        host::DrawBuiltinB(b, false);
        const Result all = Run({"render", name, "--size", "97x55", "--frames", "5", "-o", "all.y4m", "-q"});
        ASSERT_EQ(all.status, 0) << all.err;
        // Without -q a render reports on standard error, as TransitionByRowNumberOrAnyCase checks.
        EXPECT_EQ(all.err, "");  // --quiet
        std::string error;
        const std::vector<Picture> frames = ReadY4m(Path("all.y4m"), layout, error);
        ASSERT_EQ(frames.size(), 5u) << error;
        // No --fps is passed, so this also pins the default rate of 25.
        const double duration = 5 / 25.0;
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(SameVisible(frames[size_t(k)], Rendered(row, a, b, duration, k, 5))) << k;
        // The first frame is the outgoing picture, the last the incoming one, for these.
        EXPECT_TRUE(SameVisible(frames[0], a));

        // --at is a fraction of the duration, not a time: 0.3 of 2 s is the moment 0.6 s. It
        // replaces the frame sequence, so exactly one picture is written.
        const Result one = Run({"render", name, "--size", "97x55", "--duration", "2", "--at", "0.3", "-o", "one.y4m"});
        ASSERT_EQ(one.status, 0) << one.err;
        const std::vector<Picture> single = ReadY4m(Path("one.y4m"), layout, error);
        ASSERT_EQ(single.size(), 1u) << error;
        EXPECT_TRUE(SameVisible(single[0], Direct(row, a, b, 2.0, 2.0 * 0.3)));

        // Standard output must carry the same bytes as the file. Any progress or summary text
        // mixed into it would break the stream.
        const Result piped = Run({"render", name, "--size", "97x55", "--frames", "5", "-o", "-", "-q"});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, ReadFile(Path("all.y4m")));
    }
}

TEST_F(Cli, Y4mHeaderTagsTheColourRangeAndChroma) {
    // The header is compared as a whole line, up to the first newline, so the order of the tags
    // matters as well as their values. "bar" is a 4:2:0 row.
    ASSERT_EQ(Run({"render", "bar", "--size", "64x36", "--frames", "1", "-o", "o.y4m"}).status, 0);
    const std::string y4m = ReadFile(Path("o.y4m"));
    EXPECT_EQ(y4m.substr(0, y4m.find('\n')), "YUV4MPEG2 W64 H36 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=LIMITED");
    // The row used here works in 4:4:4, which changes the chroma tags. The decimal rate must
    // appear as an exact ratio, 2997:100.
    ASSERT_EQ(Run({"render", "roll_right_top", "--size", "64x36", "--frames", "1", "--fps", "29.97", "-o", "o.y4m"}).status, 0);
    const std::string full = ReadFile(Path("o.y4m"));
    EXPECT_EQ(full.substr(0, full.find('\n')), "YUV4MPEG2 W64 H36 F2997:100 Ip A1:1 C444 XYSCSS=444 XCOLORRANGE=LIMITED");
    // Header, its newline, the 6 bytes of "FRAME" with newline, then three full-size planes: 64 *
    // 36 * 3 = 6912 bytes. A file with padding in its rows or with a second frame would be larger.
    EXPECT_EQ(full.size(), full.find('\n') + 1 + 6 + size_t(64 * 36 * 3));
}

TEST_F(Cli, TransitionByRowNumberOrAnyCase) {
    ASSERT_EQ(Run({"render", "13", "--size", "32x18", "--frames", "2", "-o", "n.y4m", "-q"}).status, 0);
    // The name is typed in lower case, yet the summary must show the catalogue's spelling. -q is
    // left off because that summary is what is read.
    const Result r = Run({"render", "trcirque", "--size", "32x18", "--frames", "2", "-o", "c.y4m"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("TrCirque: 2 frames 32x18"), std::string::npos) << r.err;
}

// ------------------------------------------------------- PNG and clips

TEST_F(Cli, PngSequenceAndSinglePicture) {
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    const Result r = Run({"render", "erase", "--frames", "4", "--size", "65x37", "-o", "seq.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A sequence numbers its files from 0000 before the extension. Comparing the complete listing
    // also shows that no plain seq.png and no temporary file remains.
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"seq_0000.png", "seq_0001.png", "seq_0002.png", "seq_0003.png"}));
    for (int k = 0; k < 4; ++k) {
        auto kv = Probe(Path("seq_000" + std::to_string(k) + ".png"), false);
        EXPECT_EQ(kv["codec_name"], "png");
        EXPECT_EQ(kv["width"], "65");
        EXPECT_EQ(kv["height"], "37");
    }
    // With --at there is just one picture, so the name is used as given, without a number. No
    // --size is passed either, which makes the checks below pin the default of 1920x1080.
    ASSERT_EQ(Run({"render", "bar", "--at", "0.5", "-o", "one.png"}).status, 0);
    auto kv = Probe(Path("one.png"), false);
    EXPECT_EQ(kv["width"], "1920");
    EXPECT_EQ(kv["height"], "1080");
    // The four pictures of the sequence plus one.png.
    EXPECT_EQ(Listing(dir_).size(), 5u);
}

// Each container decodes back to the frame count and size asked for, tagged
// video range with the matrix for its height.
TEST_F(Cli, EncodedClipsDecodeBackToTheRightFramesAndSize) {
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    // An empty `space` means that the colour tags are not checked, as for the GIF.
    struct Case {
        const char *file, *size, *space;
        int frames;
    };
    // The matrix depends on the height: the clips of 180 lines or fewer expect smpte170m, the one
    // of 720 lines bt709. Frame counts differ between the first rows so that a fixed count could
    // not pass.
    const Case cases[] = {
        {"sd.mp4", "320x180", "smpte170m", 12}, {"hd.mp4", "1280x720", "bt709", 7}, {"odd.mp4", "161x91", "smpte170m", 5},
        {"c.mkv", "320x180", "smpte170m", 6},   {"c.mov", "320x180", "smpte170m", 6}, {"c.webm", "320x180", "smpte170m", 6},
        {"c.gif", "160x90", "", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = Run({"render", "bar", "--frames", std::to_string(c.frames), "--size", c.size, "-o", c.file});
        ASSERT_EQ(r.status, 0) << r.err;
        // Passing true is for nb_read_frames, used below: ffprobe fills it in only after decoding
        // and counting the frames.
        auto kv = Probe(Path(c.file), true);
        // An odd size is padded with black to even sides for 4:2:0, never encoded 4:4:4.
        const std::string size = std::string(c.file) == "odd.mp4" ? "162x92" : c.size;
        if (std::string(c.file) == "odd.mp4") {
            EXPECT_EQ(kv["pix_fmt"], "yuv420p");
        }
        EXPECT_EQ(kv["width"], size.substr(0, size.find('x')));
        EXPECT_EQ(kv["height"], size.substr(size.find('x') + 1));
        EXPECT_EQ(kv["nb_read_frames"], std::to_string(c.frames));
        // Tests the first character, so the block is skipped for the empty string.
        if (*c.space) {
            EXPECT_EQ(kv["color_space"], c.space);
            EXPECT_EQ(kv["color_range"], "tv");
        }
    }
    EXPECT_EQ(Probe(Path("sd.mp4"), false)["codec_name"], "h264");
    EXPECT_EQ(Probe(Path("sd.mp4"), false)["pix_fmt"], "yuv420p");
}

// An MP4 decoded back is close to the exact Y4M render of the same frames.
TEST_F(Cli, Mp4ContentMatchesTheY4mRender) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    for (const char *name : {"erase", "roll_right_top"}) {
        SCOPED_TRACE(name);
        // The same render is written twice, once lossy and once exact, so that the only difference
        // between the files is the encoding.
        ASSERT_EQ(Run({"render", name, "--frames", "8", "--size", "320x180", "-o", "c.mp4", "-q"}).status, 0);
        ASSERT_EQ(Run({"render", name, "--frames", "8", "--size", "320x180", "-o", "c.y4m", "-q"}).status, 0);
        // Both files are unpacked to the same raw 4:2:0 format. This matters for roll_right_top,
        // whose Y4M is 4:4:4 and would otherwise have another size.
        ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-y", "-i", "c.mp4", "-pix_fmt", "yuv420p", "-f", "rawvideo", "d.yuv"}).status, 0);
        ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-y", "-i", "c.y4m", "-pix_fmt", "yuv420p", "-f", "rawvideo", "r.yuv"}).status, 0);
        const std::string d = ReadFile(Path("d.yuv")), ref = ReadFile(Path("r.yuv"));
        // A 4:2:0 frame takes one and a half bytes per pixel: 320 * 180 * 3 / 2 * 8 frames =
        // 691200. Checking both sizes first keeps the loop inside both strings.
        ASSERT_EQ(d.size(), size_t(320 * 180 * 3 / 2 * 8));
        ASSERT_EQ(d.size(), ref.size());
        double sum = 0;
        // char may be signed, so a byte of 255 would read as -1; the cast to uint8_t has to come
        // before the subtraction.
        for (size_t i = 0; i < d.size(); ++i) sum += std::abs(int(uint8_t(d[i])) - int(uint8_t(ref[i])));
        // A mean over all three planes of less than 2 levels out of 255. It tolerates coding noise
        // but not a wrong range or a shifted frame order.
        EXPECT_LT(sum / double(d.size()), 2.0);
    }
}

// ------------------------------------------------------------ inputs

// Pictures FFmpeg reads, of sizes unlike each other and the output; the
// output takes A's size unless --size says otherwise.
TEST_F(Cli, InputsOfDifferentSizesAreScaledToTheOutput) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "1", "a.png"}).status, 0);
    ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v", "1", "b.jpg"}).status, 0);
    ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=200x100:rate=25", "-frames:v", "3",
                              "-pix_fmt", "yuv420p", "c.mp4"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int w, h;
    };
    // A decides the size even when B is larger. With only --to the default 1920x1080 applies and
    // not B's size, while --size overrides everything.
    const Case cases[] = {
        {{"--from", "a.png", "--to", "b.jpg"}, 320, 240},
        {{"--from", "b.jpg", "--to", "a.png"}, 176, 144},
        {{"--from", "a.png", "--to", "c.mp4", "--size", "99x51"}, 99, 51},
        {{"--from", "c.mp4"}, 200, 100},
        {{"--to", "a.png"}, 1920, 1080},
    };
    for (const Case &c : cases) {
        for (const char *name : {"erase", "roll_right_top"}) {
            // Five frames are more than the three in c.mp4, so a clip that runs out is covered
            // here too.
            std::vector<std::string> args = {"render", name, "--frames", "5", "-o", "o.y4m", "-q"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Result r = Run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            std::string error;
            // The layout has to be looked up for each name, because the two transitions write
            // different chroma formats.
            const auto frames = ReadY4m(Path("o.y4m"), host::LayoutForFlag(Row(name).flag), error);
            ASSERT_EQ(frames.size(), 5u) << error;
            EXPECT_EQ(frames[0].width, c.w);
            EXPECT_EQ(frames[0].height, c.h);
        }
    }
    // A scaled still: the first frame of erase is A itself, so its mean luma
    // stays near the source's.
    ASSERT_EQ(Run({"render", "erase", "--from", "a.png", "--size", "640x480", "--frames", "2", "-o", "big.y4m"}).status, 0);
    // The reference is scaled by FFmpeg directly, without erasefx. Its scaler settings may differ,
    // hence a limit on the mean and not an exact match.
    ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-y", "-i", "a.png", "-vf", "scale=640:480", "-pix_fmt", "yuv420p",
                              "-f", "rawvideo", "a.yuv"}).status, 0);
    std::string error;
    const auto big = ReadY4m(Path("big.y4m"), Layout::k420, error);
    const std::string ref = ReadFile(Path("a.yuv"));
    ASSERT_EQ(big.size(), 2u);
    // Only the luma plane is read below, so 640 * 480 bytes are enough. The loop steps through the
    // picture by its pitch, which may exceed the width, and through the reference by 640, since
    // raw video has no padding.
    ASSERT_GE(ref.size(), size_t(640 * 480));
    double diff = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            diff += std::abs(int(big[0].plane[0][size_t(y) * size_t(big[0].pitch[0]) + size_t(x)]) - int(uint8_t(ref[size_t(y * 640 + x)])));
    EXPECT_LT(diff / (640.0 * 480.0), 4.0);
}

// Clips decoded by FFmpeg: frame k of the render takes frame k of each clip
// and the shorter clip holds its last frame. Lossless clips at the output
// size, so the frames match direct calls on the same pictures exactly.
TEST_F(Cli, ClipFramesPairUpAndTheShorterClipHoldsItsLast) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const struct {
        const char *name, *source;
        int frames;
    } clips[] = {{"a", "testsrc=size=64x48:rate=25", 4}, {"b", "testsrc2=size=64x48:rate=25", 7}};
    // Each clip is kept in two forms: the MKV that erasefx has to decode, and a Y4M made from that
    // same file, which the test reads to get the identical pictures.
    for (const auto &c : clips) {
        const std::string mkv = std::string(c.name) + ".mkv";
        ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", c.source, "-frames:v", std::to_string(c.frames),
                                  "-pix_fmt", "yuv420p", "-c:v", "ffv1", mkv}).status, 0);
        ASSERT_EQ(Tool("ffmpeg", {"-v", "error", "-i", mkv, "-f", "yuv4mpegpipe", std::string(c.name) + ".y4m"}).status, 0);
    }
    std::string error;
    const auto a = ReadY4m(Path("a.y4m"), Layout::k420, error), b = ReadY4m(Path("b.y4m"), Layout::k420, error);
    ASSERT_EQ(a.size(), 4u) << error;
    ASSERT_EQ(b.size(), 7u) << error;
    // Longer than both clips, so each of them runs out in turn: frame 5 pairs A's picture 3 with
    // B's picture 5, and frame 8 pairs A's 3 with B's 6.
    const int n = 9;
    for (const char *name : {"erase", "MoveRect_2"}) {
        SCOPED_TRACE(name);
        const Result r = Run({"render", name, "--from", "a.mkv", "--to", "b.mkv", "--frames", std::to_string(n), "-o", "o.y4m"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = ReadY4m(Path("o.y4m"), Layout::k420, error);
        ASSERT_EQ(int(got.size()), n) << error;
        // 9 frames at the default 25 fps, 0.36 s. The length of the clips has no influence on it.
        const double duration = n / 25.0;
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(SameVisible(got[size_t(k)], Rendered(Row(name), a[size_t(std::min(k, 3))], b[size_t(std::min(k, 6))],
                                                               duration, k, n)))
                << "frame " << k;
    }
}

TEST_F(Cli, SheetOfAllTransitions) {
    if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    // The PNG's size is only bounded from below, so labels and gaps can change without breaking
    // the test.
    const Result r = Run({"sheet", "all", "-o", "sheet.png", "--steps", "5", "--size", "96x54"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto kv = Probe(Path("sheet.png"), false);
    // One row of 54 per transition and five columns of 96, plus labels and gaps.
    EXPECT_GT(std::stoi(kv["height"]), efx::kTransitionCount * 54);
    EXPECT_GT(std::stoi(kv["width"]), 5 * 96);
    // A sheet of one transition, with odd panel sides and Y4M output. The listing afterwards must
    // hold the two sheets and nothing else.
    const Result one = Run({"sheet", "roll_right_top", "-o", "one.y4m", "--steps", "3", "--size", "33x19"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"sheet.png", "one.y4m"}));
}

// ------------------------------------------------------------ failures

TEST_F(Cli, FailuresExplainThemselvesAndLeaveNothingBehind) {
    WriteFile(Path("empty.png"), "");
    WriteFile(Path("notes.txt"), "these are not pixels\n");
    WriteFile(Path("trunc.y4m"), "YUV4MPEG2 W64 H3");
    WriteFile(Path("long.y4m"), "YUV4MPEG2 " + std::string(3000, 'X'));
    // The explicit length of 12 covers the three odd bytes, the text and its newline.
    WriteFile(Path("garbage.y4m"), std::string("\x89\x01\xff garbage\n", 12) + std::string(100, '\x7f'));
    // A complete 4:2:2 frame of 4x4, 16 luma and twice 8 chroma bytes, so only the colour space
    // can be the reason for refusing it.
    WriteFile(Path("c422.y4m"), "YUV4MPEG2 W4 H4 C422\nFRAME\n" + std::string(32, 'x'));
    WriteFile(Path("nosize.y4m"), "YUV4MPEG2 H4 C420\n");
    WriteFile(Path("noframes.y4m"), "YUV4MPEG2 W4 H4 F25:1 C420\n");
    // A 4x4 frame in 4:2:0 takes 16 + 4 + 4 = 24 bytes. Frame 0 is whole and frame 1 stops after
    // 10, so the failure comes only once rendering is under way.
    WriteFile(Path("short.y4m"), "YUV4MPEG2 W4 H4 F25:1 C420\nFRAME\n" + std::string(24, 'x') + "FRAME\n" + std::string(10, 'x'));
    WriteFile(Path("badframe.y4m"), "YUV4MPEG2 W4 H4 C420\nFROME\n" + std::string(24, 'x'));
    WriteFile(Path("huge.y4m"), "YUV4MPEG2 W99999 H4 C420\n");
    mkdir(Path("folder").c_str(), 0755);
    // A folder that bears the name of an output file, for the case where the target cannot be
    // replaced.
    mkdir(Path("taken.y4m").c_str(), 0755);
    // Taken after all the inputs exist and before the first run. Any input added below this line
    // would make every case report files left behind.
    const std::set<std::string> before = Listing(dir_);

    // In the table, status 2 goes with a command line that cannot be accepted, such as a bad
    // option value or an unknown transition, and status 1 with a file, folder or plug-in that
    // fails when used.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string fakeType = ERASEFX_FAKE_TYPE, fakeCount = ERASEFX_FAKE_COUNT;
    // The count and the rows as the one list has them.
    const std::string count = std::to_string(efx::kTransitionCount), last = std::to_string(efx::kTransitionCount - 1);
    // The fake plug-in reports one transition fewer than the list, and that number happens to
    // equal the index of the last row, so `last` serves for both.
    const std::string kWrongCount = "reports " + last + " transitions, expected " + count;
    // Rows count from 0, so the count itself is the first index that does not exist.
    const std::string kPastLast = count, kNoSuchRow = "no transition row " + count + " (rows 0 to " + last + ")";
    const Case cases[] = {
        {{"render", "erase", "--from", "missing.png", "-o", "o.y4m"}, 1, "missing.png: No such file or directory"},
        {{"render", "erase", "--to", "folder", "-o", "o.y4m"}, 1, "folder: cannot read"},
        {{"render", "erase", "--from", "empty.png", "-o", "o.mp4"}, 1, "empty.png: file is empty"},
        {{"render", "erase", "--from", "notes.txt", "-o", "o.y4m"}, 1, "notes.txt: not a picture or clip"},
        {{"render", "erase", "--from", "trunc.y4m", "-o", "o.y4m"}, 1, "trunc.y4m: truncated YUV4MPEG2 header"},
        {{"render", "erase", "--from", "long.y4m", "-o", "o.y4m"}, 1, "long.y4m: YUV4MPEG2 header longer than"},
        {{"render", "erase", "--from", "garbage.y4m", "-o", "o.y4m"}, 1, "garbage.y4m: not a YUV4MPEG2 stream"},
        {{"render", "erase", "--from", "c422.y4m", "-o", "o.y4m"}, 1, "c422.y4m: unsupported colour space C422"},
        {{"render", "erase", "--from", "nosize.y4m", "-o", "o.y4m"}, 1, "nosize.y4m: YUV4MPEG2 header lacks"},
        {{"render", "erase", "--from", "noframes.y4m", "-o", "o.y4m"}, 1, "noframes.y4m: holds no frames"},
        {{"render", "erase", "--from", "huge.y4m", "-o", "o.y4m"}, 1, "huge.y4m: bad width W99999"},
        // Fails at frame 1, after the output was opened and frame 0 written.
        {{"render", "erase", "--from", "short.y4m", "--frames", "5", "-o", "o.y4m"}, 1, "short.y4m: truncated frame 1"},
        {{"render", "erase", "--from", "short.y4m", "--frames", "5", "-o", "o.mp4"}, 1, "short.y4m: truncated frame 1"},
        {{"render", "erase", "--from", "short.y4m", "--frames", "5", "-o", "o.png"}, 1, "short.y4m: truncated frame 1"},
        {{"render", "erase", "--to", "badframe.y4m", "-o", "o.y4m"}, 1, "badframe.y4m: bad frame header at frame 0"},
        {{"render", "erase", "-o", "o.avi"}, 2, "o.avi: unsupported output type"},
        {{"render", "erase", "-o", "nowhere/o.y4m"}, 1, "cannot write nowhere/o.y4m: folder nowhere/ does not exist"},
        {{"render", "erase", "-o", "nowhere/o.mp4"}, 1, "cannot write nowhere/o.mp4: folder nowhere/ does not exist"},
        {{"render", "erase", "-o", "taken.y4m"}, 1, "cannot write taken.y4m: it is a folder"},
        {{"render", "erase", "-o", "/proc/version/o.y4m"}, 1, "cannot write /proc/version/o.y4m"},
        {{"render", "erase", "--plugin", "notes.txt", "-o", "o.y4m"}, 1, "cannot load plug-in notes.txt"},
        {{"list", "--plugin", "missing.so"}, 1, "cannot load plug-in missing.so"},
        {{"list", "--plugin", fakeType}, 1, "reports type \"wipe type\", expected \"erase type\""},
        {{"render", "erase", "--plugin", fakeCount, "-o", "o.y4m"}, 1, kWrongCount},
        {{"render", "erase", "--frames", "0", "-o", "o.y4m"}, 2, "--frames must be a whole number from 1"},
        {{"render", "erase", "--frames", "-3", "-o", "o.y4m"}, 2, "--frames must be a whole number from 1"},
        {{"render", "erase", "--frames", "ten", "-o", "o.y4m"}, 2, "--frames must be a whole number from 1"},
        {{"render", "erase", "--duration", "0", "-o", "o.y4m"}, 2, "--duration must be a number of seconds above 0"},
        {{"render", "erase", "--frames", "3", "--duration", "1", "-o", "o.y4m"}, 2, "not both"},
        {{"render", "erase", "--size", "0x10", "-o", "o.y4m"}, 2, "--size must be WIDTHxHEIGHT"},
        {{"render", "erase", "--at", "1.5", "-o", "o.y4m"}, 2, "--at must be a fraction from 0 to 1"},
        {{"render", "erase", "--fps", "0", "-o", "o.y4m"}, 2, "--fps must be a rate above 0"},
        {{"render", "erase", "--jobs", "0", "-o", "o.y4m"}, 2, "--jobs must be a whole number"},
        {{"render", "wnd", "-o", "o.y4m"}, 2, "unknown transition \"wnd\" (did you mean wind?); valid names: erase, "},
        {{"render", "trcirq", "-o", "o.y4m"}, 2, "(did you mean TrCirque?)"},
        {{"render", "roll_right", "-o", "o.y4m"}, 2, "(did you mean roll_right_top?)"},
        {{"render", kPastLast, "-o", "o.y4m"}, 2, kNoSuchRow},
        {{"render", "erase"}, 2, "no output file (-o OUT)"},
        {{"render", "-o", "o.y4m"}, 2, "which transition?"},
        {{"render", "erase", "--colour", "red", "-o", "o.y4m"}, 2, "unknown option --colour"},
        {{"render", "erase", "-o"}, 2, "-o needs a value"},
        {{"sheet", "all", "-o", "s.mp4"}, 2, "unsupported output type for a sheet"},
        {{"sheet", "all", "-o", "s.png", "--steps", "1"}, 2, "--steps must be a whole number from 2"},
        {{"sheet", "all", "-o", "s.png", "--from", "empty.png"}, 1, "empty.png: file is empty"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
    };
    // The cases share one folder and are not cleaned up in between: a file left by one of them
    // also fails the listing check of those after it. The first failure is the one to look at.
    for (const Case &c : cases) {
        std::string cmd;
        for (auto &a : c.args) cmd += " " + a;
        SCOPED_TRACE(cmd);
        const Result r = Run(c.args);
        ExpectRefused(r, c.status, c.message);
        // Errors belong on standard error; a caller that pipes the output must receive nothing.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Listing(dir_), before) << "files left behind";
    }
}

// An output that already exists is replaced only once the new one is complete.
TEST_F(Cli, FailedRenderKeepsThePreviousOutput) {
    // Frame 1 has its header but no data. Frame 0 can be rendered, so the run fails after it has
    // begun to produce output, which is when an old file would be at risk.
    WriteFile(Path("short.y4m"), "YUV4MPEG2 W4 H4 F25:1 C420\nFRAME\n" + std::string(24, 'x') + "FRAME\n");
    WriteFile(Path("o.y4m"), "previous");
    EXPECT_EQ(Run({"render", "bar", "--from", "short.y4m", "--frames", "3", "-o", "o.y4m"}).status, 1);
    EXPECT_EQ(ReadFile(Path("o.y4m")), "previous");
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"short.y4m", "o.y4m"}));
    // The counterpart: a render that succeeds must replace the old file, so the first half cannot
    // pass by never writing to an existing name.
    EXPECT_EQ(Run({"render", "bar", "--size", "8x8", "--frames", "3", "-o", "o.y4m", "-q"}).status, 0);
    EXPECT_EQ(ReadFile(Path("o.y4m")).rfind("YUV4MPEG2 W8 H8", 0), 0u);
}

// An interrupted render removes its temporary file.
TEST_F(Cli, InterruptedRenderLeavesNothingBehind) {
    // One name goes through the encoder and the other is written as plain Y4M.
    for (const char *out : {"long.mp4", "long.y4m"}) {
        SCOPED_TRACE(out);
        // 100000 frames keep the render busy well beyond the waits below, so the signal arrives in
        // the middle of the work.
        const pid_t pid = Start(dir_, ERASEFX_CLI, {"render", "wind", "--frames", "100000", "-o", out, "--jobs", "2"});
        ASSERT_GT(pid, 0);
        bool seen = false;
        // Polls every 10 ms for up to about 5 s. The folder starts empty, so the first entry to
        // appear comes from the render; killing it earlier would prove nothing about the cleanup.
        for (int i = 0; i < 500 && !seen; ++i) {
            usleep(10000);
            seen = !Listing(dir_).empty();
        }
        ASSERT_TRUE(seen) << "no temporary file appeared";
        usleep(200000);  // let it write some frames
        kill(pid, SIGTERM);
        const Result r = Finish(dir_, pid);
        // 128 plus the signal number is the usual way to report a death by signal: 128 + 15 = 143
        // for SIGTERM.
        EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
        EXPECT_EQ(Listing(dir_), std::set<std::string>{});
    }
}

}  // namespace
