// The joined timeline in frames, the sound laid on it, and the worker pool.
#include <atomic>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "host/media/audio.h"
#include "host/pool.h"
#include "host/timeline.h"

namespace {

using host::Moment;
using host::Timeline;

// Follows a joined film from plan to sound. PlanTimeline turns clip lengths and times in seconds
// into whole frames, MomentAt says which clip frames make up an output frame, and MixTimeline lays
// the sound on the same plan. Clips overlap during a transition, so the total is the sum of the
// clips less one span per transition. The thread helpers are tested last, on their own.
TEST(Timeline, CutsOffsetsAndTheirErrors) {
    struct Case {
        std::vector<int> frames;
        std::vector<double> offsets;
        double duration;
        bool ok;
        std::vector<int> start, cut;
        int span, total;
        const char *message;
    };
    // At 25 fps a 1 s transition spans 25 frames; by default it starts at 50 - 25 = 25 and the
    // total is 50 + 50 - 25 = 75. Offsets count from the start of the output, not of the clip: 0.4
    // s and 1.6 s become cuts 10 and 40.
    const Case cases[] = {
        // xfade's default: the transition ends where A ends.
        {{50, 50}, {}, 1.0, true, {0, 25}, {25}, 25, 75, ""},
        {{50, 50}, {0.4}, 1.0, true, {0, 10}, {10}, 25, 60, ""},
        {{50, 50}, {0.0}, 2.0, true, {0, 0}, {0}, 50, 50, ""},
        {{50, 50, 40}, {0.4, 1.6}, 0.6, true, {0, 10, 40}, {10, 40}, 15, 80, ""},
        {{50, 50, 40}, {}, 0.6, true, {0, 35, 70}, {35, 70}, 15, 110, ""},
        {{50, 25}, {}, 1.5, false, {}, {}, 0, 0, "is longer than clip 2"},
        {{50, 50}, {1.5}, 1.0, false, {}, {}, 0, 0, "runs past the end of clip 1"},
        {{50, 50, 50}, {1.0, 1.2}, 0.5, false, {}, {}, 0, 0, "before the previous one has finished"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " clips, duration " << c.duration);
        Timeline t;
        std::string error;
        ASSERT_EQ(host::PlanTimeline(c.frames, c.offsets, c.duration, 25, 1, t, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // A refused plan is checked by its message alone.
            continue;
        }
        EXPECT_EQ(t.start, c.start);
        EXPECT_EQ(t.cut, c.cut);
        EXPECT_EQ(t.span, c.span);
        EXPECT_EQ(t.total, c.total);
        // Every output frame is one clip's own or one step of one transition.
        for (int i = 0; i < t.total; ++i) {
            const Moment m = host::MomentAt(t, i);
            ASSERT_GE(m.frame, 0);
            ASSERT_LT(m.frame, c.frames[size_t(m.clip)]) << i;
            if (m.transition) {
                // Inside a transition m.clip is the outgoing clip. The next clip starts at the
                // cut, so its frame equals the step: output frame 30 of the first case is step 5
                // and frame 5 of the second clip.
                EXPECT_EQ(i, t.cut[size_t(m.clip)] + m.step);
                EXPECT_EQ(m.nextFrame, m.step);
            } else {
                EXPECT_EQ(i, t.start[size_t(m.clip)] + m.frame);
            }
        }
    }
    EXPECT_EQ(host::FramesIn(2.0, 25, 1), 50);
    // 2 s at 30000/1001 fps is 59.94 frames, which counts as 60.
    EXPECT_EQ(host::FramesIn(2.0, 30000, 1001), 60);
    EXPECT_EQ(host::FramesIn(1.98, 25, 1), 50);  // a last frame that starts inside counts
}

TEST(Timeline, SoundIsEachClipsOwnOutsideTheFade) {
    Timeline t;
    std::string error;
    ASSERT_TRUE(host::PlanTimeline({10, 10}, {}, 0.4, 10, 1, t, error));  // 10 fps: cut at 6, span 4, 16 frames
    const int rate = 100;                                                 // ten samples a frame
    host::Audio a, b;
    for (host::Audio *s : {&a, &b}) s->rate = rate, s->channels = 1, s->planes.assign(1, std::vector<float>(100));
    // A is constant and B a ramp, so reading B one sample off changes the result by 0.001.
    for (int n = 0; n < 100; ++n) a.planes[0][size_t(n)] = 0.5f, b.planes[0][size_t(n)] = -0.25f + n * 0.001f;
    for (host::AudioFade fade : {host::AudioFade::EqualPower, host::AudioFade::Linear}) {
        const host::Audio mix = host::MixTimeline({&a, &b}, t, 10, 1, fade, rate, 2);
        ASSERT_EQ(mix.channels, 2);
        ASSERT_EQ(mix.Samples(), 160);
        // The cut at frame 6 is sample 60 and the fade lasts 40 samples. Before it only A sounds;
        // from sample 100 only B, read from n - 60.
        for (int n = 0; n < 160; ++n) {
            double want;
            if (n < 60) want = a.planes[0][size_t(n)];
            else if (n >= 100) want = b.planes[0][size_t(n - 60)];
            else {
                double ga, gb;
                // The fade position runs from 0 at sample 60 to 39 / 40 = 0.975 at sample 99.
                host::FadeGains(fade, (n - 60) / 40.0, ga, gb);
                // The casts set where rounding to float happens: A's share is rounded first, then
                // B's is added in double and the sum rounded. The comparison is exact, so a change
                // in the mixer's order of arithmetic can break it.
                want = float(double(float(double(a.planes[0][size_t(n)]) * ga)) + double(b.planes[0][size_t(n - 60)]) * gb);
            }
            EXPECT_EQ(mix.planes[0][size_t(n)], float(want)) << n;
            EXPECT_EQ(mix.planes[1][size_t(n)], mix.planes[0][size_t(n)]) << n;  // mono into both channels
        }
    }
    // Equal power keeps the sum of the squared gains at one; linear the gains' sum.
    for (double x : {0.0, 0.25, 0.5, 0.9}) {
        double ga, gb;
        host::FadeGains(host::AudioFade::EqualPower, x, ga, gb);
        EXPECT_NEAR(ga * ga + gb * gb, 1.0, 1e-15);
        host::FadeGains(host::AudioFade::Linear, x, ga, gb);
        EXPECT_EQ(ga + gb, 1.0);
    }
    // A clip without sound is silence.
    const host::Audio quiet = host::MixTimeline({&a, nullptr}, t, 10, 1, host::AudioFade::Linear, rate, 1);
    // After the fade only the missing clip is left, so the samples are exactly zero.
    for (int n = 100; n < 160; ++n) EXPECT_EQ(quiet.planes[0][size_t(n)], 0.0f) << n;
}

TEST(Pool, EveryTaskRunsOnceOnEveryThreadCount) {
    for (int threads : {1, 2, 7}) {
        for (int tasks : {0, 1, 5, 100}) {
            // The counters are atomic because tasks run on several threads. Atomics cannot be
            // moved, so the vector gets its full size at once.
            std::vector<std::atomic<int>> runs(size_t(std::max(tasks, 1)));
            host::ParallelFor(threads, tasks, [&](int i) { ++runs[size_t(i)]; });
            // The counts are read straight after the call, so ParallelFor may return only when its
            // tasks are finished. The cases include no tasks and more threads than tasks.
            for (int i = 0; i < tasks; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << threads << " " << tasks << " " << i;
        }
    }
    // Declared outside the block so that it outlives the pool, whose tasks hold a reference to it.
    std::atomic<int> done{0};
    {
        host::WorkerPool pool(3);
        EXPECT_EQ(pool.Size(), 3);
        for (int i = 0; i < 50; ++i) pool.Submit([&] { ++done; });
    }  // the destructor runs what is queued
    EXPECT_EQ(done.load(), 50);
}

}  // namespace
