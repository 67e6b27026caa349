// wind, literally: byte by byte, streak by streak, with the injected values.
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "reference/reference.h"
#include "transitions/tiles/wind.h"

namespace efx::ref {
namespace {

// Bytes [0, d) of a row from `to`, bytes [d, len) from `from` at j - d.
void PushRow(const uint8_t *from, const uint8_t *to, uint8_t *out, int64_t len, int64_t d) {
    // Needs 0 <= d <= len, or this loop would run past the row; Wind clamps both shifts first.
    for (int64_t j = 0; j < d; ++j) out[j] = to[j];
    for (int64_t j = d; j < len; ++j) out[j] = from[j - d];
}

void Wind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
          const uint32_t *randoms) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*out);
    if (g.width <= 0 || g.height <= 0) return;
    const double p2 = pr.position;
    const int32_t s = TruncInt((p2 * g.width) / pr.duration + 0.5);
    const int32_t pairs = (g.height + 1) / 2;
    const Planes outP = PlanesOf(*out), toP = PlanesOf(*to), fromP = PlanesOf(*from);
    for (int32_t m = 0; m < pairs; ++m) {
        uint32_t r = 0;
        // One value serves two luma rows and their chroma row, so randoms must hold (height + 1) /
        // 2 entries.
        r = randoms[m];
        // k lies between 0 and s, so the shift d runs from s to 2 * s before rounding: s = 100
        // gives 100 to 200.
        const int32_t k = TruncInt((double(r) / 4294967295.0) * s + 0.5);
        int64_t d = int64_t(k) + s;
        // Made even so that chroma moves by exactly half: 151 becomes 150, and dc 75.
        d = 2 * (d / 2);
        // Clamped to the pitch rather than the width, because PushRow handles whole rows, padding
        // included.
        if (d > g.yPitch) d = g.yPitch;
        if (d < 0) d = 0;
        int64_t dc = d / 2;
        if (dc > g.uPitch) dc = g.uPitch;
        if (dc < 0) dc = 0;
        if (g.yPitch > 0) {
            PushRow(fromP.y + At(2 * m, g.yPitch, 0), toP.y + At(2 * m, g.yPitch, 0), outP.y + At(2 * m, g.yPitch, 0),
                    g.yPitch, d);
            // With an odd height the last pair has one luma row: height 5 gives three pairs, and
            // row 5 does not exist.
            if (2 * m + 1 < g.height)
                PushRow(fromP.y + At(2 * m + 1, g.yPitch, 0), toP.y + At(2 * m + 1, g.yPitch, 0),
                        outP.y + At(2 * m + 1, g.yPitch, 0), g.yPitch, d);
        }
        if (g.uPitch > 0) {
            PushRow(fromP.u + At(m, g.uPitch, 0), toP.u + At(m, g.uPitch, 0), outP.u + At(m, g.uPitch, 0), g.uPitch, dc);
            PushRow(fromP.v + At(m, g.uPitch, 0), toP.v + At(m, g.uPitch, 0), outP.v + At(m, g.uPitch, 0), g.uPitch, dc);
        }
    }
}

const Registrar reg("wind", &Wind, &efx::WindWithValues, {0.1, 0.9});

}  // namespace
}  // namespace efx::ref
