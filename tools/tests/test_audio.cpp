// Sound through join and render, checked on lossless PCM: each clip's own
// samples outside the transitions, the stated crossfade inside, silence for a
// clip without sound, and as long as the video.
#include <cmath>
#include <cstdint>

#include "cli_support.h"

namespace {

using namespace clitest;

// Tests build lossless clips in the working folder with MakeClip, run erasefx on them and decode
// the result with Samples, so PCM output can be compared number by number. GTEST_SKIP inside SetUp
// keeps the test body from running when FFmpeg is missing.
class Sound : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg not installed";
    }
    // A 160x90 clip of `seconds`, with a sine tone of `hz` at `rate` (none when hz is 0).
    void MakeClip(const std::string &name, double seconds, int hz, int rate = 44100) {
        // The same text, "2.000000" for 2, goes to both the picture and the tone source, so the
        // two streams of a clip are equally long.
        const std::string d = std::to_string(seconds);
        std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=" + d};
        // Without this second input the file gets no audio stream at all, which is the case of a
        // clip without sound rather than one holding silent samples.
        if (hz > 0)
            args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":sample_rate=" +
                                                              std::to_string(rate) + ":duration=" + d});
        // FFmpeg applies options to the next file named, so the codecs must follow the inputs and
        // precede the output name. FFV1 and 16-bit PCM lose nothing.
        args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "ffv1"});
        if (hz > 0) args.insert(args.end(), {"-c:a", "pcm_s16le"});
        args.push_back(name);
        const Result r = Tool("ffmpeg", args);
        // The assertion returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The first audio stream as 16-bit samples of its first channel.
    std::vector<int16_t> Samples(const std::string &name) {
        const std::string raw = name + ".raw";
        // One channel means index n is simply the moment n / rate. A file without audio fails the
        // map, so this must not be called on a clip made with hz 0.
        const Result r = Tool("ffmpeg", {"-v", "error", "-y", "-i", name, "-map", "0:a:0", "-ac", "1", "-f", "s16le",
                                         "-c:a", "pcm_s16le", raw});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string bytes = ReadFile(Path(raw));
        // The halving rounds down, and the copy takes its length from the vector, so an odd last
        // byte is dropped instead of being written past the end.
        std::vector<int16_t> s(bytes.size() / 2);
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
    // One line per stream, with the fields in ffprobe's own order, not the requested one:
    // "pcm_s16le,audio,44100".
    std::string Streams(const std::string &name) {
        return Tool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate", "-of",
                                "csv=p=0", name})
            .out;
    }
};

// out[n] against what the mix promises: a's samples, then the fade, then b's.
void CheckCrossfade(const std::vector<int16_t> &out, const std::vector<int16_t> &a, const std::vector<int16_t> &b,
                    int64_t from, int64_t to, int64_t bStart, bool equalPower) {
    // Stops after five bad samples; a shifted track would otherwise report tens of thousands.
    int wrong = 0;
    for (int64_t n = 0; n < int64_t(out.size()) && wrong < 5; ++n) {
        // Reading past the end of either clip counts as silence, so an empty vector stands for a
        // clip without sound.
        const double sa = n < int64_t(a.size()) ? a[size_t(n)] : 0.0;
        // Position within b: with bStart 52920, output sample 60000 is b's sample 7080. It is
        // negative before b begins, hence the lower bound check on the next line.
        const int64_t m = n - bStart;
        const double sb = m >= 0 && m < int64_t(b.size()) ? b[size_t(m)] : 0.0;
        double want;
        if (n < from) want = sa;
        else if (n >= to) want = sb;
        else {
            // Runs from 0 at `from` to just under 1 at `to` - 1, because `to` itself already
            // belongs to b alone.
            const double x = double(n - from) / double(to - from);
            // Halfway, equal power gives both gains 0.707, whose squares add up to 1; linear gives
            // 0.5 each, which add up to 1 directly.
            const double ga = equalPower ? std::cos(x * M_PI / 2) : 1.0 - x;
            const double gb = equalPower ? std::sin(x * M_PI / 2) : x;
            want = sa * ga + sb * gb;
        }
        // Untouched samples must match exactly. Inside the fade one step of difference is allowed
        // for rounding to 16 bits.
        const bool exact = n < from || n >= to;
        if (exact ? out[size_t(n)] != want : std::fabs(out[size_t(n)] - want) > 1.0) {
            ADD_FAILURE() << "sample " << n << ": " << out[size_t(n)] << ", expected " << want;
            ++wrong;
        }
    }
}

TEST_F(Sound, JoinCarriesAndCrossfadesTheSound) {
    MakeClip("a.mkv", 2, 440);
    MakeClip("b.mkv", 2, 1000);
    MakeClip("quiet.mkv", 2, 0);
    const auto a = Samples("a.mkv"), b = Samples("b.mkv");
    // 2 s at 44100 Hz. The sample positions passed to CheckCrossfade below rest on this length.
    ASSERT_EQ(a.size(), 88200u);
    struct Case {
        std::vector<std::string> extra;
        std::string second;
        bool equalPower;
    };
    // The first row passes no --audio-fade and expects equal power, which pins the default.
    const Case cases[] = {
        {{}, "b.mkv", true},
        {{"--audio-fade", "linear"}, "b.mkv", false},
        {{"--audio-fade", "equal-power"}, "quiet.mkv", true},  // B has no sound: A fades into silence
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"join", "a.mkv", c.second, "--transition", "bar", "--duration", "0.8",
                                         "--audio-codec", "pcm_s16le", "-o", "j.mkv", "-q"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string line;
        for (auto &s : args) line += " " + s;
        SCOPED_TRACE(line);
        const Result r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = Samples("j.mkv");
        // Cut at 1.2 s (frame 30), transition of 20 frames; the video is 3.2 s.
        EXPECT_NEAR(double(out.size()), 3.2 * 44100, 44100 / 25.0);
        const std::vector<int16_t> none;
        // The fade spans 1.2 s to 2 s: 1.2 * 44100 = 52920 and 2 * 44100 = 88200. B's first sample
        // falls where the fade starts, so the output lasts 2 + 2 - 0.8 = 3.2 s.
        CheckCrossfade(out, a, c.second == "b.mkv" ? b : none, 52920, 88200, 52920, c.equalPower);
    }
    // --no-audio: a video stream only.
    ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--no-audio", "-o", "n.mkv", "-q"}).status, 0);
    EXPECT_EQ(Streams("n.mkv").find("audio"), std::string::npos) << Streams("n.mkv");
    // A first clip without sound: it contributes silence, B's sound follows.
    ASSERT_EQ(Run({"join", "quiet.mkv", "b.mkv", "--transition", "bar", "--audio-codec", "pcm_s16le", "-o", "s.mkv",
                   "-q"})
                  .status,
              0);
    const auto s = Samples("s.mkv");
    EXPECT_NEAR(double(s.size()), 3.0 * 44100, 44100 / 25.0);
    // No --duration here, so the transition takes 1 s: the fade covers 44100 to 88200 and the
    // total is 3 s. The empty vector makes the first second exact zeros.
    CheckCrossfade(s, {}, b, 44100, 88200, 44100, true);
}

TEST_F(Sound, OtherRatesAreResampledToTheFirstClipsRate) {
    MakeClip("a.mkv", 2, 440, 44100);
    MakeClip("b.mkv", 2, 1000, 48000);
    ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--audio-codec", "pcm_s16le", "-o", "j.mkv", "-q"})
                  .status,
              0);
    EXPECT_NE(Streams("j.mkv").find("pcm_s16le,audio,44100"), std::string::npos) << Streams("j.mkv");
    const auto out = Samples("j.mkv");
    EXPECT_NEAR(double(out.size()), 3.0 * 44100, 44100 / 25.0);
    // B's second after the transition is a full-scale tone, not silence.
    int peak = 0;
    // Begins 1000 samples past the end of the fade at 88200. B went through a resampler, so there
    // is no exact reference and only its level is tested.
    for (size_t n = 88200 + 1000; n < out.size(); ++n) peak = std::max(peak, std::abs(int(out[n])));
    EXPECT_GT(peak, 4000);
    // The default codec of an MP4: AAC, as long as the video.
    ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "-o", "j.mp4", "-q"}).status, 0);
    const Result probe = Tool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,duration", "-of", "csv=p=0",
                                          "j.mp4"});
    EXPECT_NE(probe.out.find("aac,"), std::string::npos) << probe.out;
    std::istringstream lines(probe.out);
    std::vector<double> durations;
    // Each line reads "codec,duration"; the number is what follows the comma. Two lines are
    // required, one for video and one for audio, before they are compared to within one frame.
    for (std::string l; std::getline(lines, l);) durations.push_back(std::atof(l.substr(l.find(',') + 1).c_str()));
    ASSERT_EQ(durations.size(), 2u) << probe.out;
    EXPECT_NEAR(durations[0], durations[1], 1.0 / 25.0) << probe.out;
}

// A clip through a pipe brings its sound along, read with its video.
TEST_F(Sound, PipedClipsKeepTheirSound) {
    MakeClip("a.mkv", 2, 440);
    MakeClip("b.mkv", 2, 1000);
    ASSERT_EQ(Run({"join", "a.mkv", "b.mkv", "--transition", "bar", "--audio-codec", "pcm_s16le", "-o", "file.mkv", "-q"})
                  .status,
              0);
    const auto want = Samples("file.mkv");
    // Guards the comparison below: two empty tracks would also be equal. About 132300 samples are
    // expected for 3 s.
    ASSERT_GT(want.size(), 100000u);
    for (const std::string line : {"cat a.mkv | \"$0\" join /dev/stdin b.mkv --transition bar --audio-codec pcm_s16le "
                                   "-o pipe.mkv -q",
                                   "cat b.mkv | \"$0\" join a.mkv /dev/stdin --transition bar --audio-codec pcm_s16le "
                                   "-o pipe.mkv -q"}) {
        SCOPED_TRACE(line);
        // The argument after the script becomes $0, which is how the line finds the binary. A
        // pipeline returns the status of its last command, so r.status is that of erasefx and not
        // of cat.
        const Result r = Tool("/bin/sh", {"-c", line, std::string(ERASEFX_CLI)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Samples("pipe.mkv") == want);
    }
}

TEST_F(Sound, RenderFromClipsFadesAIntoB) {
    MakeClip("a.mkv", 2, 440);
    MakeClip("b.mkv", 2, 1000);
    const auto a = Samples("a.mkv"), b = Samples("b.mkv");
    const Result r = Run({"render", "erase", "--from", "a.mkv", "--to", "b.mkv", "--frames", "40", "--audio-codec",
                          "pcm_s16le", "-o", "r.mkv", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = Samples("r.mkv");
    EXPECT_NEAR(double(out.size()), 1.6 * 44100, 44100 / 25.0);
    // A render is all transition: 40 frames at 25 fps are 1.6 s, or 70560 samples. Both clips
    // start at sample 0, unlike in a join.
    CheckCrossfade(out, a, b, 0, 70560, 0, true);
    // Y4M cannot carry it, and says so.
    const Result y = Run({"render", "erase", "--from", "a.mkv", "--to", "b.mkv", "--frames", "4", "-o", "r.y4m"});
    ASSERT_EQ(y.status, 0) << y.err;
    EXPECT_NE(y.err.find("a.mkv has sound, which Y4M output cannot carry"), std::string::npos) << y.err;
}

}  // namespace
