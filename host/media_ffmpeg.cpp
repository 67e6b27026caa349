// The media libraries: decoding any input, scaling and colour conversion,
// PNG pictures and encoded clips.
extern "C" {
#include <libavutil/display.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/core/colour.h"
#include "host/media.h"
#include "host/media/av_error.h"
#include "host/media/audio_in.h"
#include "host/media/audio_out.h"
#include "host/media/encoders.h"
#include "host/media/rotate.h"

namespace host {

namespace {

// Read by QuietLibraries whenever a reader or sink opens. The FFmpeg log level belongs to the
// whole process, so this flag is what puts it back to the host's choice each time.
bool g_verbose = false;
// Copied into a decoder when MediaReader::Open sets it up, so a new limit reaches only readers
// opened afterwards. The cast comes before the product, which is therefore computed in 64 bits.
int64_t g_pixelLimit = int64_t(kMaxRenderSide) * kMaxRenderSide;

void QuietLibraries() { av_log_set_level(g_verbose ? AV_LOG_INFO : AV_LOG_QUIET); }

// Any layout other than k444 is handled as 4:2:0.
AVPixelFormat PixFmt(Layout l) { return l == Layout::k444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P; }

// The deprecated full-range "J" formats as their plain twins plus a range flag.
AVPixelFormat Unjay(AVPixelFormat f, bool &full) {
    // `full` is only ever raised here, never cleared, so a range the caller already took from the
    // frame survives formats that pass through unchanged.
    switch (f) {
        case AV_PIX_FMT_YUVJ420P: full = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: full = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: full = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: full = true; return AV_PIX_FMT_YUV440P;
        default: return f;
    }
}

// One swscale context, rebuilt only when the geometry or formats change.
class Scaler {
public:
    // Accepts null, so a scaler that never ran needs no special case.
    ~Scaler() { sws_freeContext(ctx_); }

    // A borrowed view of a source picture. The pointers must stay valid for the length of the
    // call. `hd` chooses between the BT.709 and BT.601 matrix and `full` between full and limited
    // range.
    struct Side {
        const uint8_t *const *data;
        const int *stride;
        int width, height;
        AVPixelFormat format;
        bool hd, full;
    };

    // Converts size, format, matrix and range in one pass, writing into planes the caller has
    // already allocated. `error` is set only on failure and carries no file name; the callers add
    // that.
    bool Run(const Side &src, uint8_t *const dstData[], const int dstStride[], int dw, int dh, AVPixelFormat df,
             bool dstHd, bool dstFull, std::string &error) {
        // The library returns the same context when nothing changed. Otherwise it frees the old
        // one and returns a new one, or null, so the result must replace ctx_ even when it fails.
        ctx_ = sws_getCachedContext(ctx_, src.width, src.height, src.format, dw, dh, df,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!ctx_) {
            error = std::string("cannot convert ") + av_get_pix_fmt_name(src.format) + " to " +
                    av_get_pix_fmt_name(df);
            return false;
        }
        const int *srcTable = sws_getCoefficients(src.hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
        const int *dstTable = sws_getCoefficients(dstHd ? SWS_CS_ITU709 : SWS_CS_ITU601);
        // Set on every run, because the cached context is matched on size, format and flags alone.
        // Two frames of equal geometry but different matrix or range would otherwise share the
        // first one's colours. Brightness stays 0, and 1 << 16 is 1.0 in 16.16 fixed point for
        // contrast and saturation.
        sws_setColorspaceDetails(ctx_, srcTable, src.full ? 1 : 0, dstTable, dstFull ? 1 : 0, 0, 1 << 16, 1 << 16);
        // The whole source goes in as a single slice starting at row 0, and the result is the
        // number of rows written, so zero counts as failure too.
        const int h = sws_scale(ctx_, src.data, src.stride, 0, src.height, dstData, dstStride);
        if (h <= 0) {
            error = "conversion failed";
            return false;
        }
        return true;
    }

    // Scales the `place.src*` part of `src` into the `place.dst*` part of
    // `dst`, black around it.
    bool RunPlaced(const Side &src, const Placement &place, Picture &dst, bool dstHd, std::string &error) {
        // When the placed part fills the whole picture the scaler overwrites every sample, and the
        // black fill would be wasted work.
        const bool covers = place.dstX == 0 && place.dstY == 0 && place.dstW == dst.width && place.dstH == dst.height;
        // 16, 128, 128 is black in limited range, which matches the `false` passed to Run as the
        // destination range below.
        if (!covers) dst.Fill(16, 128, 128);
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(src.format);
        int steps[4] = {0, 0, 0, 0};
        // The step is the number of bytes from one sample to the next within a plane: 1 for 8-bit
        // planar, 2 for 10-bit planar or the paired chroma of NV12, 3 for packed RGB24.
        av_image_fill_max_pixsteps(steps, nullptr, d);
        const uint8_t *from[4] = {nullptr, nullptr, nullptr, nullptr};
        const int planes = std::min(4, av_pix_fmt_count_planes(src.format));
        for (int p = 0; p < planes; ++p) {
            // Planes 1 and 2 are subsampled only in YUV formats. Planar RGB keeps full-size planes
            // there, and a fourth plane holds alpha at full size, so neither may have its offsets
            // shifted.
            const bool chroma = (p == 1 || p == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
            const int sx = chroma ? place.srcX >> d->log2_chroma_w : place.srcX;
            const int sy = chroma ? place.srcY >> d->log2_chroma_h : place.srcY;
            // Cropping moves only the start pointers and copies nothing. With NV12 and srcX 10,
            // the chroma offset is 10 >> 1 = 5 pairs of 2 bytes, so 10 bytes. The signed wide type
            // keeps negative strides working.
            from[p] = src.data[p] + ptrdiff_t(sy) * src.stride[p] + ptrdiff_t(sx) * steps[p];
        }
        uint8_t *to[3];
        for (int p = 0; p < 3; ++p) {
            // The host's pictures have one byte per sample, so the destination offset needs the
            // chroma shift but no step.
            const int shift = p > 0 && dst.layout == Layout::k420 ? 1 : 0;
            to[p] = dst.plane[p] + ptrdiff_t(place.dstY >> shift) * dst.pitch[p] + (place.dstX >> shift);
        }
        // The strides stay those of the full picture, because the rows of the cropped part are
        // still that far apart.
        const Side part{from, src.stride, place.srcW, place.srcH, src.format, src.hd, src.full};
        return Run(part, to, dst.pitch, place.dstW, place.dstH, PixFmt(dst.layout), dstHd, false, error);
    }

private:
    SwsContext *ctx_ = nullptr;
};

// True for RGB and for formats with fewer than three components, such as grey. The reader uses it
// to treat frames as full range, and FrameConverter to choose full-range output. An unknown format
// gives false.
bool IsRgbLike(AVPixelFormat f) {
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(f);
    return d && ((d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3);
}

// Reads and decodes on demand: Next takes a frame from the decoder, feeding it packets as needed,
// and hands it to Convert, which writes the caller's picture. When the sound comes from the same
// input, the same packet loop collects it, so Sound and Length depend on how far reading has got.
class MediaReader : public FrameReader {
public:
    // These calls all accept null, so a reader whose Open stopped halfway is torn down the same
    // way as a finished one.
    ~MediaReader() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
    }

    // Must succeed before any other method is called, since they use fmt_, dec_ and stream_
    // unchecked. A failure returns at once and leaves what was allocated to the destructor.
    bool Open(const std::string &path, std::string &error, const std::string &sequenceRate) {
        QuietLibraries();
        name_ = path;
        // Local files only: a playlist or reference inside an input opens no network.
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        const bool sequence = IsSequencePattern(path);
        // Numbered pictures carry no timing of their own, so the demuxer has to be told a rate; 25
        // is used when the caller gives none.
        if (sequence) av_dict_set(&opts, "framerate", sequenceRate.empty() ? "25" : sequenceRate.c_str(), 0);
        // A pattern is not the name of a real file, so the image2 demuxer is forced for it; null
        // lets the library probe everything else. On failure the library frees the context and
        // clears fmt_.
        int rc = avformat_open_input(&fmt_, path.c_str(), sequence ? av_find_input_format("image2") : nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0) return Fail(error, "not a picture or clip that can be read (" + AvError(rc) + ")");
        rc = avformat_find_stream_info(fmt_, nullptr);
        if (rc < 0) return Fail(error, "cannot read stream information (" + AvError(rc) + ")");
        const AVCodec *codec = nullptr;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0) return Fail(error, "holds no picture or video stream");
        if (!codec) return Fail(error, "no decoder for its video");
        dec_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec_, fmt_->streams[stream_]->codecpar);
        // Zero lets the decoder choose its own number of threads.
        dec_->thread_count = 0;
        // Set before the decoder opens, so that an oversized picture is refused instead of being
        // allocated.
        dec_->max_pixels = g_pixelLimit;
        rc = avcodec_open2(dec_, codec, nullptr);
        if (rc < 0) return Fail(error, "cannot open its decoder (" + AvError(rc) + ")");
        if (dec_->width <= 0 || dec_->height <= 0) return Fail(error, "has no picture size");
        // A pipe's sound can only be had now, from the packets read for the video.
        struct stat st;
        // A regular file can be opened a second time for its sound, so only other inputs collect
        // it here. A path that stat cannot find, such as a sequence pattern, also takes this
        // branch.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) hasSound_ = sound_.Open(fmt_);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(dec_->pix_fmt);
        if (desc && desc->comp[0].depth > 8)
            notice_ = name_ + ": " + std::to_string(desc->comp[0].depth) + "-bit samples are reduced to 8 bits";
        // There is room for one notice, so for a deep picture with transparency this one replaces
        // the notice about bit depth.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
            notice_ = name_ + ": its transparent parts are composited over the background";
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        // A display matrix turns the picture as players show it, clockwise in quarters.
        size_t bytes = 0;
        if (const uint8_t *m = av_stream_get_side_data(fmt_->streams[stream_], AV_PKT_DATA_DISPLAYMATRIX, &bytes);
            m && bytes >= 9 * sizeof(int32_t)) {
            // The library reports the angle counterclockwise, while TurnPlane and quarters_ count
            // clockwise, hence the minus sign.
            const double theta = -av_display_rotation_get(reinterpret_cast<const int32_t *>(m));
            // The remainder of a negative number is negative in C++, so 4 is added before the
            // second one. A theta of -90 gives -1, then 3, meaning three clockwise quarters; 90
            // gives 1 and -180 gives 2.
            quarters_ = (int(std::lround(theta / 90.0)) % 4 + 4) % 4;
        }
        return true;
    }

    // The size as shown: an odd number of quarters swaps the sides. Code that handles the decoded
    // frame itself must use the frame's own width and height.
    int Width() const override { return quarters_ % 2 ? dec_->height : dec_->width; }
    int Height() const override { return quarters_ % 2 ? dec_->width : dec_->height; }
    // The average rate is preferred, with the demuxer's base rate as fallback. Missing rates and
    // those above 1000 are refused, and then `num` and `den` are left untouched.
    bool FrameRate(int &num, int &den) const override {
        const AVStream *st = fmt_->streams[stream_];
        AVRational r = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000.0) return false;
        num = r.num, den = r.den;
        return true;
    }
    // Belongs to the frame last returned by Next. It is -1 before the first frame and for a frame
    // without a timestamp.
    double FrameTime() const override { return time_; }
    std::string Notice() const override { return notice_; }
    // Null until the input has been read to its end, because the collector is still filling while
    // Next runs. The result points into this reader and must not outlive it.
    const Audio *Sound() const override { return hasSound_ && flushed_ ? &sound_.Sound() : nullptr; }
    // Passed on as the numbers the stream declares, which may be the "unspecified" value.
    // PrimariesOf and TransferOf treat that value as not stated.
    void ColourTags(int &primaries, int &transfer) const override {
        primaries = fmt_->streams[stream_]->codecpar->color_primaries;
        transfer = fmt_->streams[stream_]->codecpar->color_trc;
    }
    double Length() const override {
        // Unknown while a pipe's sound is still to come: the clip is read whole first.
        if (hasSound_ && !flushed_) return 0.0;
        const AVStream *st = fmt_->streams[stream_];
        // The stream's own duration counts ticks of its time base: 180000 ticks of 1/90000 are 2
        // seconds. The container's duration, used as fallback, counts in AV_TIME_BASE units.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
        if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0) return double(fmt_->duration) / AV_TIME_BASE;
        return 0.0;
    }
    // The decoded frame, counted at four bytes a pixel; a decoder's reference
    // frames are its own.
    uint64_t HeldBytes(const Target &) const override { return 4 * uint64_t(dec_->width) * uint64_t(dec_->height); }

    // Returns false both at the end of the clip and on failure. Only a failure writes `error`, so
    // the caller needs it empty beforehand to tell the two apart.
    bool Next(const Target &t, Picture &out, std::string &error) override {
        for (;;) {
            // The decoder is asked before anything is read, since one packet may yield several
            // frames and reordered frames come out late. A new packet is read only once it answers
            // EAGAIN.
            int rc = avcodec_receive_frame(dec_, frame_);
            if (rc == 0) return Convert(t, out, error);
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return Fail(error, "decoding failed (" + AvError(rc) + ")");
            // After the flush there is nothing more to feed, so a decoder still asking for input
            // means the end; without this the loop would read past it.
            if (flushed_) return false;
            rc = av_read_frame(fmt_, packet_);
            // The null packet switches the decoder to draining. The loop then goes round again to
            // collect the frames it was holding back, and the clip ends when it reports EOF.
            if (rc == AVERROR_EOF) {
                flushed_ = true;
                avcodec_send_packet(dec_, nullptr);
                if (hasSound_) sound_.Finish();
                continue;
            }
            if (rc < 0) return Fail(error, "read failed (" + AvError(rc) + ")");
            if (hasSound_ && packet_->stream_index == sound_.Stream()) sound_.Add(packet_);
            if (packet_->stream_index == stream_) {
                rc = avcodec_send_packet(dec_, packet_);
                // Invalid data is let pass, so one damaged packet does not end the clip and
                // decoding goes on with the next.
                if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet_);
                    return Fail(error, "decoding failed (" + AvError(rc) + ")");
                }
            }
            // Every packet read is released here, including those of streams nobody uses, because
            // packet_ is reused for the next read.
            av_packet_unref(packet_);
        }
    }

private:
    // Turns frame_ into the caller's picture by one of three routes: flattened over the background
    // when the format has alpha, turned upright when quarters_ is not zero, or scaled straight
    // into `out`. `src` only borrows the frame's planes, so each route releases the frame after
    // its last use of them.
    bool Convert(const Target &t, Picture &out, std::string &error) {
        bool full = frame_->color_range == AVCOL_RANGE_JPEG;
        const AVPixelFormat format = Unjay(AVPixelFormat(frame_->format), full);
        // RGB and grey samples are taken as full range whatever the frame's range tag says.
        if (IsRgbLike(format)) full = true;
        // The height decides only when the frame does not name its matrix. The tags tested below
        // override it, and any other tag leaves this guess in place.
        bool hd = IsHd(frame_->height);
        if (frame_->colorspace == AVCOL_SPC_BT709) hd = true;
        if (frame_->colorspace == AVCOL_SPC_SMPTE170M || frame_->colorspace == AVCOL_SPC_BT470BG) hd = false;
        // Time from the stream's start; without timestamps, Clip counts frames.
        const int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
            time_ = -1.0;
        } else {
            const AVStream *st = fmt_->streams[stream_];
            // Fixed by the first frame that has a timestamp, then kept. With a time base of
            // 1/90000 and an origin of 3000, timestamp 6000 becomes 3000 / 90000, about 0.033
            // seconds. Frames before the origin are clamped to 0.
            if (origin_ == AV_NOPTS_VALUE) origin_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : ts;
            time_ = std::max(0.0, double(ts - origin_) * av_q2d(st->time_base));
        }
        // Sized before any route runs, because the scaler and ConvertPicture write into existing
        // planes and take the target size and layout from them.
        out.Allocate(t.width, t.height, t.layout);
        Scaler::Side src{frame_->data, frame_->linesize, frame_->width, frame_->height, format, hd, full};
        std::string why;
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
            // Over the background in RGB, to YUV by the host's own matrices, then fitted.
            if (!Flatten(src, t.background, why)) return Fail(error, why);
            own_.Allocate(frame_->width, frame_->height, t.layout);
            RgbToYuv(flat_.data(), ptrdiff_t(frame_->width) * 3, 3, own_.plane[0], own_.pitch[0], own_.plane[1],
                     own_.pitch[1], own_.plane[2], own_.pitch[2], own_.width, own_.height, t.layout == Layout::k444,
                     hd ? Matrix::Bt709 : Matrix::Bt601);
            // flat_ and own_ hold the pixels now, so the frame can go; `src` must not be used past
            // this point.
            av_frame_unref(frame_);
            const bool same = own_.width == t.width && own_.height == t.height && hd == t.hd();
            if (same) {
                out = own_;
                return true;
            }
            // Fail returns false, so the right-hand side runs only after a failed conversion,
            // fills in the error and keeps the result false.
            return ConvertPicture(own_, hd, false, out, t.hd(), t.fit, why) || Fail(error, why);
        }
        // Stretched to the frame unless a fit or non-square samples say otherwise.
        const AVRational sar = frame_->sample_aspect_ratio.num > 0 ? frame_->sample_aspect_ratio
                                                                    : fmt_->streams[stream_]->sample_aspect_ratio;
        const double aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
        // A frame that already has the target size and square samples fits exactly under any rule,
        // so it takes the plain conversion.
        const bool placed = t.fit != Fit::Stretch && !(frame_->width == t.width && frame_->height == t.height && aspect == 1.0);
        if (quarters_) {
            // Upright at its own size first, then fitted like any picture.
            own_.Allocate(frame_->width, frame_->height, t.layout);
            // TurnPlane writes height x width for odd quarters, so the sides are swapped here to
            // match.
            turned_.Allocate(quarters_ % 2 ? frame_->height : frame_->width,
                             quarters_ % 2 ? frame_->width : frame_->height, t.layout);
            // Only the format and range change in this step. Size and matrix stay the frame's own,
            // and ConvertPicture changes both once the picture is upright.
            bool ok = scaler_.Run(src, own_.plane, own_.pitch, own_.width, own_.height, PixFmt(t.layout), hd, false, why);
            // Each plane can be turned by itself because both host layouts subsample equally
            // across and down, so a turned chroma plane still fits its turned luma. `ok` in the
            // condition skips the turning when the scaler failed.
            for (int p = 0; ok && p < 3; ++p)
                TurnPlane(own_.plane[p], own_.pitch[p], turned_.plane[p], turned_.pitch[p], own_.PlaneWidth(p),
                          own_.PlaneHeight(p), quarters_);
            ok = ok && ConvertPicture(turned_, hd, false, out, t.hd(), t.fit, why);
            av_frame_unref(frame_);
            return ok || Fail(error, why);
        }
        const bool ok =
            placed ? scaler_.RunPlaced(src, PlaceFit(frame_->width, frame_->height, aspect, t.width, t.height, t.fit),
                                       out, t.hd(), why)
                   : scaler_.Run(src, out.plane, out.pitch, t.width, t.height, PixFmt(t.layout), t.hd(), false, why);
        av_frame_unref(frame_);
        return ok || Fail(error, why);
    }

    // The frame over an opaque background, as packed RGB in flat_ (rounded
    // straight alpha: c * a + background * (255 - a), over 255).
    bool Flatten(const Scaler::Side &src, uint32_t background, std::string &why) {
        const int w = src.width, h = src.height;
        rgba_.resize(size_t(w) * size_t(h) * 4);
        flat_.resize(size_t(w) * size_t(h) * 3);
        uint8_t *rgbaData[4] = {rgba_.data(), nullptr, nullptr, nullptr};
        const int rgbaStride[4] = {w * 4, 0, 0, 0};
        // Same size and full range, so only the format changes and the alpha of each pixel stays
        // next to its colour.
        if (!alphaScaler_.Run(src, rgbaData, rgbaStride, w, h, AV_PIX_FMT_RGBA, src.hd, true, why)) return false;
        // The background is packed as 0xRRGGBB: 0x336699 gives 51, 102, 153.
        const int bg[3] = {int(background >> 16) & 255, int(background >> 8) & 255, int(background) & 255};
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
            const int a = rgba_[i * 4 + 3];
            // Adding 127 rounds to nearest. Colour 100 at alpha 50 over black is (5000 + 127) /
            // 255 = 20, where plain division would give 19. The largest sum, 65025 + 127, still
            // divides to 255 and fits a byte.
            for (int c = 0; c < 3; ++c)
                flat_[i * 3 + size_t(c)] = uint8_t((rgba_[i * 4 + size_t(c)] * a + bg[c] * (255 - a) + 127) / 255);
        }
        return true;
    }

    // Puts the input's name in front and returns false, so a caller can report and leave in one
    // statement.
    bool Fail(std::string &error, const std::string &why) {
        error = name_ + ": " + why;
        return false;
    }

    // Members rather than locals, so their memory is reused from frame to frame.
    std::vector<uint8_t> rgba_, flat_;
    // Separate from scaler_, since a cached context serves one pair of formats and sizes at a
    // time.
    Scaler alphaScaler_;
    std::string name_;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    int stream_ = -1;
    // Set once, when the input runs out. It stops further reading and releases Sound and the real
    // Length.
    bool flushed_ = false;
    int64_t origin_ = AV_NOPTS_VALUE;
    std::string notice_;
    int quarters_ = 0;
    // own_ holds the frame at its decoded size in the target layout, and turned_ the same picture
    // upright. Only the transparency and rotation routes use them.
    Picture own_, turned_;
    AudioCollector sound_;
    bool hasSound_ = false;
    double time_ = -1.0;
    Scaler scaler_;
};

// Range and matrix are what the host wrote; primaries and transfer, which it
// never converts, are the input's when it stated them.
AVColorPrimaries PrimariesOf(bool hd, const EncodeOptions &e) {
    // A stated value is passed on even if it disagrees with the matrix; the fallback follows the
    // matrix the host used.
    if (e.primaries != AVCOL_PRI_UNSPECIFIED) return AVColorPrimaries(e.primaries);
    return hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
}
AVColorTransferCharacteristic TransferOf(bool hd, const EncodeOptions &e) {
    if (e.transfer != AVCOL_TRC_UNSPECIFIED) return AVColorTransferCharacteristic(e.transfer);
    return hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
}

void TagColour(AVCodecContext *c, bool hd, const EncodeOptions &e) {
    // Fixed, because the YUV conversions in this code write limited range.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_primaries = PrimariesOf(hd, e);
    c->color_trc = TransferOf(hd, e);
}

// Pictures converted to one encoder's pixel format.
class FrameConverter {
public:
    ~FrameConverter() { av_frame_free(&frame_); }
    // Call once, before Convert. The one frame allocated here is reused for every picture, and its
    // size may be larger than theirs.
    bool Init(int w, int h, AVPixelFormat f, std::string &error) {
        frame_ = av_frame_alloc();
        frame_->width = w;
        frame_->height = h;
        frame_->format = f;
        const int rc = av_frame_get_buffer(frame_, 0);
        if (rc < 0) {
            error = "out of memory (" + AvError(rc) + ")";
            return false;
        }
        return true;
    }
    // Keeps the options so that each frame gets the same primaries and transfer as its encoder.
    // Only YUV output reads them, so the PNG sink does without.
    void Carry(const EncodeOptions &e) { carried_ = e; }
    // The returned frame belongs to the converter and is overwritten by the next call. Null means
    // failure, with the reason in `error`.
    AVFrame *Convert(const Picture &pic, bool hd, std::string &error) {
        // The encoder may still hold a reference to the last picture's buffer. This moves the
        // frame to a buffer of its own in that case, so that writing does not change a picture
        // still waiting to be encoded.
        if (av_frame_make_writable(frame_) < 0) {
            error = "out of memory";
            return nullptr;
        }
        const bool rgb = IsRgbLike(AVPixelFormat(frame_->format));
        const Scaler::Side src{pic.plane, pic.pitch, pic.width, pic.height, PixFmt(pic.layout), hd, false};
        // A frame larger than the picture (padded to even sides): the picture
        // at the top left, unscaled, on black.
        const bool padded = frame_->width != pic.width || frame_->height != pic.height;
        if (padded) {
            // The fill function takes ptrdiff_t strides while a frame stores int, so the array
            // cannot be passed directly.
            const ptrdiff_t lines[4] = {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2], frame_->linesize[3]};
            av_image_fill_black(frame_->data, lines, AVPixelFormat(frame_->format), AVCOL_RANGE_MPEG, frame_->width,
                                frame_->height);
        }
        // For a 853x480 picture in a 854x480 frame the target width is 853, so nothing is
        // stretched and the last column keeps its black. RGB output is written in full range.
        if (!scaler_.Run(src, frame_->data, frame_->linesize, padded ? pic.width : frame_->width,
                         padded ? pic.height : frame_->height, AVPixelFormat(frame_->format), hd, rgb, error))
            return nullptr;
        // The matrix and limited-range tags describe YUV samples only, so RGB frames go without
        // them.
        if (!rgb) SetFrameColour(hd);
        return frame_;
    }

private:
    void SetFrameColour(bool hd) {
        frame_->color_range = AVCOL_RANGE_MPEG;
        frame_->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        frame_->color_primaries = PrimariesOf(hd, carried_);
        frame_->color_trc = TransferOf(hd, carried_);
    }
    AVFrame *frame_ = nullptr;
    EncodeOptions carried_;
    Scaler scaler_;
};

// Interlacing and aspect ratio the output can hold, or why not.
bool ScanFits(const OutputSettings &s, const std::string &ext, std::string &error) {
    // Refused before the extension is looked at, so sinks that pass this check see only
    // progressive, 't' or 'b'.
    if (s.scan.interlace == 'm') {
        error = s.path + ": mixed interlacing (a Y4M Im input) is kept in .y4m output only";
        return false;
    }
    if (!s.scan.Progressive() && (ext == "png" || ext == "gif" || ext == "webm")) {
        error = s.path + ": ." + ext + " cannot hold interlaced fields (the first input is tagged I" +
                std::string(1, s.scan.interlace) + "); write .y4m, .mp4, .mkv or .mov";
        return false;
    }
    // GIF keeps the aspect ratio as (n + 15) / 64, WebM as a display width.
    const int64_t num = s.scan.aspectNum, den = s.scan.aspectDen;
    // The square or unknown case comes first, so no division is reached for it. In GIF, 5:4 gives
    // 320 / 4 - 15 = 65 and is accepted, but 4:3 is refused since 256 is not divisible by 3. In
    // WebM, 720 pixels at 16:15 give a display width of 768.
    const bool exact = s.scan.SquareOrUnknown() ||
                       (ext == "gif" ? (64 * num) % den == 0 && 64 * num / den - 15 >= 1 && 64 * num / den - 15 <= 255
                        : ext == "webm" ? (s.width * num) % den == 0
                                        : true);
    if (!exact) {
        error = s.path + ": ." + ext + " cannot hold the aspect ratio " + std::to_string(num) + ":" +
                std::to_string(den) + " of the first input exactly" +
                (ext == "webm" ? " at " + std::to_string(s.width) + " pixels wide" : std::string()) +
                "; write .y4m, .png, .mp4, .mkv or .mov";
        return false;
    }
    return true;
}

AVRational SampleAspect(const ScanTags &scan) {
    // An unknown aspect ratio is written as square.
    return scan.SquareOrUnknown() ? AVRational{1, 1} : AVRational{scan.aspectNum, scan.aspectDen};
}

std::string NumberedName(const std::string &path, int k) {
    // Relies on a path ending in a four-character extension. "shot.png" with k = 7 becomes
    // "shot_0007.png"; from 10000 on the number simply grows wider.
    const std::string stem = path.substr(0, path.size() - 4);  // drop ".png"
    char num[16];
    std::snprintf(num, sizeof num, "_%04d", k);
    return stem + num + path.substr(path.size() - 4);
}

// Writes each picture to a temporary file of its own and renames them all in Finish, so an export
// that fails midway leaves no final names behind from the pictures already written.
class PngSink : public Sink {
public:
    ~PngSink() override {
        avcodec_free_context(&enc_);
        av_packet_free(&packet_);
    }

    bool Open(const OutputSettings &settings, std::string &error) {
        QuietLibraries();
        settings_ = settings;
        if (!ScanFits(settings, "png", error)) return false;
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
        if (!codec) return Fail(error, settings.path, "this build has no PNG encoder");
        enc_ = avcodec_alloc_context3(codec);
        enc_->width = settings.width;
        enc_->height = settings.height;
        enc_->pix_fmt = AV_PIX_FMT_RGB24;
        enc_->sample_aspect_ratio = SampleAspect(settings.scan);  // written as pHYs
        // One tick lasts one frame, which lets Write use the picture's number as its timestamp.
        enc_->time_base = AVRational{settings.fpsDen, settings.fpsNum};
        const int rc = avcodec_open2(enc_, codec, nullptr);
        if (rc < 0) return Fail(error, settings.path, "cannot open the PNG encoder (" + AvError(rc) + ")");
        packet_ = av_packet_alloc();
        if (!converter_.Init(settings.width, settings.height, AV_PIX_FMT_RGB24, error)) return false;
        // Check the first name can be written before any work is done.
        files_.push_back(std::make_unique<TempFile>());
        return files_.back()->Create(Name(0), error);
    }

    bool Write(const Picture &pic, std::string &error) override {
        const int k = count_++;
        // Open has already created the file for picture 0; later ones are created as they arrive.
        if (k > 0) {
            files_.push_back(std::make_unique<TempFile>());
            if (!files_.back()->Create(Name(k), error)) return false;
        }
        TempFile &file = *files_.back();
        std::string why;
        AVFrame *frame = converter_.Convert(pic, settings_.hd, why);
        if (!frame) return Fail(error, file.FinalPath(), why);
        frame->pts = k;
        int rc = avcodec_send_frame(enc_, frame);
        // The packet belongs in this picture's file, which is closed below, so it has to be drawn
        // out now. EAGAIN is the normal end of the loop and means the encoder wants the next
        // picture.
        while (rc >= 0) {
            rc = avcodec_receive_packet(enc_, packet_);
            if (rc < 0) break;
            const size_t n = size_t(packet_->size);
            const bool wrote = std::fwrite(packet_->data, 1, n, file.File()) == n;
            av_packet_unref(packet_);
            if (!wrote) return Fail(error, file.FinalPath(), std::string("write failed: ") + std::strerror(errno));
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc < 0)
            return Fail(error, file.FinalPath(), "PNG encoding failed (" + AvError(rc) + ")");
        // Closed now, renamed with the rest in Finish: a sequence holds no file open.
        return file.Close(error);
    }

    // The RGB picture and its encoded packet.
    uint64_t HeldBytes() const override { return 6 * uint64_t(settings_.width) * uint64_t(settings_.height); }

    bool Finish(std::string &error) override {
        // With no picture written, the file Open created is still empty. Dropping it leaves
        // CommitAll nothing to rename.
        if (count_ == 0) files_.clear();
        return CommitAll(files_, error);
    }

private:
    std::string Name(int k) const { return settings_.single ? settings_.path : NumberedName(settings_.path, k); }
    // Takes the file name as a parameter, because a sequence reports the picture that failed and
    // not just the output path.
    static bool Fail(std::string &error, const std::string &file, const std::string &why) {
        error = file + ": " + why;
        return false;
    }

    OutputSettings settings_;
    AVCodecContext *enc_ = nullptr;
    AVPacket *packet_ = nullptr;
    FrameConverter converter_;
    std::vector<std::unique_ptr<TempFile>> files_;
    int count_ = 0;
};

// A muxer's output over an open file (writes and seeks, as mp4 needs).
AVIOContext *FileIo(FILE *f) {
    constexpr int kBuffer = 1 << 16;
    // Must come from FFmpeg's allocator, since the library may replace the buffer and FreeIo
    // releases it with the matching call.
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBuffer));
    if (!buffer) return nullptr;
    // Generic, so it converts to the callback type of either FFmpeg API
    // (the buffer became const in later releases).
    auto write = [](void *opaque, auto *buf, int n) -> int {
        // A short write is an error. EIO stands in when errno is zero, because AVERROR(0) would be
        // 0 and not read as a failure.
        if (std::fwrite(buf, 1, size_t(n), static_cast<FILE *>(opaque)) == size_t(n)) return n;
        return AVERROR(errno ? errno : EIO);
    };
    auto seek = [](void *opaque, int64_t offset, int whence) -> int64_t {
        FILE *file = static_cast<FILE *>(opaque);
        // This asks for the file's size instead of a move; -1 says that is not supported. The
        // force flag is masked off below because fseeko knows only the plain origins.
        if (whence & AVSEEK_SIZE) return -1;
        if (fseeko(file, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
        return int64_t(ftello(file));
    };
    AVIOContext *io = avio_alloc_context(buffer, kBuffer, 1, f, nullptr, write, seek);
    // A failed call does not take over the buffer, so it is still ours to free.
    if (!io) av_free(buffer);
    return io;
}

// Frees the buffer by way of the context, which may have replaced the one FileIo allocated. The
// caller's pointer ends up null, so a second call does nothing. Unwritten bytes are dropped and
// the FILE stays open, so flush first.
void FreeIo(AVIOContext *&io) {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// Encodes and muxes one clip into a temporary file. Open must succeed before Write, each Write
// sends one frame and then the sound up to its end, and Finish drains everything before the file
// gets its final name.
class VideoSink : public Sink {
public:
    ~VideoSink() override {
        avcodec_free_context(&enc_);
        av_packet_free(&packet_);
        // Freeing the format context does not free a custom pb, so that goes first. After Finish
        // it is already null.
        if (oc_) {
            FreeIo(oc_->pb);
            avformat_free_context(oc_);
        }
    }

    bool Open(const OutputSettings &settings, std::string &error) {
        QuietLibraries();
        settings_ = settings;
        const std::string ext = Extension(settings.path);
        // The other extensions double as muxer names. Naming the muxer outright means the
        // temporary file's name does not have to reveal the format.
        const char *muxer = ext == "mkv" ? "matroska" : ext.c_str();
        if (!ScanFits(settings, ext, error)) return false;
        if (!file_.Create(settings.path, error)) return false;
        int rc = avformat_alloc_output_context2(&oc_, nullptr, muxer, file_.TempPath().c_str());
        if (rc < 0 || !oc_) return Fail(error, "this build cannot write ." + ext + " files");

        // Candidates in order of preference; hardware encoders that are
        // listed but cannot open here are passed over.
        std::string why;
        const std::vector<const AVCodec *> candidates = EncoderCandidates(settings.encode, oc_->oformat, ext, why);
        if (candidates.empty()) return Fail(error, why);
        const AVCodec *codec = nullptr;
        // The first candidate that opens wins. Each failed attempt leaves its reason in `why`, so
        // if none opens the error reports the last one.
        for (const AVCodec *c : candidates)
            if (OpenEncoder(c, ext, why)) {
                codec = c;
                break;
            }
        if (!codec) return Fail(error, why);
        AVStream *st = avformat_new_stream(oc_, nullptr);
        // Copied after the encoder has opened, so that headers it produced while opening reach the
        // muxer.
        avcodec_parameters_from_context(st->codecpar, enc_);
        st->time_base = enc_->time_base;
        st->sample_aspect_ratio = enc_->sample_aspect_ratio;
        st->avg_frame_rate = enc_->framerate;
        // Every stream has to exist before the header is written. The video stream was added first
        // and so has index 0, which Send relies on. GIF holds no sound.
        if (settings.audio && ext != "gif") {
            audio_ = std::make_unique<AudioOut>();
            if (!audio_->Open(oc_, settings.audio, settings.audioCodec, why)) return Fail(error, why);
        }
        // The muxer writes through the temporary file's own handle: opening it
        // again by name could recreate it after an interrupt removed it.
        oc_->pb = FileIo(file_.File());
        if (!oc_->pb) return Fail(error, "out of memory");
        rc = avformat_write_header(oc_, nullptr);
        if (rc < 0) return Fail(error, "cannot write the header (" + AvError(rc) + ")");
        packet_ = av_packet_alloc();
        converter_.Carry(settings.encode);
        // Uses the encoder's size, which may be one larger than the clip's per side; Convert fills
        // the difference with black.
        return converter_.Init(enc_->width, enc_->height, enc_->pix_fmt, error);
    }

    // Sets up and opens `codec` for the clip; on failure frees it and says why.
    bool OpenEncoder(const AVCodec *codec, const std::string &ext, std::string &why) {
        AVPixelFormat format;
        if (!ChooseEncoderFormat(settings_.encode, codec, ext == "gif", format, why)) return false;
        // Halved chroma needs even sides: an odd picture is padded with black
        // on the right or at the bottom, never switched to full chroma.
        bool acrossOnly = false;
        // `acrossOnly` tells formats that halve chroma only in width from those that halve both
        // ways; the former keep an odd height.
        const bool halved = Subsampled(format, acrossOnly);
        // Rounds up to even: 853 becomes 854, and 854 stays 854.
        const int encW = halved ? (settings_.width + 1) & ~1 : settings_.width;
        const int encH = halved && !acrossOnly ? (settings_.height + 1) & ~1 : settings_.height;
        const std::string name = codec->name;
        // libx264 leaks its parameters when its open fails, so it is not
        // tried on a picture it refuses.
        if (name.compare(0, 7, "libx264") == 0 && !X264Takes(format, encW, encH)) {
            why = "the " + name + " encoder cannot take " + std::to_string(encW) + "x" + std::to_string(encH) +
                  (Interlaced() ? " interlaced" : "") + " pictures";
            return false;
        }
        avcodec_free_context(&enc_);
        enc_ = avcodec_alloc_context3(codec);
        enc_->width = encW;
        enc_->height = encH;
        enc_->pix_fmt = format;
        enc_->time_base = AVRational{settings_.fpsDen, settings_.fpsNum};
        enc_->framerate = AVRational{settings_.fpsNum, settings_.fpsDen};
        enc_->sample_aspect_ratio = SampleAspect(settings_.scan);
        if (Interlaced()) {
            // 't' means the top field comes first, and 'b' the bottom field.
            enc_->field_order = settings_.scan.interlace == 't' ? AV_FIELD_TT : AV_FIELD_BB;
            enc_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        }
        enc_->thread_count = 0;
        if (ext != "gif") {
            TagColour(enc_, settings_.hd, settings_.encode);
            // A key frame at least every 50 frames, two seconds at 25 frames a second, bounds how
            // far a player must decode after a seek.
            enc_->gop_size = 50;
        }
        // Such containers keep the codec headers once, in their own header, and the encoder must
        // know this before it opens.
        if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *opts = nullptr;
        if (!EncoderSettings(settings_.encode, codec, enc_, ext == "gif", &opts, why)) {
            av_dict_free(&opts);
            avcodec_free_context(&enc_);
            return false;
        }
        const int rc = avcodec_open2(enc_, codec, &opts);
        // Opening takes out the options it recognised; whatever remains is freed here on success
        // and failure alike.
        av_dict_free(&opts);
        if (rc >= 0) return true;
        why = "cannot open the " + name + " encoder (" + AvError(rc) + ")";
        avcodec_free_context(&enc_);
        return false;
    }

    bool Interlaced() const { return settings_.scan.interlace == 't' || settings_.scan.interlace == 'b'; }

    // What x264 checks before it opens: sides up to 16384, 4:2:0 even, and
    // interlaced frames whole pairs of chroma rows per field.
    bool X264Takes(AVPixelFormat format, int w, int h) const {
        if (w > 16384 || h > 16384) return false;
        const bool sub = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_NV12;
        // The OR has its lowest bit set if either side is odd, so one test covers both.
        if (sub && ((w | h) & 1)) return false;
        // In 4:2:0 an interlaced height must be a multiple of 4: 1080 passes and 1082 does not. In
        // the other formats a multiple of 2 is enough.
        if (Interlaced() && h % (sub ? 4 : 2) != 0) return false;
        return true;
    }

    bool Write(const Picture &pic, std::string &error) override {
        std::string why;
        AVFrame *frame = converter_.Convert(pic, settings_.hd, why);
        if (!frame) return Fail(error, why);
        // Numbered before the increment, so the first frame is 0. The sound below then uses the
        // raised count: after one frame at 25 per second it is written up to 0.04 seconds.
        frame->pts = frames_++;
        if (!Send(frame, error)) return false;
        // The sound up to the end of this frame.
        if (audio_ && !audio_->WriteUntil(double(frames_) * settings_.fpsDen / settings_.fpsNum, why))
            return Fail(error, why);
        return true;
    }

    // The picture in the encoder's format (at most four bytes a pixel).
    uint64_t HeldBytes() const override { return 4 * uint64_t(settings_.width) * uint64_t(settings_.height); }

    bool Finish(std::string &error) override {
        // A null frame makes the encoder give up the frames it was holding. This and the sound
        // must be done before the trailer, after which no packet may be written.
        if (!Send(nullptr, error)) return false;
        std::string why;
        if (audio_ && !audio_->Finish(why)) return Fail(error, why);
        const int rc = av_write_trailer(oc_);
        if (rc < 0) return Fail(error, "cannot finish the file (" + AvError(rc) + ")");
        // The last bytes may still sit in the muxer's buffer, which FreeIo would drop. They have
        // to reach the file before it is committed.
        avio_flush(oc_->pb);
        FreeIo(oc_->pb);
        return file_.Commit(error);
    }

private:
    // Passes one frame to the encoder, or null to drain it, then writes every packet that is
    // ready. One frame may yield none or several.
    bool Send(AVFrame *frame, std::string &error) {
        int rc = avcodec_send_frame(enc_, frame);
        if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
        for (;;) {
            rc = avcodec_receive_packet(enc_, packet_);
            // EAGAIN means the encoder wants another frame, and EOF that it is fully drained; both
            // are a normal end.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
            // The muxer may have chosen another time base when it wrote the header. Timestamp 3 at
            // 1/25 becomes 1536 in a stream counting 1/12800.
            av_packet_rescale_ts(packet_, enc_->time_base, oc_->streams[0]->time_base);
            packet_->stream_index = 0;
            // Takes over the packet's data and leaves packet_ blank, so no unref is needed before
            // the next one. It also orders the video packets among those of the sound.
            rc = av_interleaved_write_frame(oc_, packet_);
            if (rc < 0) return Fail(error, "write failed (" + AvError(rc) + ")");
        }
    }

    bool Fail(std::string &error, const std::string &why) {
        error = settings_.path + ": " + why;
        return false;
    }

    OutputSettings settings_;
    TempFile file_;
    AVFormatContext *oc_ = nullptr;
    AVCodecContext *enc_ = nullptr;
    AVPacket *packet_ = nullptr;
    FrameConverter converter_;
    std::unique_ptr<AudioOut> audio_;
    // Frames handed to the encoder so far: the next timestamp, and the clip's length for the
    // sound.
    int64_t frames_ = 0;
};

}  // namespace

bool MediaAvailable() { return true; }
void SetMediaVerbose(bool verbose) {
    g_verbose = verbose;
    QuietLibraries();  // at once: the sound is probed before any reader opens
}
void SetMediaPixelLimit(int64_t pixels) { g_pixelLimit = pixels; }

std::unique_ptr<FrameReader> OpenMedia(const std::string &path, std::string &error, const std::string &sequenceRate) {
    auto r = std::make_unique<MediaReader>();
    if (!r->Open(path, error, sequenceRate)) return nullptr;
    return r;
}

// Builds a context for this one call. `dst` must already be allocated, as its size and layout set
// the target, and the result is always limited range.
bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, std::string &error) {
    Scaler scaler;
    const Scaler::Side s{src.plane, src.pitch, src.width, src.height, PixFmt(src.layout), srcHd, srcFull};
    return scaler.Run(s, dst.plane, dst.pitch, dst.width, dst.height, PixFmt(dst.layout), dstHd, false, error);
}

bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, Fit fit,
                    std::string &error) {
    if (fit == Fit::Stretch) return ConvertPicture(src, srcHd, srcFull, dst, dstHd, error);
    Scaler scaler;
    const Scaler::Side s{src.plane, src.pitch, src.width, src.height, PixFmt(src.layout), srcHd, srcFull};
    // The 1.0 treats the source samples as square, since a Picture is passed here without an
    // aspect ratio of its own.
    return scaler.RunPlaced(s, PlaceFit(src.width, src.height, 1.0, dst.width, dst.height, fit), dst, dstHd, error);
}

std::unique_ptr<Sink> OpenMediaSink(const OutputSettings &settings, std::string &error) {
    // Everything that is not PNG goes to the video sink, GIF included. A sink that fails to open
    // is destroyed here and the caller gets null with the reason in `error`.
    if (KindOf(settings.path) == OutputKind::kPng) {
        auto sink = std::make_unique<PngSink>();
        if (!sink->Open(settings, error)) return nullptr;
        return sink;
    }
    auto sink = std::make_unique<VideoSink>();
    if (!sink->Open(settings, error)) return nullptr;
    return sink;
}

}  // namespace host
