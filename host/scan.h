// How a picture is scanned and shaped, as a Y4M header tags it: interlacing
// (I) and the sample aspect ratio (A). Carried from the first input to the
// output where the output can hold it.
#pragma once

#include <functional>
#include <string>

namespace host {

struct ScanTags {
    // 'p' progressive, 't' top field first, 'b' bottom field first, 'm' mixed
    // (each frame says), '?' unknown.
    char interlace = 'p';
    // Sample aspect ratio; 0:0 is unknown.
    int aspectNum = 1, aspectDen = 1;
    bool Progressive() const { return interlace == 'p' || interlace == '?'; }
    bool SquareOrUnknown() const { return aspectNum == aspectDen || aspectNum == 0 || aspectDen == 0; }
};

// A mixed-interlace input's per-frame tag (the "I..." of frame k's FRAME line).
using FrameTagFn = std::function<std::string(int k)>;

}  // namespace host
