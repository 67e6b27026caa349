// Fitting a picture of one shape into a frame of another: geometry only (the
// scaling itself is the front-end's: swscale, a canvas, the caller's array).
#pragma once

#include <string>

namespace host {

enum class Fit {
    Pad,      // keep the aspect, letterbox or pillarbox on black
    Crop,     // keep the aspect, fill the frame, cut the overhang evenly
    Stretch,  // fill the frame, aspect not kept
};

bool ParseFit(const std::string &text, Fit &out, std::string &error);
const char *FitName(Fit f);

// Which part of the source lands where in the destination.
struct Placement {
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};

// srcSampleAspect: the width of a source sample over its height (1 for
// square pixels; 0 or not finite counts as 1). Offsets and sizes are even so
// that 4:2:0 chroma lines up, except a size that spans the whole frame.
Placement PlaceFit(int srcW, int srcH, double srcSampleAspect, int dstW, int dstH, Fit fit);

}  // namespace host
