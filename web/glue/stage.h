// The page's renderer: the two pictures at the chosen frame size, one frame
// of a catalogue row through the host core's motion (ease, reverse, mirror,
// exact ends), and the result as RGBA for a canvas. Built for the browser and
// natively, so the browser test can compare the two byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "host/core/motion.h"
#include "host/picture.h"

namespace web {

class Stage {
public:
    // New frame size: both pictures redrawn as the built-in ones.
    void Resize(int width, int height);
    // Picture 0 (A, from) or 1 (B, to) from RGBA already placed at the frame size.
    void SetPicture(int which, const uint8_t *rgba, int pitch);
    // The built-in picture again for 0 or 1.
    void ResetPicture(int which);

    // Frame at time fraction t of a transition lasting `duration` seconds;
    // wind takes its random values from `windValues` ((height + 1)/2 of
    // them) when given, from the system otherwise.
    void Render(const TransInfo &row, double t, double duration, const host::Motion &motion,
                const uint32_t *windValues);
    // The last frame as RGBA (pitch width * 4).
    const uint8_t *Rgba();

    const host::Picture &Out() const { return out_; }
    const host::Picture &Input(int which, host::Layout layout) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    host::Picture &InputFor(int which, host::Layout layout);

    int width_ = 0, height_ = 0;
    host::Picture in_[2][2];       // [A, B][4:2:0, 4:4:4]
    host::Picture mirrored_[3];    // from, to, out when mirrored
    host::Picture out_;
    std::vector<uint8_t> rgba_;
};

// FNV-1a over the visible samples of each plane, as three hex words.
std::string PlaneChecksums(const host::Picture &p);

// The values the checks inject into wind: a fixed 64-bit mix of the seed and
// the streak number.
void WindCheckValues(uint64_t seed, uint32_t *values, int count);

// One check: `row` on the built-in pictures at width x height, time fraction
// t of 1 s, with the motion named by `ease`, `reverse` and `mirror`; wind's
// values from WindCheckValues(seed). The checksums of out's planes and of its
// RGBA conversion. Empty with `error` set for a bad row or motion.
std::string CheckFrame(Stage &stage, int row, int width, int height, double t, const std::string &ease, bool reverse,
                       const std::string &mirror, uint64_t seed, std::string &error);

// Frames per second of `row` alone (no colour conversion) on the stage's
// pictures at positions 0.1, 0.25, 0.5, 0.75, 0.9 of 1 s in turn, rendering
// for at least `seconds`; one thread.
double FramesPerSecond(Stage &stage, const TransInfo &row, double seconds);

}  // namespace web
