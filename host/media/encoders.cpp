/*
 * Turns the user's codec, pixel format, quality and speed choices into FFmpeg encoder setup.
 * EncoderCandidates yields an ordered list, and the pixel format and settings are then worked out
 * for one codec at a time. The settings go partly into the codec context and partly into an option
 * dictionary, so they must be made before that encoder is opened. Refusals come back as a text in
 * `why`.
 */
#include "host/media/encoders.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>

namespace host {

namespace {

// A codec without a format list states no restriction, so every format passes. ChooseEncoderFormat
// relies on this: it reads the list only after a refusal, when there must be one.
bool Takes(const AVCodec *codec, AVPixelFormat f) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == f) return true;
    return false;
}

bool HasOption(const AVCodec *codec, const char *name) {
    const AVClass *cls = codec->priv_class;  // a fake object: the class pointer's address
    return cls && av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

}  // namespace

// Puts preferred encoders first and the rest of the same codec after them, so that a caller can
// move on to the next if one does not open.
std::vector<const AVCodec *> EncoderCandidates(const EncodeOptions &o, const AVOutputFormat *muxer,
                                               const std::string &ext, std::string &why) {
    std::vector<const AVCodec *> out;
    auto add = [&](const AVCodec *c) {
        // Skips encoders this build lacks (null) and ones already listed, so libx264 added by name
        // is not repeated when addAll meets it again.
        if (c && av_codec_is_encoder(c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    };
    auto addAll = [&](AVCodecID id) {
        void *it = nullptr;
        while (const AVCodec *c = av_codec_iterate(&it))
            if (c->id == id && av_codec_is_encoder(c)) add(c);
    };
    const std::string &name = o.codec;
    if (name.empty()) {
        // The container's defaults.
        if (ext == "gif") {
            addAll(AV_CODEC_ID_GIF);
        } else if (ext == "webm") {
            // VP9 is preferred, then VP8; AV1 comes last.
            add(avcodec_find_encoder_by_name("libvpx-vp9"));
            add(avcodec_find_encoder_by_name("libvpx"));
            addAll(AV_CODEC_ID_VP9);
            addAll(AV_CODEC_ID_VP8);
            addAll(AV_CODEC_ID_AV1);
        } else {
            // MPEG-4 is the last resort, for builds without any H.264 encoder.
            add(avcodec_find_encoder_by_name("libx264"));
            add(avcodec_find_encoder(AV_CODEC_ID_H264));
            addAll(AV_CODEC_ID_H264);
            add(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
        }
        if (out.empty()) why = "this build has no encoder for ." + ext + " files";
        return out;
    }
    if (name == "h264") {
        add(avcodec_find_encoder_by_name("libx264"));
        addAll(AV_CODEC_ID_H264);
    } else if (name == "hevc" || name == "h265") {
        add(avcodec_find_encoder_by_name("libx265"));
        addAll(AV_CODEC_ID_HEVC);
    } else if (name == "vp9") {
        add(avcodec_find_encoder_by_name("libvpx-vp9"));
        addAll(AV_CODEC_ID_VP9);
    } else if (name == "av1") {
        add(avcodec_find_encoder_by_name("libsvtav1"));
        add(avcodec_find_encoder_by_name("libaom-av1"));
        addAll(AV_CODEC_ID_AV1);
    } else if (name == "prores") {
        add(avcodec_find_encoder_by_name("prores_ks"));
        addAll(AV_CODEC_ID_PRORES);
    } else if (name == "ffv1") {
        addAll(AV_CODEC_ID_FFV1);
    } else {
        const AVCodec *c = avcodec_find_encoder_by_name(name.c_str());
        // The name of an audio encoder is reported as unknown too.
        if (c && c->type == AVMEDIA_TYPE_VIDEO) add(c);
        else {
            why = "unknown video codec \"" + name + "\" (h264, hevc, vp9, av1, prores, ffv1 or an encoder's name)";
            return out;
        }
    }
    if (out.empty()) {
        why = "this build has no " + name + " encoder";
        return out;
    }
    // Every candidate for a given name has the same codec ID, so checking the first covers them
    // all. The query can also answer 0 or a negative "not known"; only a definite 1 passes.
    if (avformat_query_codec(muxer, out[0]->id, FF_COMPLIANCE_NORMAL) != 1) {
        why = name + " cannot go in a ." + ext + " file" + (name == "ffv1" ? " (use .mkv)" : name == "prores" ? " (use .mov or .mkv)" : "");
        out.clear();
    }
    return out;
}

bool ChooseEncoderFormat(const EncodeOptions &o, const AVCodec *codec, bool gif, AVPixelFormat &format,
                         std::string &why) {
    if (!o.pixFmt.empty()) {
        format = av_get_pix_fmt(o.pixFmt.c_str());
        if (format == AV_PIX_FMT_NONE) {
            why = "unknown pixel format \"" + o.pixFmt + "\"";
            return false;
        }
        // A format the user asked for is never swapped for another; only the default below may
        // fall back.
        if (!Takes(codec, format)) {
            why = std::string("the ") + codec->name + " encoder does not take " + o.pixFmt;
            return false;
        }
        return true;
    }
    format = gif ? AV_PIX_FMT_RGB8 : AV_PIX_FMT_YUV420P;
    if (!Takes(codec, format)) format = codec->pix_fmts[0];
    return true;
}

// Setting a key again replaces its value, so the order matters: defaults first, then the user's
// choices over them.
bool EncoderSettings(const EncodeOptions &o, const AVCodec *codec, AVCodecContext *enc, bool gif,
                     AVDictionary **opts, std::string &why) {
    const std::string name = codec->name;
    const bool quality = o.bitrate <= 0;
    if (name == "libx264" || name == "libx265") {
        if (quality) av_dict_set(opts, "crf", "18", 0);
        av_dict_set(opts, "preset", "medium", 0);
        if (name == "libx265") av_dict_set(opts, "x265-params", "log-level=error", 0);
    } else if (name == "libvpx-vp9" || name == "libvpx") {
        // For VP9, a bit rate of 0 makes crf a constant quality target instead of one capped by a
        // bit rate.
        if (quality) av_dict_set(opts, "crf", "24", 0), av_dict_set(opts, "b", "0", 0);
        av_dict_set(opts, "deadline", "good", 0);
        av_dict_set(opts, "cpu-used", "4", 0);
        av_dict_set(opts, "row-mt", "1", 0);
    } else if (name == "libaom-av1") {
        if (quality) av_dict_set(opts, "crf", "28", 0);
        av_dict_set(opts, "cpu-used", "6", 0);
    } else if (name == "libsvtav1") {
        setenv("SVT_LOG", "1", 0);  // its own logger: errors only, unless the user says otherwise
        if (quality) av_dict_set(opts, "crf", "30", 0);
        av_dict_set(opts, "preset", "8", 0);
    } else if (!gif && name != "ffv1" && name != "prores_ks" && quality) {
        // Encoders with no branch of their own get a fixed quantiser of 3, scaled to the lambda
        // units that global_quality uses.
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * 3;
    }
    if (o.crf >= 0) {
        // Checked against the encoder's own options, so the user is told at once that the setting
        // does not apply.
        if (!HasOption(codec, "crf")) {
            why = "the " + name + " encoder takes no --crf";
            return false;
        }
        av_dict_set_int(opts, "crf", o.crf, 0);
        if (name == "libvpx-vp9" || name == "libvpx") av_dict_set(opts, "b", "0", 0);
    }
    if (!o.preset.empty()) {
        if (!HasOption(codec, "preset")) {
            why = "the " + name + " encoder takes no --preset";
            return false;
        }
        av_dict_set(opts, "preset", o.preset.c_str(), 0);
    }
    if (o.bitrate > 0) {
        enc->bit_rate = o.bitrate;
        if (o.crf < 0) av_dict_set(opts, "crf", nullptr, 0);
    }
    return true;
}

// The descriptor stores chroma size as shifts: yuv420p has 1 and 1 (true, acrossOnly false),
// yuv422p has 1 and 0 (true, acrossOnly true). For yuv444p acrossOnly is set although the result
// is false, and RGB or grey formats leave it untouched, so read it only after a true result.
bool Subsampled(AVPixelFormat f, bool &acrossOnly) {
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(f);
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3) return false;
    acrossOnly = d->log2_chroma_h == 0;
    return d->log2_chroma_w > 0 || d->log2_chroma_h > 0;
}

}  // namespace host
