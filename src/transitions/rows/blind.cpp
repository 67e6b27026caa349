// "blind": bands of A rows cut from the bottom row upward; each band shows
// `from` in its lowest B rows and `to` above them. A and B shrink with the
// eased progress.
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/row_blocks.h"
#include "frame/shaping.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Luma rows [lo, hi) of `src`, lo >= 1, and the chroma rows of the even ones
// among them, m with lo <= 2m < hi, all as whole pitch-wide rows.
inline void CopyBandRows(const Planes &src, const Planes &dst, const Geometry &g, int64_t lo, int64_t hi) {
    if (hi <= lo) return;
    CopyPlaneRows(src.y, int32_t(lo), dst.y, int32_t(lo), g.yPitch, int32_t(hi - lo));
    const int64_t c0 = (lo + 1) / 2, c1 = (hi + 1) / 2;
    CopyChromaPlaneRows(src, int32_t(c0), dst, int32_t(c0), g, int32_t(c1 - c0));
}

}  // namespace

void ERASEFX_CALL Blind(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                        TransProgress *progress) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*outFrame);
    if (g.width <= 0 || g.height <= 0) return;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const double P = (pr.position / pr.duration) * 100.0;
    if (P > 99.999) return CopyFrame420(to, out, g);
    const double Q = 100.0 - P;
    const int32_t A = TruncInt((g.height * Q) / 100.0);
    const int32_t B = TruncInt((Q * A) / 100.0);
    // Bands under one row high: the frame is all `to`.
    if (A <= 0) return CopyFrame420(to, out, g);

    // Rows 1 ... H-1 belong to exactly one band: with r its bottom row, rows
    // (r - B, r] show `from` and (r - A, r - B] show `to`.
    const int64_t H = g.height;
    int64_t r = H - 1;
    for (;; r -= A) {
        const int64_t fromLo = r - B + 1 > 1 ? r - B + 1 : 1;
        const int64_t toLo = r - A + 1 > 1 ? r - A + 1 : 1;
        const int64_t toHi = r - B + 1 > 1 ? r - B + 1 : 1;
        CopyBandRows(from, out, g, fromLo, r + 1);
        CopyBandRows(to, out, g, toLo, toHi);
        if (r - A < 0) break;
    }
    // Row 0: the top band's rows above the frame all land on row 0, and the
    // last of those writes (k = A - 1, row r - A + 1) decides it. Chroma row 0
    // takes the last even row of the band, which is r - A + 2 when r - A + 1
    // is odd.
    const int64_t last = r - A + 1;
    const int64_t kLuma = A - 1, kChroma = last % 2 == 0 ? A - 1 : A - 2;
    CopyPlaneRows((kLuma < B ? from : to).y, 0, out.y, 0, g.yPitch, 1);
    CopyChromaPlaneRows(kChroma < B ? from : to, 0, out, 0, g, 1);
}

}  // namespace efx
