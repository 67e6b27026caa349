// Whether a frame's planes hold its picture at all.
#pragma once

#include "frame/planes.h"

namespace efx {

// True when every sample inside width x height (and every 4:2:0 chroma sample
// covering one) lies inside rows x pitch of its plane: luma rows of at least
// `width` bytes and chroma rows of at least (width + 1)/2 bytes. A pitch
// below that (zero and negative pitches included) breaks the host contract;
// the per-sample transitions then draw nothing, as for an empty frame.
inline bool PitchesHoldRows420(const Geometry &g) {
    return g.width > 0 && g.height > 0 && g.yPitch >= g.width && g.uPitch >= ChromaCols(g.width);
}

// The same for a full-resolution frame, whose three planes all use yPitch.
inline bool PitchHoldsRows444(const Geometry &g) { return g.width > 0 && g.height > 0 && g.yPitch >= g.width; }

}  // namespace efx
