// "TrCirque": concentric rings of growing width; in the first half a disc
// grows from the centre with its odd rings showing `to`, in the second half
// it shrinks back with only its even rings still showing `from`.
#include "transitions/mask/tr_cirque.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/extent.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/select_mask.h"
#include "frame/short_copy.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Bytes [j0, j1) of a row in 16-byte blocks, the last block running up to 15
// bytes into the next run, which is written after it; exact near `end` (the
// row's last drawn byte + 1) and for long runs.
inline void CopyRun(const uint8_t *src, uint8_t *dst, int32_t j0, int32_t j1, int32_t end) {
    const int32_t n = j1 - j0;
    if (n <= 0) return;
    if (n > 64 || j0 + ((n + 15) & ~15) > end) {
        CopyBytes(src + j0, dst + j0, size_t(n));
        return;
    }
    for (int32_t k = 0; k < n; k += 16) std::memcpy(dst + j0 + k, src + j0 + k, 16);
}

// Widest blended segment of a row, and the buffers it needs.
constexpr int32_t kMaskCols = 4096;
struct MaskBuffers {
    alignas(16) uint8_t toggles[kMaskCols + 32] = {};  // all zero between rows
    alignas(16) uint8_t mask[kMaskCols + 32];
    alignas(16) uint8_t half[kMaskCols / 2 + 32];
};

// Writes one row, or the two rows mirrored about the centre row (they have
// the same runs), from runs added left to right without gaps; a run from the
// same picture as the one before it is merged with it, so runs alternate.
// Inside the window [wl, wr) (wl even, 32 ... kMaskCols wide, or empty) the
// runs only set toggles, and the window is written with one select pass;
// outside it each run is one copy. Every byte is written once, apart from a
// copy's last block, which the next run or the window overwrites.
class RingRows {
public:
    RingRows(const Planes &out, const Geometry &g, int32_t row, int32_t mirror, const Planes &over,
             const Planes &base, int32_t wl, int32_t wr, MaskBuffers &buf)
        : out_(out), over_(over), base_(base), buf_(buf), width_(g.width), cwidth_(ChromaCols(g.width)),
          rows_(mirror >= 0 ? 2 : 1), chroma_(row % 2 == 0), wl_(wl), wr_(wr) {
        y_[0] = At(row, g.yPitch, 0);
        y_[1] = At(mirror, g.yPitch, 0);
        c_[0] = At(row / 2, g.uPitch, 0);
        c_[1] = At(mirror / 2, g.uPitch, 0);
    }
    RingRows(const RingRows &) = delete;
    RingRows &operator=(const RingRows &) = delete;
    ~RingRows() {
        Flush();
        FinishWindow();
    }

    // Columns [j0, j1) from `src`, clipped to the row.
    void Add(const Planes &src, int64_t j0, int64_t j1) {
        const int32_t a = int32_t(std::clamp<int64_t>(j0, 0, width_)), b = int32_t(std::clamp<int64_t>(j1, 0, width_));
        if (b <= a) return;
        if (src_ != &src) {
            Flush();
            src_ = &src;
            begin_ = a;
        }
        end_ = b;
    }

private:
    // The pending run: copied left and right of the window, a toggle inside.
    void Flush() {
        if (!src_) return;
        if (begin_ < wl_) Copy(*src_, begin_, std::min(end_, wl_));
        if (end_ > wl_ && begin_ < wr_) {
            const bool over = src_ == &over_;
            if (over != windowOver_) buf_.toggles[std::max(begin_, wl_) - wl_] ^= 0xFF;
            windowOver_ = over;
            pending_ = true;
        }
        if (end_ > wr_) {
            FinishWindow();
            Copy(*src_, std::max(begin_, wr_), end_);
        }
        src_ = nullptr;
    }

    void Copy(const Planes &src, int32_t j0, int32_t j1) {
        const int32_t c0 = (j0 + 1) / 2, c1 = (j1 + 1) / 2;  // chroma of the even columns
        for (int r = 0; r < rows_; ++r) {
            CopyRun(src.y + y_[r], out_.y + y_[r], j0, j1, width_);
            if (chroma_) {
                CopyRun(src.u + c_[r], out_.u + c_[r], c0, c1, cwidth_);
                CopyRun(src.v + c_[r], out_.v + c_[r], c0, c1, cwidth_);
            }
        }
    }

    // mask = running XOR of the toggles; luma picks `over` where it is set,
    // chroma where it is set on the even columns.
    void FinishWindow() {
        if (!pending_) return;
        pending_ = false;
        const size_t n = size_t(wr_ - wl_), cn = (n + 1) / 2;
        ToggleScan(buf_.toggles, buf_.mask, (n + 31) & ~size_t(31));
        if (chroma_) EvenMask(buf_.mask, buf_.half, n);
        for (int r = 0; r < rows_; ++r) {
            const ptrdiff_t y = y_[r] + wl_, c = c_[r] + wl_ / 2;
            SelectBytes(over_.y + y, base_.y + y, buf_.mask, out_.y + y, n);
            if (chroma_) {
                SelectBytes(over_.u + c, base_.u + c, buf_.half, out_.u + c, cn);
                SelectBytes(over_.v + c, base_.v + c, buf_.half, out_.v + c, cn);
            }
        }
    }

    const Planes &out_, &over_, &base_;
    MaskBuffers &buf_;
    int32_t width_, cwidth_, rows_;
    bool chroma_;
    int32_t wl_, wr_;
    bool windowOver_ = false, pending_ = false;
    ptrdiff_t y_[2], c_[2];
    const Planes *src_ = nullptr;
    int32_t begin_ = 0, end_ = 0;
};

}  // namespace

// cx = (width + 1)/2, cy = (height + 1)/2 and reach = trunc(sqrt(cx^2 + cy^2)
// + 0.5) come from `from`; radius = trunc(2 * (m * reach) + 0.5) with
// m = f below half way and 1 - f from there on. The corner distance can
// exceed reach (30x20: reach 18, corner d2 325), so the corner stays outside
// the disc at every fraction. Pitches come from `out`. A `from` larger than
// `out` would take the pass past out's planes: only the rows and columns
// inside both frames are drawn, and nothing when out's pitches cannot hold
// those rows.
//
// Outside the disc a row shows `from` in the first half and `to` in the
// second; inside it odd rings show `to` and even rings `from` in both halves.
// Along a row the squared distance d2 = dy2 + x^2 (x = |j - cx|) grows with
// x, so ring k covers the x from the end of ring k - 1 to
// e_k = floor(sqrt(b_(k+1)^2 - dy2)), mirrored about the centre column; a
// step of x moves the distance by less than one pixel, so no ring is
// skipped. Each row is written left to right: the outside, the rings from
// the outermost in, ring k0 = RingOf(dy2) across the centre, the rings out
// again, the outside. Rows cy - d and cy + d have the same runs.
void ERASEFX_CALL TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    const int32_t width = from->width, height = from->height;
    const Geometry g{std::min(width, out->width), std::min(height, out->height), out->yPitch, out->uPitch,
                     out->vPitch};
    // Nothing to draw, or planes too narrow for the drawn rows: nothing is drawn.
    if (!PitchesHoldRows420(g)) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t cx = (int64_t(width) + 1) / 2, cy = (int64_t(height) + 1) / 2;
    const int64_t reach = TruncInt(std::sqrt(double(cx * cx + cy * cy)) + 0.5);
    const double f = pr.position / pr.duration;
    const double m = f < 0.5 ? f : 1 - f;
    const int64_t radius = TruncInt(2 * (m * reach) + 0.5);
    const int64_t r2 = radius * radius;
    const Planes o = PlanesOf(*out), a = PlanesOf(*to), b = PlanesOf(*from);
    const bool firstHalf = f < 0.5;
    const Planes &base = firstHalf ? b : a, &over = firstHalf ? a : b;
    const int64_t overParity = firstHalf ? 1 : 0;
    MaskBuffers buf;
    const int64_t xLeft = cx, xRight = g.width - 1 - cx;  // farthest column each side of the centre

    for (int32_t i = 0; i < g.height; ++i) {
        const int64_t mirror = 2 * cy - i;
        if (i > cy && mirror >= 0) continue;  // drawn with its mirror row above the centre
        const int32_t pair = i < cy && mirror < g.height ? int32_t(mirror) : -1;
        const int64_t dy2 = (i - cy) * (i - cy);
        if (dy2 > r2) {  // the row misses the disc
            RingRows row(o, g, i, pair, over, base, 0, 0, buf);
            row.Add(base, 0, g.width);
            continue;
        }
        const int64_t xDisc = std::min(FloorSqrt(r2 - dy2), std::max(xLeft, xRight));
        // The disc's columns are blended, at most kMaskCols of them about the centre.
        int64_t wl = std::max<int64_t>(cx - xDisc, 0) & ~int64_t(1), wr = std::min<int64_t>(cx + xDisc + 1, g.width);
        if (wr - wl > kMaskCols) {
            wl = std::max(wl, (cx - kMaskCols / 2) & ~int64_t(1));
            wr = std::min<int64_t>(wr, wl + kMaskCols);
        }
        if (wr - wl < 32) wl = wr = 0;
        RingRows row(o, g, i, pair, over, base, int32_t(wl), int32_t(wr), buf);
        const int64_t k0 = RingOf(dy2);
        auto picture = [&](int64_t k) -> const Planes & { return k % 2 == overParity ? over : base; };
        auto last = [&](int64_t k) { return std::min(FloorSqrt(RingOuterD2(k) - dy2), xDisc); };  // e_k
        // Rings reaching past the row's ends need not be visited.
        const int64_t xl = std::min(xDisc, xLeft), xr = std::min(xDisc, xRight);
        const int64_t kl = RingOf(dy2 + xl * xl), kr = xr >= 0 ? RingOf(dy2 + xr * xr) : k0;
        row.Add(base, 0, cx - xDisc);
        for (int64_t k = kl; k > k0; --k) row.Add(picture(k), cx - last(k), cx - last(k - 1));
        row.Add(picture(k0), cx - last(k0), cx + last(k0) + 1);
        for (int64_t k = k0 + 1; k <= kr; ++k) row.Add(picture(k), cx + last(k - 1) + 1, cx + last(k) + 1);
        row.Add(base, cx + xDisc + 1, g.width);
    }
}

}  // namespace efx
