/*
 * Copies `from` unchanged into `out`, for either full-resolution or 4:2:0 planes.
 */
#include "frame/planes.h"
#include "transitions/transitions.h"

namespace efx {

void PendingCopyFrom(TransFrame *out, const TransFrame *from, bool fullResolution) {
    // Only `out` is measured, so `from` must share its pitches and height.
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    if (fullResolution) {
        CopyBlock(from->yPlane, out->yPlane, g.yPitch, g.height);
        // Full-resolution chroma rows use luma's pitch and height, not uPitch.
        CopyBlock(from->uPlane, out->uPlane, g.yPitch, g.height);
        CopyBlock(from->vPlane, out->vPlane, g.yPitch, g.height);
    } else {
        CopyFrame420(PlanesOf(*from), PlanesOf(*out), g);
    }
}

}  // namespace efx
