// YUV4MPEG2 in and out: a header line of space-separated tags, then frames,
// each a "FRAME" line followed by the raw planes.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/media.h"
#include "host/output.h"
#include "host/platform.h"
#include "host/source.h"

namespace host {

namespace {

// Caps on the two text lines, newline not counted: ReadLine stops with -2 once a line outgrows its
// cap, so input without newlines cannot fill memory.
constexpr size_t kMaxHeader = 1024;
constexpr size_t kMaxFrameHeader = 256;
constexpr int kMaxSide = kMaxRenderSide;

// Accepts plain decimal digits only, so signs, spaces and an empty string fail. The nine-digit cap
// keeps the largest value, 999999999, inside a 32-bit int without an overflow check. A failure may
// leave v partly parsed ("12a" leaves 12), so use v only after a true return.
bool ParseInt(const std::string &s, int &v) {
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

// "N:D" with both parts whole numbers (0:0 allowed: unknown).
bool ParseRatio(const std::string &s, int &num, int &den) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    if (!ParseInt(s.substr(0, colon), num) || !ParseInt(s.substr(colon + 1), den)) return false;
    // Both zero or neither: 0:0 and 4:3 pass, 0:1 and 1:0 fail. A second colon has already failed,
    // as ParseInt refuses it in the denominator.
    return (num == 0) == (den == 0);
}

// Pulls frames from one forward-only stdio stream. Open or OpenStream must succeed first, since
// they parse the header that fixes size, layout and rate; after that each Next consumes one FRAME
// line and its planes. Nothing seeks back, so a frame can be read only once.
class Y4mReader : public FrameReader {
public:
    ~Y4mReader() override {
        // The reader owns its stream, including one handed to OpenStream, and closes it even when
        // the header was refused. Standard input is left open.
        if (file_ && file_ != stdin) std::fclose(file_);
    }

    bool Open(const std::string &path, std::string &error) {
        name_ = path == "-" ? "standard input" : path;
        // Must come before the first read, so that no newline translation alters the raw sample
        // bytes.
        if (path == "-") SetBinaryMode(0);
        if (path == "-" && StandardStreamClosed(0)) return Fail(error, "it is closed");
        file_ = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
        if (!file_) return Fail(error, std::strerror(errno));
        return ReadHeader(error);
    }

    bool OpenStream(FILE *f, const std::string &name, std::string &error) {
        name_ = name;
        file_ = f;
        return ReadHeader(error);
    }

    bool ReadHeader(std::string &error) {
        std::string line;
        const int got = ReadLine(line, kMaxHeader);
        if (got == 0 && std::ferror(file_)) return Fail(error, std::string("cannot read: ") + std::strerror(errno));
        if (got == 0) return Fail(error, "file is empty");
        if (got < 0) {
            // The signature is tested before the length complaint, so some other file with no
            // early newline is reported as a foreign format and not as a damaged header.
            if (line.compare(0, 9, "YUV4MPEG2") != 0) return Fail(error, "not a YUV4MPEG2 stream");
            return Fail(error, got == -1 ? "truncated YUV4MPEG2 header"
                                         : "YUV4MPEG2 header longer than " + std::to_string(kMaxHeader) + " bytes");
        }
        // The tenth character, the space, is required too; tags therefore start at offset 10.
        if (line.compare(0, 10, "YUV4MPEG2 ") != 0) return Fail(error, "not a YUV4MPEG2 stream");
        bool haveW = false, haveH = false;
        size_t pos = 10;
        while (pos < line.size()) {
            size_t end = line.find(' ', pos);
            if (end == std::string::npos) end = line.size();
            const std::string tag = line.substr(pos, end - pos);
            // For the last tag this lands one past the end of the line, which ends the loop.
            pos = end + 1;
            // Doubled or trailing spaces give empty tags; skipping them also keeps tag[0] below
            // valid.
            if (tag.empty()) continue;
            const std::string value = tag.substr(1);
            switch (tag[0]) {
                case 'W':
                    if (!ParseInt(value, width_) || width_ < 1 || width_ > kMaxSide)
                        return Fail(error, "bad width W" + value);
                    haveW = true;
                    break;
                case 'H':
                    if (!ParseInt(value, height_) || height_ < 1 || height_ > kMaxSide)
                        return Fail(error, "bad height H" + value);
                    haveH = true;
                    break;
                case 'C':
                    // The four 4:2:0 spellings differ in chroma siting, but all map to one layout
                    // and the difference is not kept.
                    if (value == "420" || value == "420jpeg" || value == "420mpeg2" || value == "420paldv")
                        layout_ = Layout::k420;
                    else if (value == "444")
                        layout_ = Layout::k444;
                    else
                        return Fail(error, "unsupported colour space C" + value + " (4:2:0 and 4:4:4 only)");
                    break;
                case 'X':
                    // Other X tags are ignored. Full range makes NeedsConversion true for every
                    // target, so such frames go through ConvertPicture.
                    if (value == "COLORRANGE=FULL") full_ = true;
                    break;
                case 'F': {
                    // The rate as a fraction; a malformed one counts as unstated.
                    const size_t colon = value.find(':');
                    // Parsed into locals so that a half-valid rate such as 25:x leaves rateNum_
                    // and rateDen_ untouched.
                    int n, d;
                    if (colon != std::string::npos && ParseInt(value.substr(0, colon), n) &&
                        ParseInt(value.substr(colon + 1), d) && n > 0 && d > 0)
                        rateNum_ = n, rateDen_ = d;
                    break;
                }
                case 'I':
                    if (value.size() != 1 || std::string("ptbm?").find(value[0]) == std::string::npos)
                        return Fail(error, "bad interlace tag I" + value + " (p, t, b, m or ?)");
                    scan_.interlace = value[0];
                    break;
                case 'A':
                    if (!ParseRatio(value, scan_.aspectNum, scan_.aspectDen))
                        return Fail(error, "bad aspect tag A" + value);
                    break;
                default:
                    // An unknown tag letter refuses the stream; only X tags may carry unknown
                    // content.
                    return Fail(error, "bad YUV4MPEG2 header tag \"" + tag + "\"");
            }
        }
        if (!haveW || !haveH) return Fail(error, "YUV4MPEG2 header lacks the picture size");
        // The extra byte is the newline, which ReadLine consumes but does not store. Length
        // subtracts this total from the file size.
        headerBytes_ = line.size() + 1;
        struct stat st;  // a regular file's size gives its length
        // For a pipe fileBytes_ stays 0, which Length reports as 0.0, meaning unknown.
        if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) fileBytes_ = double(st.st_size);
        return true;
    }

    bool FrameRate(int &num, int &den) const override {
        if (rateNum_ <= 0) return false;
        num = rateNum_, den = rateDen_;
        return true;
    }
    // Time in seconds of the frame Next last delivered, hence the minus one: at 25:1, after the
    // third frame, 2 * 1 / 25 = 0.08. Without a rate it is -1.
    double FrameTime() const override {
        return rateNum_ > 0 ? double(frames_ - 1) * double(rateDen_) / double(rateNum_) : -1.0;
    }
    // From the file's size, for a regular file of frames without parameters.
    double Length() const override {
        if (rateNum_ <= 0 || fileBytes_ <= 0) return 0.0;
        // Six bytes for "FRAME" and its newline, plus the planes. A 5x3 4:2:0 frame has 15 luma
        // bytes and two chroma planes of 3x2, so 6 + 15 + 12 = 33. The sum is in double, so large
        // pictures cannot overflow int.
        const double frame = 6.0 + double(width_) * height_ * (layout_ == Layout::k444 ? 3.0 : 1.0) +
                             (layout_ == Layout::k444 ? 0.0 : 2.0 * ((width_ + 1) / 2) * double((height_ + 1) / 2));
        // Rounding down leaves a partial frame at the end out of the count.
        const double frames = std::floor((fileBytes_ - double(headerBytes_)) / frame);
        return frames * double(rateDen_) / double(rateNum_);
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    ScanTags Scan() const override { return scan_; }
    std::string FrameTag(int k) const override {
        if (tags_.empty()) return "";
        // An index past the last tag read repeats that last tag: with three tags, k = 5 gives the
        // third.
        return tags_[size_t(std::min(k, int(tags_.size()) - 1))];
    }
    // Counts raw_, the stream-sized picture kept between calls, which is filled only when frames
    // must be converted.
    uint64_t HeldBytes(const Target &t) const override {
        return NeedsConversion(t) ? Picture::BytesFor(width_, height_, layout_) : 0;
    }

    // Reads one frame and delivers it in the target's size, layout and colour. When nothing needs
    // converting the planes are read straight into out; otherwise they go to raw_ and are
    // converted from there. False means either the end or a failure, and only a failure writes
    // error.
    bool Next(const Target &t, Picture &out, std::string &error) override {
        std::string line;
        const int got = ReadLine(line, kMaxFrameHeader);
        if (got == 0) return false;  // clean end of stream
        // "FRAME" must stand alone or be followed by a space, so "FRAMES" is refused.
        if (got < 0 || line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
            return Fail(error, "bad frame header at frame " + std::to_string(frames_));
        // Stored for each frame of an 'm' stream, even as an empty string, so that positions in
        // tags_ match frame numbers for FrameTag.
        if (scan_.interlace == 'm') tags_.push_back(InterlaceParam(line));
        Picture &raw = NeedsConversion(t) ? raw_ : out;
        const uint64_t need = FrameBytes();
        uint64_t left = 0;
        // A file shorter than the header's frames is refused before the frame is allocated.
        if (BytesLeft(file_, left) && left < need)
            return Fail(error, "truncated frame " + std::to_string(frames_) + " (" + std::to_string(left) + " of its " +
                                   std::to_string(need) + " bytes)");
        // Staging is used only for the first frame, and only when BytesLeft cannot tell the
        // remaining size. Once one whole frame has arrived, the header's size is borne out and
        // later frames are read directly.
        if (!(frames_ == 0 && !BytesLeft(file_, left) ? ReadStaged(raw, need) : ReadPlanes(raw)))
            return Fail(error, "truncated frame " + std::to_string(frames_));
        ++frames_;
        if (&raw == &out) return true;
        out.Allocate(t.width, t.height, t.layout);
        std::string why;
        if (!ConvertPicture(raw_, IsHd(height_), full_, out, t.hd(), t.fit, why)) return Fail(error, why);
        return true;
    }

private:
    // Exact plane bytes without the FRAME line. Chroma sides round up, so odd sizes keep their
    // last column and row: 5x3 in 4:2:0 is 15 + 2 * 6 = 27.
    uint64_t FrameBytes() const {
        const uint64_t luma = uint64_t(width_) * uint64_t(height_);
        const uint64_t chroma = layout_ == Layout::k444 ? luma : uint64_t((width_ + 1) / 2) * uint64_t((height_ + 1) / 2);
        return luma + 2 * chroma;
    }

    bool ReadPlanes(Picture &raw) {
        raw.Allocate(width_, height_, layout_);
        for (int p = 0; p < 3; ++p) {
            const size_t w = size_t(raw.PlaneWidth(p));
            // Row by row, because the stream has no padding while the picture's pitch may exceed
            // the row width.
            for (int r = 0; r < raw.PlaneHeight(p); ++r)
                if (std::fread(raw.plane[p] + size_t(r) * size_t(raw.pitch[p]), 1, w, file_) != w) return false;
        }
        return true;
    }

    // The first frame from a pipe: its bytes gathered as they arrive, so a
    // header that promises more than comes costs only what came.
    bool ReadStaged(Picture &raw, uint64_t need) {
        constexpr size_t kStep = size_t(16) << 20;
        std::vector<uint8_t> bytes;
        while (bytes.size() < need) {
            // Steps of 16 MiB, the last one shorter: a 40 MiB frame is read as 16, 16 and 8.
            const size_t at = bytes.size(), n = size_t(std::min<uint64_t>(kStep, need - at));
            bytes.resize(at + n);
            if (std::fread(bytes.data() + at, 1, n, file_) != n) return false;
        }
        raw.Allocate(width_, height_, layout_);
        const uint8_t *from = bytes.data();
        for (int p = 0; p < 3; ++p) {
            const size_t w = size_t(raw.PlaneWidth(p));
            for (int r = 0; r < raw.PlaneHeight(p); ++r, from += w)
                std::memcpy(raw.plane[p] + size_t(r) * size_t(raw.pitch[p]), from, w);
        }
        return true;
    }

    // Equal size and layout are not enough: full range, or a stream whose height IsHd classes
    // differently from the target, still needs conversion.
    bool NeedsConversion(const Target &t) const {
        return width_ != t.width || height_ != t.height || layout_ != t.layout || full_ ||
               IsHd(height_) != t.hd();
    }

    // Reads up to '\n'. Returns 1 for a line, 0 at end of input before any
    // byte, -1 if the input ends inside the line, -2 if it is too long.
    int ReadLine(std::string &line, size_t limit) {
        line.clear();
        for (;;) {
            const int c = std::fgetc(file_);
            if (c == EOF) return line.empty() ? 0 : -1;
            // Tested before the limit, so a line of exactly limit bytes is accepted. An empty line
            // returns 1, not 0.
            if (c == '\n') return 1;
            if (line.size() >= limit) return -2;
            line.push_back(char(c));
        }
    }

    bool Fail(std::string &error, const std::string &why) {
        error = name_ + ": " + why;
        return false;
    }

    // The "I..." parameter of a FRAME line, or "" if it has none.
    static std::string InterlaceParam(const std::string &line) {
        // Starts just after "FRAME". The leading space gives an empty field, which is skipped:
        // "FRAME Ipp" yields "Ipp".
        for (size_t pos = 5; pos < line.size();) {
            size_t end = line.find(' ', pos);
            if (end == std::string::npos) end = line.size();
            if (end > pos && line[pos] == 'I') return line.substr(pos, end - pos);
            pos = end + 1;
        }
        return "";
    }

    std::string name_;
    FILE *file_ = nullptr;
    ScanTags scan_;
    std::vector<std::string> tags_;
    int width_ = 0, height_ = 0;
    Layout layout_ = Layout::k420;
    bool full_ = false;
    // Frames delivered so far, and so also the index of the one being read, as used in the error
    // messages.
    int frames_ = 0;
    // A numerator of 0 marks the rate as unstated.
    int rateNum_ = 0, rateDen_ = 1;
    size_t headerBytes_ = 0;
    double fileBytes_ = 0;
    Picture raw_;
};

// Writes the header in Open, then one frame per Write. Finish must be called at the end, since it
// commits the file or flushes standard output, and late write errors can show up only there.
class Y4mSink : public Sink {
public:
    bool Open(const OutputSettings &settings, std::string &error) {
        settings_ = settings;
        if (settings.path == "-") {
            SetBinaryMode(1);
            out_ = stdout;
        } else {
            if (!file_.Create(settings.path, error)) return false;
            out_ = file_.File();
        }
        WriteY4mHeader(out_, settings.width, settings.height, settings.layout, settings.fpsNum, settings.fpsDen,
                       settings.scan);
        return true;
    }
    bool Write(const Picture &pic, std::string &error) override {
        const int k = frames_++;
        // The callback is asked only for 'm' streams, with the index of this output frame;
        // otherwise the frame line is bare.
        const std::string tag =
            settings_.scan.interlace == 'm' && settings_.frameTag ? settings_.frameTag(k) : std::string();
        if (WriteY4mFrame(out_, pic, tag)) return true;
        error = Name() + ": write failed: " + std::strerror(errno);
        return false;
    }
    bool Finish(std::string &error) override {
        if (settings_.path != "-") return file_.Commit(error);
        if (std::fflush(stdout) == 0) return true;
        error = Name() + ": write failed: " + std::strerror(errno);
        return false;
    }

private:
    std::string Name() const { return settings_.path == "-" ? "standard output" : settings_.path; }
    OutputSettings settings_;
    TempFile file_;
    FILE *out_ = nullptr;
    int frames_ = 0;
};

}  // namespace

// Null on failure, with error filled in; the discarded reader closes the file.
std::unique_ptr<FrameReader> OpenY4m(const std::string &path, std::string &error) {
    auto r = std::make_unique<Y4mReader>();
    if (!r->Open(path, error)) return nullptr;
    return r;
}

// Takes over f: it is closed with the reader, and also when this returns null, unless it is stdin.
std::unique_ptr<FrameReader> OpenY4mStream(FILE *f, const std::string &name, std::string &error) {
    auto r = std::make_unique<Y4mReader>();
    if (!r->OpenStream(f, name, error)) return nullptr;
    return r;
}

std::unique_ptr<Sink> OpenY4mSink(const OutputSettings &settings, std::string &error) {
    auto sink = std::make_unique<Y4mSink>();
    if (!sink->Open(settings, error)) return nullptr;
    return sink;
}

void WriteY4mHeader(FILE *f, int width, int height, Layout layout, int fpsNum, int fpsDen, const ScanTags &scan) {
    // Video range; 4:2:0 chroma sited as MPEG-2 (left, between the rows). The
    // X tags are spelled as FFmpeg writes them, for readers that look there.
    const bool full = layout == Layout::k444;
    // Here full means full-resolution chroma, not sample range, which is declared LIMITED for both
    // layouts. ReadHeader accepts each of these tags, so the output can be read back in.
    std::fprintf(f, "YUV4MPEG2 W%d H%d F%d:%d I%c A%d:%d %s XYSCSS=%s XCOLORRANGE=LIMITED\n", width, height, fpsNum,
                 fpsDen, scan.interlace, scan.aspectNum, scan.aspectDen, full ? "C444" : "C420mpeg2",
                 full ? "444" : "420MPEG2");
}

bool WriteY4mFrame(FILE *f, const Picture &pic, const std::string &frameTag) {
    // The temporary string lives until the condition has been evaluated, so its c_str() stays
    // valid during fputs.
    if (std::fputs(frameTag.empty() ? "FRAME\n" : ("FRAME " + frameTag + "\n").c_str(), f) < 0) return false;
    for (int p = 0; p < 3; ++p) {
        const size_t w = size_t(pic.PlaneWidth(p)), rows = size_t(pic.PlaneHeight(p));
        if (size_t(pic.pitch[p]) == w) {  // no padding: the plane in one write
            if (std::fwrite(pic.plane[p], 1, w * rows, f) != w * rows) return false;
            continue;
        }
        // Padded planes go out row by row, leaving the bytes between width and pitch out of the
        // stream.
        for (size_t r = 0; r < rows; ++r)
            if (std::fwrite(pic.plane[p] + r * size_t(pic.pitch[p]), 1, w, f) != w) return false;
    }
    return true;
}

}  // namespace host
