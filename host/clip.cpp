#include "host/clip.h"

namespace host {

namespace {
// Timestamps within this of a frame time count as that time.
constexpr double kSlack = 1e-6;
}  // namespace

Clip::Clip(std::unique_ptr<FrameReader> reader, std::string name, Target target, int fallbackNum, int fallbackDen)
    : reader_(std::move(reader)), name_(std::move(name)), target_(target), num_(fallbackNum), den_(fallbackDen) {
    int n, d;
    if (reader_->FrameRate(n, d)) num_ = n, den_ = d;
}

bool Clip::ReadOne(std::string &error) {
    if (ended_) return false;
    auto next = std::make_shared<Picture>();
    if (!reader_->Next(target_, *next, error)) {
        ended_ = true;
        return false;
    }
    const double stamped = reader_->FrameTime();
    const double time = stamped >= 0.0 ? stamped : double(read_) * double(den_) / double(num_);
    ++read_;
    ahead_.push_back({time, std::move(next)});
    return true;
}

bool Clip::Open(std::string &error) {
    length_ = reader_->Length();
    if (length_ > 0.0) return true;
    // No stated length: everything in memory, the length from the last frame.
    while (ReadOne(error)) {
    }
    if (!error.empty()) return false;
    if (ahead_.empty()) {
        error = name_ + ": holds no frames";
        return false;
    }
    double step = double(den_) / double(num_);
    if (ahead_.size() > 1) step = ahead_.back().time - ahead_[ahead_.size() - 2].time;
    length_ = ahead_.back().time + step;
    return true;
}

bool Clip::At(double t, std::shared_ptr<const Picture> &frame, std::string &error) {
    for (;;) {
        if (ahead_.empty() && !ReadOne(error)) {
            if (!error.empty()) return false;
            break;
        }
        if (ahead_.empty()) break;
        // The first frame shows from the start even when stamped later.
        if (current_ && ahead_.front().time > t + kSlack) break;
        current_ = std::move(ahead_.front().picture);
        ahead_.pop_front();
    }
    if (!current_) {
        error = name_ + ": holds no frames";
        return false;
    }
    frame = current_;
    return true;
}

}  // namespace host
