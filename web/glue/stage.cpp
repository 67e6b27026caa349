/*
 * Keeps both source pictures in 4:2:0 and 4:4:4 at once, so a transition of either layout finds
 * its input ready. Resize must come first, since it allocates the buffers that SetPicture fills
 * and Render reads. Render leaves its result in out_, which Rgba then converts into a buffer the
 * stage owns. CheckFrame runs that chain and hashes both forms of the frame, while FramesPerSecond
 * calls the transition directly and skips motion planning and conversion.
 */
#include "web/glue/stage.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/builtin.h"
#include "host/core/colour.h"
#include "host/core/ease.h"
#include "transitions/tiles/wind.h"

namespace web {

namespace {

constexpr int kLayouts = 2;

// LayoutIndex and LayoutAt must stay inverses: slot 1 holds 4:4:4, and SetPicture relies on the
// same numbering when it passes l == 1 to the conversion.
int LayoutIndex(host::Layout l) { return l == host::Layout::k444 ? 1 : 0; }
host::Layout LayoutAt(int i) { return i == 1 ? host::Layout::k444 : host::Layout::k420; }

void DrawBuiltin(host::Picture &pic, int which) {
    if (which == 0) host::DrawBuiltinA(pic, host::IsHd(pic.height));
    else host::DrawBuiltinB(pic, host::IsHd(pic.height));
}

// Both pictures must have the same shape. Rows go one at a time because the pitches may differ,
// and padding after the visible samples is left alone.
void CopyPicture(const host::Picture &src, host::Picture &dst) {
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < src.PlaneHeight(p); ++r)
            std::memcpy(dst.plane[p] + ptrdiff_t(r) * dst.pitch[p], src.plane[p] + ptrdiff_t(r) * src.pitch[p],
                        size_t(src.PlaneWidth(p)));
}

void MirrorPicture(const host::Picture &src, host::Picture &dst, host::Mirror m) {
    for (int p = 0; p < 3; ++p)
        host::MirrorPlane(src.plane[p], src.pitch[p], dst.plane[p], dst.pitch[p], src.PlaneWidth(p),
                          src.PlaneHeight(p), m);
}


}  // namespace

void Stage::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    for (int which = 0; which < 2; ++which)
        for (int l = 0; l < kLayouts; ++l) {
            in_[which][l].Allocate(width, height, LayoutAt(l));
            DrawBuiltin(in_[which][l], which);
        }
    // Rgba writes rows of width * 4 bytes with no padding, so this size must follow the frame
    // size. out_ keeps its old shape until the next Render, so call that before Rgba.
    rgba_.assign(size_t(width) * size_t(height) * 4, 0);
}

void Stage::SetPicture(int which, const uint8_t *rgba, int pitch) {
    for (int l = 0; l < kLayouts; ++l) {
        host::Picture &p = in_[which][l];
        // Both layouts are converted from the same RGBA, so rows of different layouts show the
        // same picture.
        host::RgbToYuv(rgba, pitch, 4, p.plane[0], p.pitch[0], p.plane[1], p.pitch[1], p.plane[2], p.pitch[2],
                       width_, height_, l == 1, host::MatrixForHeight(height_));
    }
}

void Stage::ResetPicture(int which) {
    for (int l = 0; l < kLayouts; ++l) DrawBuiltin(in_[which][l], which);
}

const host::Picture &Stage::Input(int which, host::Layout layout) const { return in_[which][LayoutIndex(layout)]; }
host::Picture &Stage::InputFor(int which, host::Layout layout) { return in_[which][LayoutIndex(layout)]; }

void Stage::Render(const TransInfo &row, double t, double duration, const host::Motion &motion,
                   const uint32_t *windValues) {
    const host::Layout layout = host::LayoutForFlag(row.flag);
    // Consecutive rows can need different layouts, so out_ is reallocated when its shape differs
    // from the input's.
    if (!out_.SameShape(InputFor(0, layout))) out_.Allocate(width_, height_, layout);
    const host::Step step = host::PlanStep(motion, t);
    // The exact ends return before any mirroring or transition code, so the output there is a
    // sample-for-sample copy of A or B.
    if (step.ends == host::Step::Ends::CopyA) return CopyPicture(InputFor(0, layout), out_);
    if (step.ends == host::Step::Ends::CopyB) return CopyPicture(InputFor(1, layout), out_);

    const host::Picture *from = &InputFor(step.swap ? 1 : 0, layout);
    const host::Picture *to = &InputFor(step.swap ? 0 : 1, layout);
    host::Picture *out = &out_;
    const bool mirror = motion.mirror != host::Mirror::None;
    if (mirror) {
        // The three buffers persist between frames and are reallocated on a change of size or
        // layout.
        for (host::Picture &m : mirrored_)
            if (!m.SameShape(out_)) m.Allocate(width_, height_, layout);
        MirrorPicture(*from, mirrored_[0], motion.mirror);
        MirrorPicture(*to, mirrored_[1], motion.mirror);
        from = &mirrored_[0];
        to = &mirrored_[1];
        out = &mirrored_[2];
    }
    TransFrame o = host::AsTransFrame(*out), f = host::AsTransFrame(*from), b = host::AsTransFrame(*to);
    TransProgress progress;
    std::memset(&progress, 0, sizeof progress);
    progress.duration = duration;
    progress.position = duration * step.fraction;  // as the CLI asks
    // The injected values go through the same seam as the native tests'.
    if (windValues && std::strcmp(row.name, "wind") == 0) efx::WindWithValues(&o, &f, &b, &progress, windValues);
    else row.proc(&o, &f, &b, &progress);
    // The transition ran on flipped inputs, so flipping its output the same way turns the pictures
    // upright again and leaves the movement mirrored. Without a mirror, out already points at
    // out_.
    if (mirror) MirrorPicture(*out, out_, motion.mirror);
}

const uint8_t *Stage::Rgba() {
    const host::Picture &p = out_;
    host::YuvToRgb(p.plane[0], p.pitch[0], p.plane[1], p.pitch[1], p.plane[2], p.pitch[2], rgba_.data(),
                   ptrdiff_t(width_) * 4, 4, width_, height_, p.layout == host::Layout::k444,
                   host::MatrixForHeight(height_));
    return rgba_.data();
}

namespace {

// Takes the running hash as h, so feeding a plane row by row gives the same result as hashing its
// visible bytes in one run.
uint64_t Fnv1a(uint64_t h, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

std::string Hex(uint64_t v) {
    // Sixteen digits and the terminating null; zero padding keeps every word the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::string PlaneChecksums(const host::Picture &p) {
    std::string text;
    for (int plane = 0; plane < 3; ++plane) {
        uint64_t h = kFnvBasis;
        for (int r = 0; r < p.PlaneHeight(plane); ++r)
            h = Fnv1a(h, p.plane[plane] + ptrdiff_t(r) * p.pitch[plane], size_t(p.PlaneWidth(plane)));
        if (plane) text += ' ';
        text += Hex(h);
    }
    return text;
}

void WindCheckValues(uint64_t seed, uint32_t *values, int count) {
    // SplitMix64 of seed + streak: any streak's value without the ones before it.
    for (int m = 0; m < count; ++m) {
        // Unsigned arithmetic wraps, so any seed is valid. Using m + 1 keeps seed 0 from giving
        // streak 0 an all-zero state, which the mixing steps would leave at zero.
        uint64_t z = seed + 0x9E3779B97F4A7C15ull * uint64_t(m + 1);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        values[m] = uint32_t((z ^ (z >> 31)) >> 32);
    }
    // The two extremes replace mixed values so that each check covers them. A count of 1 gives
    // just 0, and a count of 2 gives 0 and 0xFFFFFFFF with nothing from the seed.
    if (count > 0) values[0] = 0;  // the smallest push
    if (count > 1) values[count - 1] = 0xFFFFFFFFu;  // the largest
}

// The stage must still hold the built-in pictures: they are redrawn here on a size change, so
// pictures set earlier at the same size would enter the sums. Success returns four words, three
// planes and then RGBA, so an empty string can stand for failure.
std::string CheckFrame(Stage &stage, int row, int width, int height, double t, const std::string &ease, bool reverse,
                       const std::string &mirror, uint64_t seed, std::string &error) {
    const TransInfo *info = GetTransInfo(row);
    if (!info) {
        error = "no row " + std::to_string(row);
        return {};
    }
    host::Motion motion;
    motion.reverse = reverse;
    if (!host::ParseEasing(ease, motion.ease, error) || !host::ParseMirror(mirror, motion.mirror, error)) return {};
    if (stage.Width() != width || stage.Height() != height) stage.Resize(width, height);
    // One value per two rows, rounded up: height 5 gives 3.
    std::vector<uint32_t> values(size_t(height + 1) / 2);
    WindCheckValues(seed, values.data(), int(values.size()));
    stage.Render(*info, t, 1.0, motion, values.data());
    const uint8_t *rgba = stage.Rgba();
    const uint64_t rgbaSum = Fnv1a(kFnvBasis, rgba, size_t(width) * size_t(height) * 4);
    return PlaneChecksums(stage.Out()) + ' ' + Hex(rgbaSum);
}

double FramesPerSecond(Stage &stage, const TransInfo &row, double seconds) {
    static constexpr double kFractions[] = {0.1, 0.25, 0.5, 0.75, 0.9};
    const host::Layout layout = host::LayoutForFlag(row.flag);
    // A separate output picture leaves the stage's last frame untouched.
    host::Picture out(stage.Width(), stage.Height(), layout);
    const TransFrame a = host::AsTransFrame(stage.Input(0, layout)), b = host::AsTransFrame(stage.Input(1, layout));
    TransFrame o = host::AsTransFrame(out);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int64_t frames = 0;
    double elapsed = 0.0;
    // The clock is read after each full pass of five positions, so every position counts equally
    // and the run may overshoot `seconds`. At least one pass runs even for 0. For example, 40
    // passes in 2.0 s are 200 frames, or 100 per second.
    do {
        for (double f : kFractions) {
            TransProgress p;
            std::memset(&p, 0, sizeof p);
            p.duration = 1.0;
            p.position = f;
            row.proc(&o, &a, &b, &p);
        }
        frames += int64_t(std::size(kFractions));
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return double(frames) / elapsed;
}

}  // namespace web
