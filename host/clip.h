// A clip read by time: the frame showing at t seconds, for t that never goes
// back. Frames come from the reader's timestamps, or are 1/rate apart when it
// has none.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "host/source.h"

namespace host {

class Clip {
public:
    // `fallbackNum/Den`: the rate assumed for an input that states none.
    Clip(std::unique_ptr<FrameReader> reader, std::string name, Target target, int fallbackNum, int fallbackDen);

    // Finds the clip's length: from the input's own record, else by reading
    // it whole into memory (pipes, streams without a duration).
    bool Open(std::string &error);
    double Length() const { return length_; }
    const std::string &Name() const { return name_; }
    // The sound read with the video, for a clip read whole (a pipe); null otherwise.
    const Audio *Sound() const { return reader_->Sound(); }

    // The frame showing at t: the last one starting at or before t (the
    // first before it starts, the last after it ends).
    bool At(double t, std::shared_ptr<const Picture> &frame, std::string &error);

private:
    struct Timed {
        double time;
        std::shared_ptr<const Picture> picture;
    };
    // Reads one frame onto the end of `ahead_`; false at the end or on failure.
    bool ReadOne(std::string &error);

    std::unique_ptr<FrameReader> reader_;
    std::string name_;
    Target target_;
    int num_, den_;
    double length_ = 0.0;
    int read_ = 0;
    bool ended_ = false;
    std::shared_ptr<const Picture> current_;
    std::deque<Timed> ahead_;
};

}  // namespace host
