// The media libraries: decoding any input, scaling and colour conversion,
// PNG pictures and encoded clips.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/media.h"

namespace host {

namespace {

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

bool g_verbose = false;
int64_t g_pixelLimit = int64_t(kMaxRenderSide) * kMaxRenderSide;

void QuietLibraries() { av_log_set_level(g_verbose ? AV_LOG_INFO : AV_LOG_QUIET); }

AVPixelFormat PixFmt(Layout l) { return l == Layout::k444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P; }

// The deprecated full-range "J" formats as their plain twins plus a range flag.
AVPixelFormat Unjay(AVPixelFormat f, bool &full) {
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
    ~Scaler() { sws_freeContext(ctx_); }

    struct Side {
        const uint8_t *const *data;
        const int *stride;
        int width, height;
        AVPixelFormat format;
        bool hd, full;
    };

    bool Run(const Side &src, uint8_t *const dstData[], const int dstStride[], int dw, int dh, AVPixelFormat df,
             bool dstHd, bool dstFull, std::string &error) {
        ctx_ = sws_getCachedContext(ctx_, src.width, src.height, src.format, dw, dh, df,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!ctx_) {
            error = std::string("cannot convert ") + av_get_pix_fmt_name(src.format) + " to " +
                    av_get_pix_fmt_name(df);
            return false;
        }
        const int *srcTable = sws_getCoefficients(src.hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
        const int *dstTable = sws_getCoefficients(dstHd ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(ctx_, srcTable, src.full ? 1 : 0, dstTable, dstFull ? 1 : 0, 0, 1 << 16, 1 << 16);
        const int h = sws_scale(ctx_, src.data, src.stride, 0, src.height, dstData, dstStride);
        if (h <= 0) {
            error = "conversion failed";
            return false;
        }
        return true;
    }

private:
    SwsContext *ctx_ = nullptr;
};

bool IsRgbLike(AVPixelFormat f) {
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(f);
    return d && ((d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3);
}

class MediaReader : public FrameReader {
public:
    ~MediaReader() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
    }

    bool Open(const std::string &path, std::string &error) {
        QuietLibraries();
        name_ = path;
        // Local files only: a playlist or reference inside an input opens no network.
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        int rc = avformat_open_input(&fmt_, path.c_str(), nullptr, &opts);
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
        dec_->thread_count = 0;
        dec_->max_pixels = g_pixelLimit;
        rc = avcodec_open2(dec_, codec, nullptr);
        if (rc < 0) return Fail(error, "cannot open its decoder (" + AvError(rc) + ")");
        if (dec_->width <= 0 || dec_->height <= 0) return Fail(error, "has no picture size");
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        return true;
    }

    int Width() const override { return dec_->width; }
    int Height() const override { return dec_->height; }
    // The decoded frame, counted at four bytes a pixel; a decoder's reference
    // frames are its own.
    uint64_t HeldBytes(const Target &) const override { return 4 * uint64_t(dec_->width) * uint64_t(dec_->height); }

    bool Next(const Target &t, Picture &out, std::string &error) override {
        for (;;) {
            int rc = avcodec_receive_frame(dec_, frame_);
            if (rc == 0) return Convert(t, out, error);
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return Fail(error, "decoding failed (" + AvError(rc) + ")");
            if (flushed_) return false;
            rc = av_read_frame(fmt_, packet_);
            if (rc == AVERROR_EOF) {
                flushed_ = true;
                avcodec_send_packet(dec_, nullptr);
                continue;
            }
            if (rc < 0) return Fail(error, "read failed (" + AvError(rc) + ")");
            if (packet_->stream_index == stream_) {
                rc = avcodec_send_packet(dec_, packet_);
                if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet_);
                    return Fail(error, "decoding failed (" + AvError(rc) + ")");
                }
            }
            av_packet_unref(packet_);
        }
    }

private:
    bool Convert(const Target &t, Picture &out, std::string &error) {
        bool full = frame_->color_range == AVCOL_RANGE_JPEG;
        const AVPixelFormat format = Unjay(AVPixelFormat(frame_->format), full);
        if (IsRgbLike(format)) full = true;
        bool hd = IsHd(frame_->height);
        if (frame_->colorspace == AVCOL_SPC_BT709) hd = true;
        if (frame_->colorspace == AVCOL_SPC_SMPTE170M || frame_->colorspace == AVCOL_SPC_BT470BG) hd = false;
        out.Allocate(t.width, t.height, t.layout);
        const Scaler::Side src{frame_->data, frame_->linesize, frame_->width, frame_->height, format, hd, full};
        std::string why;
        const bool ok = scaler_.Run(src, out.plane, out.pitch, t.width, t.height, PixFmt(t.layout), t.hd(), false, why);
        av_frame_unref(frame_);
        return ok || Fail(error, why);
    }

    bool Fail(std::string &error, const std::string &why) {
        error = name_ + ": " + why;
        return false;
    }

    std::string name_;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    int stream_ = -1;
    bool flushed_ = false;
    Scaler scaler_;
};

void TagColour(AVCodecContext *c, bool hd) {
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
}

// Pictures converted to one encoder's pixel format.
class FrameConverter {
public:
    ~FrameConverter() { av_frame_free(&frame_); }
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
    AVFrame *Convert(const Picture &pic, bool hd, std::string &error) {
        if (av_frame_make_writable(frame_) < 0) {
            error = "out of memory";
            return nullptr;
        }
        const bool rgb = IsRgbLike(AVPixelFormat(frame_->format));
        const Scaler::Side src{pic.plane, pic.pitch, pic.width, pic.height, PixFmt(pic.layout), hd, false};
        if (!scaler_.Run(src, frame_->data, frame_->linesize, frame_->width, frame_->height,
                         AVPixelFormat(frame_->format), hd, rgb, error))
            return nullptr;
        if (!rgb) SetFrameColour(hd);
        return frame_;
    }

private:
    void SetFrameColour(bool hd) {
        frame_->color_range = AVCOL_RANGE_MPEG;
        frame_->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        frame_->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
        frame_->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    }
    AVFrame *frame_ = nullptr;
    Scaler scaler_;
};

// Interlacing and aspect ratio the output can hold, or why not.
bool ScanFits(const OutputSettings &s, const std::string &ext, std::string &error) {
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
    return scan.SquareOrUnknown() ? AVRational{1, 1} : AVRational{scan.aspectNum, scan.aspectDen};
}

std::string NumberedName(const std::string &path, int k) {
    const std::string stem = path.substr(0, path.size() - 4);  // drop ".png"
    char num[16];
    std::snprintf(num, sizeof num, "_%04d", k);
    return stem + num + path.substr(path.size() - 4);
}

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
        if (count_ == 0) files_.clear();
        return CommitAll(files_, error);
    }

private:
    std::string Name(int k) const { return settings_.single ? settings_.path : NumberedName(settings_.path, k); }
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
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBuffer));
    if (!buffer) return nullptr;
    // Generic, so it converts to the callback type of either FFmpeg API
    // (the buffer became const in later releases).
    auto write = [](void *opaque, auto *buf, int n) -> int {
        if (std::fwrite(buf, 1, size_t(n), static_cast<FILE *>(opaque)) == size_t(n)) return n;
        return AVERROR(errno ? errno : EIO);
    };
    auto seek = [](void *opaque, int64_t offset, int whence) -> int64_t {
        FILE *file = static_cast<FILE *>(opaque);
        if (whence & AVSEEK_SIZE) return -1;
        if (fseeko(file, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
        return int64_t(ftello(file));
    };
    AVIOContext *io = avio_alloc_context(buffer, kBuffer, 1, f, nullptr, write, seek);
    if (!io) av_free(buffer);
    return io;
}

void FreeIo(AVIOContext *&io) {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

bool Supports(const AVCodec *codec, AVPixelFormat f) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == f) return true;
    return false;
}

class VideoSink : public Sink {
public:
    ~VideoSink() override {
        avcodec_free_context(&enc_);
        av_packet_free(&packet_);
        if (oc_) {
            FreeIo(oc_->pb);
            avformat_free_context(oc_);
        }
    }

    bool Open(const OutputSettings &settings, std::string &error) {
        QuietLibraries();
        settings_ = settings;
        const std::string ext = Extension(settings.path);
        const char *muxer = ext == "mkv" ? "matroska" : ext.c_str();
        if (!ScanFits(settings, ext, error)) return false;
        if (!file_.Create(settings.path, error)) return false;
        int rc = avformat_alloc_output_context2(&oc_, nullptr, muxer, file_.TempPath().c_str());
        if (rc < 0 || !oc_) return Fail(error, "this build cannot write ." + ext + " files");

        // Candidates in order of preference; hardware encoders that are
        // listed but cannot open here are passed over.
        std::vector<const AVCodec *> candidates;
        auto add = [&](const AVCodec *c) {
            if (c && std::find(candidates.begin(), candidates.end(), c) == candidates.end()) candidates.push_back(c);
        };
        auto addAll = [&](AVCodecID id) {
            void *it = nullptr;
            while (const AVCodec *c = av_codec_iterate(&it))
                if (c->id == id && av_codec_is_encoder(c)) add(c);
        };
        if (ext == "gif") {
            addAll(AV_CODEC_ID_GIF);
        } else if (ext == "webm") {
            add(avcodec_find_encoder_by_name("libvpx-vp9"));
            add(avcodec_find_encoder_by_name("libvpx"));
            addAll(AV_CODEC_ID_VP9);
            addAll(AV_CODEC_ID_VP8);
            addAll(AV_CODEC_ID_AV1);
        } else {
            add(avcodec_find_encoder_by_name("libx264"));
            add(avcodec_find_encoder(AV_CODEC_ID_H264));
            addAll(AV_CODEC_ID_H264);
            add(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
        }
        if (candidates.empty()) return Fail(error, "this build has no encoder for ." + ext + " files");
        std::string why;
        const AVCodec *codec = nullptr;
        for (const AVCodec *c : candidates)
            if (OpenEncoder(c, ext, why)) {
                codec = c;
                break;
            }
        if (!codec) return Fail(error, why);
        AVStream *st = avformat_new_stream(oc_, nullptr);
        avcodec_parameters_from_context(st->codecpar, enc_);
        st->time_base = enc_->time_base;
        st->sample_aspect_ratio = enc_->sample_aspect_ratio;
        st->avg_frame_rate = enc_->framerate;
        // The muxer writes through the temporary file's own handle: opening it
        // again by name could recreate it after an interrupt removed it.
        oc_->pb = FileIo(file_.File());
        if (!oc_->pb) return Fail(error, "out of memory");
        rc = avformat_write_header(oc_, nullptr);
        if (rc < 0) return Fail(error, "cannot write the header (" + AvError(rc) + ")");
        packet_ = av_packet_alloc();
        return converter_.Init(settings.width, settings.height, enc_->pix_fmt, error);
    }

    // Sets up and opens `codec` for the clip; on failure frees it and says why.
    bool OpenEncoder(const AVCodec *codec, const std::string &ext, std::string &why) {
        const bool odd = (settings_.width | settings_.height) & 1;
        AVPixelFormat format = ext == "gif" ? AV_PIX_FMT_RGB8 : AV_PIX_FMT_YUV420P;
        // 4:2:0 needs even sizes in most encoders; an odd size keeps full
        // chroma where the encoder offers it.
        if (format == AV_PIX_FMT_YUV420P && odd && Supports(codec, AV_PIX_FMT_YUV444P)) format = AV_PIX_FMT_YUV444P;
        if (!Supports(codec, format)) format = codec->pix_fmts[0];
        const std::string name = codec->name;
        // libx264 leaks its parameters when its open fails, so it is not
        // tried on a picture it refuses.
        if (name.compare(0, 7, "libx264") == 0 && !X264Takes(format)) {
            why = "the " + name + " encoder cannot take " + std::to_string(settings_.width) + "x" +
                  std::to_string(settings_.height) + (Interlaced() ? " interlaced" : "") + " pictures";
            return false;
        }
        avcodec_free_context(&enc_);
        enc_ = avcodec_alloc_context3(codec);
        enc_->width = settings_.width;
        enc_->height = settings_.height;
        enc_->pix_fmt = format;
        enc_->time_base = AVRational{settings_.fpsDen, settings_.fpsNum};
        enc_->framerate = AVRational{settings_.fpsNum, settings_.fpsDen};
        enc_->sample_aspect_ratio = SampleAspect(settings_.scan);
        if (Interlaced()) {
            enc_->field_order = settings_.scan.interlace == 't' ? AV_FIELD_TT : AV_FIELD_BB;
            enc_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        }
        enc_->thread_count = 0;
        if (ext != "gif") {
            TagColour(enc_, settings_.hd);
            enc_->gop_size = 50;
        }
        if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *opts = nullptr;
        if (name == "libx264") {
            av_dict_set(&opts, "crf", "18", 0);
            av_dict_set(&opts, "preset", "medium", 0);
        } else if (name == "libvpx-vp9" || name == "libvpx") {
            av_dict_set(&opts, "crf", "24", 0);
            av_dict_set(&opts, "b", "0", 0);
            av_dict_set(&opts, "deadline", "good", 0);
            av_dict_set(&opts, "cpu-used", "4", 0);
            av_dict_set(&opts, "row-mt", "1", 0);
        } else if (name == "libaom-av1") {
            av_dict_set(&opts, "crf", "28", 0);
            av_dict_set(&opts, "cpu-used", "6", 0);
        } else if (ext != "gif") {
            enc_->flags |= AV_CODEC_FLAG_QSCALE;
            enc_->global_quality = FF_QP2LAMBDA * 3;
        }
        const int rc = avcodec_open2(enc_, codec, &opts);
        av_dict_free(&opts);
        if (rc >= 0) return true;
        why = "cannot open the " + name + " encoder (" + AvError(rc) + ")";
        avcodec_free_context(&enc_);
        return false;
    }

    bool Interlaced() const { return settings_.scan.interlace == 't' || settings_.scan.interlace == 'b'; }

    // What x264 checks before it opens: sides up to 16384, 4:2:0 even, and
    // interlaced frames whole pairs of chroma rows per field.
    bool X264Takes(AVPixelFormat format) const {
        const int w = settings_.width, h = settings_.height;
        if (w > 16384 || h > 16384) return false;
        const bool sub = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_NV12;
        if (sub && ((w | h) & 1)) return false;
        if (Interlaced() && h % (sub ? 4 : 2) != 0) return false;
        return true;
    }

    bool Write(const Picture &pic, std::string &error) override {
        std::string why;
        AVFrame *frame = converter_.Convert(pic, settings_.hd, why);
        if (!frame) return Fail(error, why);
        frame->pts = frames_++;
        return Send(frame, error);
    }

    // The picture in the encoder's format (at most four bytes a pixel).
    uint64_t HeldBytes() const override { return 4 * uint64_t(settings_.width) * uint64_t(settings_.height); }

    bool Finish(std::string &error) override {
        if (!Send(nullptr, error)) return false;
        const int rc = av_write_trailer(oc_);
        if (rc < 0) return Fail(error, "cannot finish the file (" + AvError(rc) + ")");
        avio_flush(oc_->pb);
        FreeIo(oc_->pb);
        return file_.Commit(error);
    }

private:
    bool Send(AVFrame *frame, std::string &error) {
        int rc = avcodec_send_frame(enc_, frame);
        if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
        for (;;) {
            rc = avcodec_receive_packet(enc_, packet_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
            av_packet_rescale_ts(packet_, enc_->time_base, oc_->streams[0]->time_base);
            packet_->stream_index = 0;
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
    int64_t frames_ = 0;
};

}  // namespace

bool MediaAvailable() { return true; }
void SetMediaVerbose(bool verbose) { g_verbose = verbose; }
void SetMediaPixelLimit(int64_t pixels) { g_pixelLimit = pixels; }

std::unique_ptr<FrameReader> OpenMedia(const std::string &path, std::string &error) {
    auto r = std::make_unique<MediaReader>();
    if (!r->Open(path, error)) return nullptr;
    return r;
}

bool ConvertPicture(const Picture &src, bool srcHd, bool srcFull, Picture &dst, bool dstHd, std::string &error) {
    Scaler scaler;
    const Scaler::Side s{src.plane, src.pitch, src.width, src.height, PixFmt(src.layout), srcHd, srcFull};
    return scaler.Run(s, dst.plane, dst.pitch, dst.width, dst.height, PixFmt(dst.layout), dstHd, false, error);
}

std::unique_ptr<Sink> OpenMediaSink(const OutputSettings &settings, std::string &error) {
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
