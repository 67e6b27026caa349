// "drop": 32-row strips of `from` fall out of the bottom of the frame one after
// another over `to`, at 2*height rows per duration.
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/row_blocks.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

constexpr int64_t kStrip = 32;

}  // namespace

// The bottom strip falls by c = trunc(2H * position / duration + 0.5), each
// strip above it by 32 rows less; a strip with d <= 0 rests in place. Strips
// land in increasing row order without overlapping, so the frame is written
// top to bottom exactly once: every row that no strip covers shows `to`.
// All copies are whole pitch-wide rows, chroma row j/2 following the even
// source rows j (a strip falling an odd d lands it on (j + d)/2).
void ERASEFX_CALL Drop(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame,
                       TransProgress *progress) {
    const Geometry g = GeometryOf(*outFrame);
    // The rows are copied pitch-wide, but an empty picture still draws nothing.
    if (g.width <= 0 || g.height <= 0) return;
    const Progress pr = EffectiveProgress(*progress);
    const int64_t H = g.height;
    const int64_t n = (H + kStrip - 1) / kStrip;
    const int64_t c = TruncInt64((2.0 * g.height) * pr.position / pr.duration + 0.5);
    const int32_t chromaRows = ChromaRows(g.height);
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);

    int64_t lumaAt = 0, chromaAt = 0;  // rows of `out` written so far
    for (int64_t s = 0; s < n; ++s) {
        int64_t d = c - kStrip * (n - 1 - s);
        if (d < 0) d = 0;
        const int64_t j0 = kStrip * s;
        int64_t j1 = j0 + kStrip < H ? j0 + kStrip : H;
        if (j1 > H - d) j1 = H - d;  // rows fallen past the bottom edge
        if (j1 <= j0) break;         // this strip and every one below it are gone
        const int64_t dst = j0 + d, cdst = dst / 2, crows = (j1 - j0 + 1) / 2;
        CopyPlaneRows(to.y, int32_t(lumaAt), out.y, int32_t(lumaAt), g.yPitch, int32_t(dst - lumaAt));
        CopyChromaPlaneRows(to, int32_t(chromaAt), out, int32_t(chromaAt), g, int32_t(cdst - chromaAt));
        CopyPlaneRows(from.y, int32_t(j0), out.y, int32_t(dst), g.yPitch, int32_t(j1 - j0));
        CopyChromaPlaneRows(from, int32_t(j0 / 2), out, int32_t(cdst), g, int32_t(crows));
        lumaAt = j1 + d;
        chromaAt = cdst + crows;
    }
    CopyPlaneRows(to.y, int32_t(lumaAt), out.y, int32_t(lumaAt), g.yPitch, int32_t(H - lumaAt));
    CopyChromaPlaneRows(to, int32_t(chromaAt), out, int32_t(chromaAt), g, int32_t(chromaRows - chromaAt));
}

}  // namespace efx
