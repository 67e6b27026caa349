/*
 * Works out which rectangle of a source picture goes to which rectangle of a frame. PlaceFit
 * compares the two display shapes and shortens a single side, of the destination for pad or of the
 * source for crop; EvenWithin sizes that side and EvenOffset centres it.
 */
#include "host/core/fit.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Rounded to even, at least 2, at most whole.
int EvenWithin(double v, int whole) {
    // Halving before rounding gives the nearest even number: 607.5 becomes 304 * 2 = 608.
    int n = int(std::lround(v / 2.0)) * 2;
    n = std::max(n, 2);
    return n >= whole ? whole : n;
}

// Clearing the lowest bit rounds an odd margin down: (720 - 406) / 2 = 157 becomes 156.
int EvenOffset(int whole, int part) { return ((whole - part) / 2) & ~1; }

}  // namespace

bool ParseFit(const std::string &text, Fit &out, std::string &error) {
    if (text == "pad") out = Fit::Pad;
    else if (text == "crop") out = Fit::Crop;
    else if (text == "stretch") out = Fit::Stretch;
    else {
        error = "unknown fit \"" + text + "\": use pad, crop or stretch";
        return false;
    }
    return true;
}

const char *FitName(Fit f) {
    switch (f) {
        case Fit::Pad: return "pad";
        case Fit::Crop: return "crop";
        case Fit::Stretch: return "stretch";
    }
    return "pad";
}

Placement PlaceFit(int srcW, int srcH, double sar, int dstW, int dstH, Fit fit) {
    // Whole source onto whole frame: the answer for stretch and also for sizes of zero or less.
    Placement p{0, 0, srcW, srcH, 0, 0, dstW, dstH};
    if (fit == Fit::Stretch || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return p;
    if (!(sar > 0.0) || !std::isfinite(sar)) sar = 1.0;
    const double srcAspect = double(srcW) * sar / double(srcH);
    const double dstAspect = double(dstW) / double(dstH);
    if (fit == Fit::Pad) {
        if (srcAspect > dstAspect) {
            // A 1920x1080 source in a 1080x1080 frame gets height 608 at offset 236.
            p.dstH = EvenWithin(double(dstW) / srcAspect, dstH);
            p.dstY = EvenOffset(dstH, p.dstH);
        } else {
            p.dstW = EvenWithin(double(dstH) * srcAspect, dstW);
            p.dstX = EvenOffset(dstW, p.dstW);
        }
    } else if (srcAspect > dstAspect) {
        // Dividing by sar turns a display width back into source samples.
        p.srcW = EvenWithin(double(srcH) * dstAspect / sar, srcW);
        p.srcX = EvenOffset(srcW, p.srcW);
    } else {
        p.srcH = EvenWithin(double(srcW) * sar / dstAspect, srcH);
        p.srcY = EvenOffset(srcH, p.srcH);
    }
    return p;
}

}  // namespace host
