// "wind": the outgoing picture pushed right in two-row streaks, each by the
// shaped base push s plus a random extra of 0 ... s.
#include "transitions/tiles/wind.h"

#include <cstring>

#include "frame/isa.h"
#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/push_rows.h"
#include "frame/shaping.h"
#include "platform/random.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Streaks whose random values are fetched in one request: every streak of a
// frame up to 2048 rows.
constexpr int32_t kChunk = 1024;

void SystemSource(uint32_t *values, int32_t, int32_t count, const void *) {
    SystemRandom(values, static_cast<size_t>(count));
}

void TableSource(uint32_t *values, int32_t first, int32_t count, const void *context) {
    std::memcpy(values, static_cast<const uint32_t *>(context) + first, static_cast<size_t>(count) * sizeof *values);
}

}  // namespace

void WindDraw(TransFrame *outFrame, const TransFrame *fromFrame, const TransFrame *toFrame, TransProgress *progress,
              WindSource source, const void *context) {
    const Progress pr = ShapeProgress(progress, Shaping::SineThenSmooth);
    const Geometry g = GeometryOf(*outFrame);
    if (g.width <= 0 || g.height <= 0) return;
    const int32_t s = RoundHalfUp((pr.position * g.width) / pr.duration);
    const int32_t pairs = (g.height + 1) / 2;
    // A pitch of 0 or less has no bytes to copy.
    const int32_t yLen = g.yPitch > 0 ? g.yPitch : 0;
    const int32_t cLen = g.uPitch > 0 ? g.uPitch : 0;
    const Planes out = PlanesOf(*outFrame), to = PlanesOf(*toFrame), from = PlanesOf(*fromFrame);
    const Isa isa = ActiveIsa();
    const bool stream = StreamsRows(g);

    uint32_t values[kChunk];
    int32_t d[kChunk], dc[kChunk];
    for (int32_t first = 0; first < pairs; first += kChunk) {
        const int32_t count = pairs - first < kChunk ? pairs - first : kChunk;
        std::memset(values, 0, static_cast<size_t>(count) * sizeof *values);
        source(values, first, count, context);
        // The pushes of the chunk's streaks first, then its rows.
        for (int32_t n = 0; n < count; ++n) {
            const int32_t k = RoundHalfUp((values[n] / 4294967295.0) * s);
            int64_t p = int64_t(k) + s;
            p = 2 * (p / 2);
            if (p > g.yPitch) p = g.yPitch;  // the cap is the pitch, not the width
            // Held inside the row for any progress: 0 <= p <= yPitch.
            if (p < 0) p = 0;
            d[n] = int32_t(p);
            // A chroma pitch below half the luma pitch would take the chroma
            // push past its row: dc is capped at uPitch.
            dc[n] = int32_t(p / 2 > cLen ? cLen : p / 2);
        }
        // Streamed frames streak by streak, the others a band of streaks at once.
        const int32_t band = stream ? 1 : count;
        for (int32_t m = 0; m < count; m += band) {
            const int32_t n = count - m < band ? count - m : band;
            const int32_t y0 = 2 * (first + m), y1 = 2 * (first + m + n) < g.height ? 2 * (first + m + n) : g.height;
            const ptrdiff_t yr = At(y0, g.yPitch, 0), cr = At(first + m, g.uPitch, 0);
            PushRowsRight(isa, from.y + yr, to.y + yr, g.yPitch, out.y + yr, g.yPitch, yLen, y1 - y0, d + m, 2, stream);
            PushRowsRight(isa, from.u + cr, to.u + cr, g.uPitch, out.u + cr, g.uPitch, cLen, n, dc + m, 1, stream);
            PushRowsRight(isa, from.v + cr, to.v + cr, g.uPitch, out.v + cr, g.uPitch, cLen, n, dc + m, 1, stream);
        }
    }
    if (stream) StreamFence();
}

void WindWithValues(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                    const uint32_t *values) {
    WindDraw(out, from, to, progress, &TableSource, values);
}

void ERASEFX_CALL Wind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    WindDraw(out, from, to, progress, &SystemSource, nullptr);
}

}  // namespace efx
