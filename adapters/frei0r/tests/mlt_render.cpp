// Renders a melt command line's timeline to raw RGBA frames through MLT's
// framework, pulling every frame in this one thread:
//
//   erasefx_mlt_render [-yuv422] PROFILE|- OUT [melt producer arguments...]
//
// Frames are RGBA, or with -yuv422 MLT's own packed 4:2:2 (Y U Y V), as a
// luma mix makes it, unconverted. A profile of "-" is the timeline's own, as
// melt takes a project's <profile> when given none.
//
// melt's own avformat consumer starts its encoding thread before it marks
// itself running; a thread that reaches its loop first writes no frame at all
// and the command still exits 0 (or waits forever), which happens under load.
#include <framework/mlt.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    mlt_image_format want = mlt_image_rgba;
    int bytesPerPixel = 4;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-yuv422") == 0) {
        want = mlt_image_yuv422;
        bytesPerPixel = 2;
        first = 2;
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: %s [-yuv422] PROFILE|- OUT producer-arguments...\n", argv[0]);
        return 2;
    }
    const char *profileName = argv[first], *outName = argv[first + 1];
    if (!mlt_factory_init(nullptr)) {
        std::fprintf(stderr, "cannot start MLT\n");
        return 1;
    }
    int status = 1;
    // Not explicit: a project's producer may replace it with the project's own.
    mlt_profile profile = mlt_profile_init(std::strcmp(profileName, "-") == 0 ? nullptr : profileName);
    // The melt producer reads the same arguments as the melt command and
    // builds the same tractor of clips, mixes and mixers; a file goes through
    // MLT's loader (a .kdenlive or .mlt project to the xml producer).
    mlt_producer producer = profile ? mlt_factory_producer(profile, "melt", &argv[first + 2]) : nullptr;
    mlt_consumer consumer = producer ? mlt_consumer_new(profile) : nullptr;
    std::FILE *out = consumer ? std::fopen(outName, "wb") : nullptr;
    if (!out) {
        std::fprintf(stderr, "cannot set up the render (profile %s, output %s)\n", profileName, outName);
    } else {
        mlt_properties props = MLT_CONSUMER_PROPERTIES(consumer);
        // 0: each frame fetched and drawn by the caller, in order, none dropped.
        mlt_properties_set_int(props, "real_time", 0);
        mlt_properties_set(props, "mlt_image_format", mlt_image_format_name(want));
        mlt_consumer_connect(consumer, MLT_PRODUCER_SERVICE(producer));
        mlt_consumer_start(consumer);
        status = 0;
        int written = 0;
        for (;;) {
            mlt_frame frame = mlt_consumer_rt_frame(consumer);
            if (!frame) {
                std::fprintf(stderr, "no frame\n");
                status = 1;
                break;
            }
            // The timeline pauses on its last frame: stop there, as melt's
            // encoder does (terminate_on_pause).
            if (mlt_properties_get_double(MLT_FRAME_PROPERTIES(frame), "_speed") == 0.0) {
                mlt_frame_close(frame);
                break;
            }
            mlt_image_format format = want;
            int w = profile->width, h = profile->height;
            uint8_t *image = nullptr;
            const size_t bytes = size_t(profile->width) * size_t(profile->height) * size_t(bytesPerPixel);
            if (mlt_frame_get_image(frame, &image, &format, &w, &h, 0) || !image || format != want ||
                w != profile->width || h != profile->height) {
                std::fprintf(stderr, "frame %d: no %dx%d %s image\n", int(mlt_frame_get_position(frame)),
                             profile->width, profile->height, mlt_image_format_name(want));
                status = 1;
            } else if (std::fwrite(image, 1, bytes, out) != bytes) {
                std::fprintf(stderr, "cannot write %s\n", outName);
                status = 1;
            } else {
                ++written;
            }
            mlt_frame_close(frame);
            if (status) break;
        }
        // A clip or project MLT could not load leaves an empty timeline.
        if (!status && written == 0) {
            std::fprintf(stderr, "the timeline has no frame\n");
            status = 1;
        }
        mlt_consumer_stop(consumer);
        if (std::fclose(out) != 0) status = 1;
    }
    if (consumer) mlt_consumer_close(consumer);
    if (producer) mlt_producer_close(producer);
    if (profile) mlt_profile_close(profile);
    mlt_factory_close();
    return status;
}
