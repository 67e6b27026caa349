// Decoding and resampling each input's sound, and encoding the output's.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/media/av_error.h"
#include "host/media/audio.h"
#include "host/media/audio_in.h"
#include "host/media/audio_out.h"

namespace host {

namespace {

// Only regular files: a pipe's bytes belong to the video reader.
// Opening a pipe again would block or steal its bytes, so it is never tried.
// A Y4M file has no sound to look for.
bool Reopenable(const std::string &path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes, while a missing path is
    // turned away before anything is opened.
    if (path == "-" || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[9] = {0};
    // The nine bytes fill the buffer with no room for a terminator, hence memcmp. A file shorter
    // than that is not taken for Y4M and goes on to the demuxer, which decides what it is.
    const bool y4m = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, "YUV4MPEG2", 9) == 0;
    std::fclose(f);
    return !y4m;
}

// Owns the demuxer and decoder for one file's sound. Both free functions accept a null pointer, so
// the destructor cleans up after an Open that stopped at any step.
struct Input {
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    int stream = -1;
    ~Input() {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
    // Returns false in two ways that ReadAudio tells apart: with `error` untouched when there is
    // no sound to be had from the path, and with `error` set when a stream was chosen but its
    // decoder is missing or will not open.
    bool Open(const std::string &path, std::string &error) {
        if (!Reopenable(path) || avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
        const AVCodec *codec = nullptr;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream < 0) return false;
        if (!codec) {
            error = path + ": no decoder for its audio";
            return false;
        }
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        const int rc = avcodec_open2(dec, codec, nullptr);
        if (rc < 0) {
            error = path + ": cannot open its audio decoder (" + AvError(rc) + ")";
            return false;
        }
        return true;
    }
};

// Gives `l` the usual layout for a channel count: 1 is mono, 2 is stereo. It releases the old
// contents first, so `l` must be zero-initialised or hold a valid layout.
void Layout(AVChannelLayout &l, int channels) {
    av_channel_layout_uninit(&l);
    av_channel_layout_default(&l, channels);
}

}  // namespace

bool ProbeAudio(const std::string &path, int &rate, int &channels) {
    Input in;
    std::string ignored;
    if (!in.Open(path, ignored)) return false;
    rate = in.dec->sample_rate;
    // Clamped to one or two channels: a six-channel track is reported as 2, and a count of 0 as 1.
    channels = std::min(2, std::max(1, in.dec->ch_layout.nb_channels));
    return rate > 0;
}

// Pulls frames from the decoder, feeds it a packet whenever it asks for more, and appends each
// converted frame to `out`. `channels` must be 1 or 2, because the conversion buffers have two
// planes.
bool ReadAudio(const std::string &path, int rate, int channels, Audio &out, bool &found, std::string &error) {
    found = false;
    Input in;
    // A file without sound is a success with `found` false; only a text set by Open makes it a
    // failure. `error` must therefore come in empty, or leftover text would turn a silent input
    // into a failed one.
    if (!in.Open(path, error)) return error.empty();
    found = true;
    out = Audio{};
    out.rate = rate;
    out.channels = channels;
    out.planes.assign(size_t(channels), {});
    SwrContext *swr = nullptr;
    AVChannelLayout outLayout{};
    Layout(outLayout, channels);
    AVChannelLayout inLayout{};
    // An unspecified order carries a channel count but no speaker positions, so the default layout
    // for that count stands in and gives the resampler something to mix from.
    if (in.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) Layout(inLayout, in.dec->ch_layout.nb_channels);
    else av_channel_layout_copy(&inLayout, &in.dec->ch_layout);
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP, rate, &inLayout, in.dec->sample_fmt,
                                 in.dec->sample_rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(swr);
    // The resampler keeps its own copies of both layouts, so these are released whether or not the
    // setup worked.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0) {
        swr_free(&swr);
        error = path + ": cannot resample its audio (" + AvError(rc) + ")";
        return false;
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::vector<float> buffer[2];
    // Converts `count` samples per channel and appends the result to the output planes. With null
    // data and a count of 0 it drains the samples the resampler has kept back.
    auto append = [&](const uint8_t **data, int count) {
        // An upper bound that includes samples held from earlier calls: 1024 samples going from
        // 44100 to 48000 need room for about 1115. Only the `got` samples really produced are
        // copied out below.
        const int room = swr_get_out_samples(swr, count);
        if (room <= 0) return;
        for (auto &b : buffer) b.resize(size_t(room));
        uint8_t *dst[2] = {reinterpret_cast<uint8_t *>(buffer[0].data()),
                           reinterpret_cast<uint8_t *>(buffer[1].data())};
        const int got = swr_convert(swr, dst, room, data, count);
        for (int c = 0; c < channels && got > 0; ++c)
            out.planes[size_t(c)].insert(out.planes[size_t(c)].end(), buffer[c].begin(), buffer[c].begin() + got);
    };
    bool ok = true, flushed = false;
    while (ok) {
        // Frames are taken until the decoder reports EAGAIN, and only then is a packet sent, so
        // the decoder has room for it.
        rc = avcodec_receive_frame(in.dec, frame);
        if (rc == 0) {
            append(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            continue;
        }
        if (rc == AVERROR_EOF) break;
        if (rc != AVERROR(EAGAIN)) {
            error = path + ": audio decoding failed (" + AvError(rc) + ")";
            ok = false;
            break;
        }
        // After the flush there is nothing left to feed, so a further EAGAIN ends the loop instead
        // of reading on past the end.
        if (flushed) break;
        rc = av_read_frame(in.fmt, packet);
        // Any failed read counts as the end of the input. The null packet switches the decoder to
        // draining: it hands out the frames it delayed and then reports AVERROR_EOF, which ends
        // the loop above.
        if (rc < 0) {
            flushed = true;
            avcodec_send_packet(in.dec, nullptr);
            continue;
        }
        // Packets of other streams, such as the video, are dropped. The decoder keeps its own
        // reference to what it needs, so the packet is released in both cases.
        if (packet->stream_index == in.stream) avcodec_send_packet(in.dec, packet);
        av_packet_unref(packet);
    }
    if (ok) append(nullptr, 0);  // what the resampler still holds
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    return ok;
}

// The format context is borrowed and owns stream_, so neither is freed here. The context has to
// stay alive for as long as WriteUntil and Finish are called.
AudioOut::~AudioOut() {
    avcodec_free_context(&enc_);
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

// Chooses and opens the encoder, adds its stream, then sets up the conversion from the planar
// float sound to what the encoder takes. The stream is added only after the encoder has opened, so
// a missing or refused encoder leaves `oc` without a stray stream.
bool AudioOut::Open(AVFormatContext *oc, std::shared_ptr<const Audio> audio, const std::string &codecName,
                    std::string &why) {
    oc_ = oc;
    audio_ = std::move(audio);
    const std::string muxer = oc->oformat->name;
    const AVCodec *codec = nullptr;
    if (!codecName.empty()) {
        codec = avcodec_find_encoder_by_name(codecName.c_str());
        // The name of a video encoder is refused in the same way as an unknown one.
        if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) {
            why = "this build has no audio encoder \"" + codecName + "\"";
            return false;
        }
    } else if (muxer == "webm") {
        // WebM holds Opus or Vorbis sound but not AAC, so it cannot share the default below.
        codec = avcodec_find_encoder_by_name("libopus");
        if (!codec) codec = avcodec_find_encoder_by_name("libvorbis");
    } else {
        codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    }
    if (!codec) {
        why = "this build has no audio encoder for ." + muxer;
        return false;
    }
    enc_ = avcodec_alloc_context3(codec);
    enc_->sample_rate = audio_->rate;
    // The encoder's first sample format, and a rate it takes.
    enc_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // The list ends with 0. The sound's own rate wins if it is listed, otherwise the first entry
    // is used: with a list that starts at 48000 and lacks 44100, sound at 44100 is encoded at
    // 48000 and swr_ converts the rate.
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        for (const int *r = codec->supported_samplerates; *r; ++r)
            if (*r == audio_->rate) best = *r;
        enc_->sample_rate = best;
    }
    av_channel_layout_default(&enc_->ch_layout, audio_->channels);
    // One tick is one sample at the encoder's rate, so timestamps are plain sample counts.
    enc_->time_base = AVRational{1, enc_->sample_rate};
    // 192000 bits a second for these lossy codecs; an encoder of another kind keeps its own
    // default.
    if (codec->id == AV_CODEC_ID_AAC || codec->id == AV_CODEC_ID_OPUS || codec->id == AV_CODEC_ID_VORBIS)
        enc_->bit_rate = 192000;
    // Such containers store the codec headers once, in the file header, instead of in the packets.
    // The flag has to be set before avcodec_open2 to have an effect.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(enc_, codec, nullptr);
    if (rc < 0) {
        why = std::string("cannot open the ") + codec->name + " audio encoder (" + AvError(rc) + ")";
        return false;
    }
    stream_ = avformat_new_stream(oc, nullptr);
    // Copied after opening, because avcodec_open2 fills in the extradata and frame size that the
    // muxer needs.
    avcodec_parameters_from_context(stream_->codecpar, enc_);
    // Only a request: the muxer may pick another time base when it writes the header, which is why
    // Send rescales every packet.
    stream_->time_base = enc_->time_base;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, audio_->channels);
    rc = swr_alloc_set_opts2(&swr_, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate, &layout,
                             AV_SAMPLE_FMT_FLTP, audio_->rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc >= 0) rc = swr_init(swr_);
    if (rc < 0) {
        why = "cannot convert the sound for the encoder (" + AvError(rc) + ")";
        return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    return true;
}

// Meant to be called with growing times; sent_ remembers how far the sound has got, and an earlier
// time writes nothing. At 48000 samples a second and 1024 to a frame, 0.5 seconds gives a limit of
// 24000: 23 frames (23552 samples) go out and the other 448 wait for a later call.
bool AudioOut::WriteUntil(double seconds, std::string &why) {
    const int64_t limit = std::min(audio_->Samples(), int64_t(seconds * audio_->rate + 0.5));
    // An encoder with a fixed frame size has to be fed that many samples at a time, and only its
    // last frame may be shorter. The others get 1024.
    const int chunk = enc_->frame_size > 0 && !(enc_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                          ? enc_->frame_size
                          : 1024;
    // Whole encoder frames only, except for the last one.
    while (sent_ < limit && (limit - sent_ >= chunk || limit == audio_->Samples())) {
        const int n = int(std::min<int64_t>(chunk, audio_->Samples() - sent_));
        // Mono sound points both entries at plane 0, so the second index never runs past the
        // planes.
        const uint8_t *src[2] = {reinterpret_cast<const uint8_t *>(audio_->planes[0].data() + sent_),
                                 reinterpret_cast<const uint8_t *>(
                                     audio_->planes[size_t(std::min(1, audio_->channels - 1))].data() + sent_)};
        // The encoder may still hold a reference to the previous buffer, so each pass takes a new
        // one instead of writing over it. Unreferencing also resets the fields, which is why they
        // are all set again.
        av_frame_unref(frame_);
        frame_->format = enc_->sample_fmt;
        frame_->sample_rate = enc_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout);
        // First the upper bound, to size the buffer; it is cut to the converted count after
        // swr_convert.
        frame_->nb_samples = int(swr_get_out_samples(swr_, n));
        if (av_frame_get_buffer(frame_, 0) < 0) {
            why = "out of memory";
            return false;
        }
        const int got = swr_convert(swr_, frame_->data, frame_->nb_samples, src, n);
        if (got < 0) {
            why = "cannot convert the sound";
            return false;
        }
        frame_->nb_samples = got;
        // Computed before sent_ advances, so it marks the first sample of this chunk. Position
        // 44100 at a rate of 44100 becomes tick 48000 for an encoder running at 48000.
        frame_->pts = av_rescale_q(sent_, AVRational{1, audio_->rate}, enc_->time_base);
        // Advances even when nothing came out, because the resampler has already taken in these
        // samples.
        sent_ += n;
        if (got > 0 && !Send(frame_, why)) return false;
    }
    return true;
}

// The extra second pushes the limit past the last sample, so it is clamped to the full length and
// the short final frame is let through. The null frame then flushes the encoder, which accepts no
// more sound afterwards.
bool AudioOut::Finish(std::string &why) {
    if (!WriteUntil(double(audio_->Samples()) / audio_->rate + 1.0, why)) return false;
    return Send(nullptr, why);
}

// Sends one frame, or null to start draining, and writes every packet that is ready. EAGAIN (more
// input wanted) and EOF (fully drained) both end the loop as success.
bool AudioOut::Send(AVFrame *frame, std::string &why) {
    int rc = avcodec_send_frame(enc_, frame);
    if (rc < 0) {
        why = "audio encoding failed (" + AvError(rc) + ")";
        return false;
    }
    for (;;) {
        rc = avcodec_receive_packet(enc_, packet_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            why = "audio encoding failed (" + AvError(rc) + ")";
            return false;
        }
        av_packet_rescale_ts(packet_, enc_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // Takes over the packet's reference and leaves packet_ blank for the next pass, so no
        // unref is needed here. It also holds packets back as needed to interleave them with the
        // video's.
        rc = av_interleaved_write_frame(oc_, packet_);
        if (rc < 0) {
            why = "write failed (" + AvError(rc) + ")";
            return false;
        }
    }
}

}  // namespace host

namespace host {

AudioCollector::~AudioCollector() {
    avcodec_free_context(&dec_);
    swr_free(&swr_);
    av_frame_free(&frame_);
}

// Works on a demuxer that someone else owns and reads, so it only sets up the decoder and a
// converter to planar float with at most two channels. Every failure puts stream_ back to -1,
// which turns Add and Finish into no-ops.
bool AudioCollector::Open(AVFormatContext *fmt) {
    const AVCodec *codec = nullptr;
    stream_ = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return stream_ = -1, false;
    dec_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec_, fmt->streams[stream_]->codecpar);
    if (avcodec_open2(dec_, codec, nullptr) < 0 || dec_->sample_rate <= 0) return stream_ = -1, false;
    const int channels = std::min(2, std::max(1, dec_->ch_layout.nb_channels));
    AVChannelLayout outLayout{}, inLayout{};
    Layout(outLayout, channels);
    if (dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) Layout(inLayout, dec_->ch_layout.nb_channels);
    else av_channel_layout_copy(&inLayout, &dec_->ch_layout);
    // Both rates are the input's own, so only the sample format and layout change here;
    // ResampleAudio does rate changes.
    int rc = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLTP, dec_->sample_rate, &inLayout,
                                 dec_->sample_fmt, dec_->sample_rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(swr_);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0) return stream_ = -1, false;
    frame_ = av_frame_alloc();
    sound_.rate = dec_->sample_rate;
    sound_.channels = channels;
    sound_.planes.assign(size_t(channels), {});
    return true;
}

// Takes frames until the decoder has none to give and appends them to sound_. Any non-zero result
// ends the loop, whether it means more input is wanted, the end, or an error.
void AudioCollector::Drain() {
    std::vector<float> buffer[2];
    while (avcodec_receive_frame(dec_, frame_) == 0) {
        const int room = swr_get_out_samples(swr_, frame_->nb_samples);
        for (auto &b : buffer) b.resize(size_t(std::max(room, 0)));
        uint8_t *dst[2] = {reinterpret_cast<uint8_t *>(buffer[0].data()),
                           reinterpret_cast<uint8_t *>(buffer[1].data())};
        const int got = swr_convert(swr_, dst, room, const_cast<const uint8_t **>(frame_->extended_data),
                                    frame_->nb_samples);
        for (int c = 0; c < sound_.channels && got > 0; ++c)
            sound_.planes[size_t(c)].insert(sound_.planes[size_t(c)].end(), buffer[c].begin(), buffer[c].begin() + got);
        av_frame_unref(frame_);
    }
}

// The packet's stream index is not checked, so the caller passes only packets that match Stream().
// The packet remains the caller's to release.
void AudioCollector::Add(const AVPacket *packet) {
    if (stream_ < 0) return;
    avcodec_send_packet(dec_, packet);
    Drain();
}

// The null packet makes the decoder release the frames it was holding back. It takes no more
// packets after that, so this comes after the last Add.
void AudioCollector::Finish() {
    if (stream_ < 0) return;
    avcodec_send_packet(dec_, nullptr);
    Drain();
}

// Converts the whole sound in one call and then collects the tail. Both channel counts must be 1
// or 2, as the pointer arrays hold two planes. Empty input gives empty planes with the requested
// rate and channel count, and no resampler is set up.
bool ResampleAudio(const Audio &in, int rate, int channels, Audio &out, std::string &error) {
    out = Audio{};
    out.rate = rate;
    out.channels = channels;
    out.planes.assign(size_t(channels), {});
    if (in.Samples() == 0) return true;
    SwrContext *swr = nullptr;
    AVChannelLayout outLayout{}, inLayout{};
    Layout(outLayout, channels);
    Layout(inLayout, in.channels);
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP, rate, &inLayout, AV_SAMPLE_FMT_FLTP, in.rate, 0,
                                 nullptr);
    if (rc >= 0) rc = swr_init(swr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0) {
        swr_free(&swr);
        error = "cannot resample the sound (" + AvError(rc) + ")";
        return false;
    }
    const int n = int(in.Samples());
    const int room = swr_get_out_samples(swr, n) + 64;
    for (auto &p : out.planes) p.resize(size_t(room));
    // With one channel, the index `channels - 1` is 0 and both pointers name the same plane; the
    // resampler then uses only the first.
    uint8_t *dst[2] = {reinterpret_cast<uint8_t *>(out.planes[0].data()),
                       reinterpret_cast<uint8_t *>(out.planes[size_t(channels - 1)].data())};
    const uint8_t *src[2] = {reinterpret_cast<const uint8_t *>(in.planes[0].data()),
                             reinterpret_cast<const uint8_t *>(in.planes[size_t(in.channels - 1)].data())};
    int got = swr_convert(swr, dst, room, src, n);
    if (got >= 0) {
        // What the resampler still holds.
        uint8_t *rest[2] = {dst[0] + size_t(got) * sizeof(float), dst[1] + size_t(got) * sizeof(float)};
        // A rate change leaves some samples inside the filter. Without this second call, with null
        // input and writing just after the first `got` samples, the end of the sound would be cut
        // off.
        const int more = swr_convert(swr, rest, room - got, nullptr, 0);
        if (more > 0) got += more;
    }
    swr_free(&swr);
    if (got < 0) {
        error = "cannot resample the sound";
        return false;
    }
    // Trims the spare room, so that Samples() counts only real sound.
    for (auto &p : out.planes) p.resize(size_t(got));
    return true;
}

}  // namespace host
