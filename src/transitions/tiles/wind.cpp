// "wind": the outgoing picture pushed right in two-row streaks, each by the
// shaped base push s plus a random extra of 0 ... s.
#include "transitions/tiles/wind.h"

#include <cstring>

#include "frame/numeric.h"
#include "frame/planes.h"
#include "frame/shaping.h"
#include "platform/random.h"
#include "transitions/transitions.h"

namespace efx {
namespace {

// Streaks whose random values are fetched in one request.
constexpr int32_t kChunk = 256;

void SystemSource(uint32_t *values, int32_t, int32_t count, const void *) {
    SystemRandom(values, static_cast<size_t>(count));
}

void TableSource(uint32_t *values, int32_t first, int32_t count, const void *context) {
    std::memcpy(values, static_cast<const uint32_t *>(context) + first, static_cast<size_t>(count) * sizeof *values);
}

// One row pushed right by d: `to` in bytes [0, d), `from` bytes [0, len - d)
// in [d, len). 0 <= d <= len. `copy` is ExactCopy or StreamLineCopy.
template <typename Copy>
inline void PushRow(const uint8_t *from, const uint8_t *to, uint8_t *out, int32_t len, int32_t d, Copy copy) {
    copy(to, out, 0, d, len);
    copy(from, out + d, 0, len - d, len - d);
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

    WithLineCopy(g, [&](auto copy) {
        uint32_t values[kChunk];
        for (int32_t first = 0; first < pairs; first += kChunk) {
            const int32_t count = pairs - first < kChunk ? pairs - first : kChunk;
            std::memset(values, 0, sizeof values);
            source(values, first, count, context);
            for (int32_t n = 0; n < count; ++n) {
                const int32_t m = first + n;
                const int32_t k = RoundHalfUp((values[n] / 4294967295.0) * s);
                int64_t d = int64_t(k) + s;
                d = 2 * (d / 2);
                if (d > g.yPitch) d = g.yPitch;  // the cap is the pitch, not the width
                // Held inside the row for any progress: 0 <= d <= yPitch.
                if (d < 0) d = 0;
                // A chroma pitch below half the luma pitch would take the chroma
                // push past its row: dc is capped at uPitch.
                int64_t dc = d / 2;
                if (dc > cLen) dc = cLen;
                if (yLen > 0) {
                    for (int32_t i = 2 * m; i <= 2 * m + 1 && i < g.height; ++i) {
                        const ptrdiff_t r = At(i, g.yPitch, 0);
                        PushRow(from.y + r, to.y + r, out.y + r, yLen, int32_t(d), copy);
                    }
                }
                if (cLen > 0) {
                    const ptrdiff_t r = At(m, g.uPitch, 0);
                    PushRow(from.u + r, to.u + r, out.u + r, cLen, int32_t(dc), copy);
                    PushRow(from.v + r, to.v + r, out.v + r, cLen, int32_t(dc), copy);
                }
            }
        }
    });
}

void WindWithValues(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress,
                    const uint32_t *values) {
    WindDraw(out, from, to, progress, &TableSource, values);
}

void ERASEFX_CALL Wind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress) {
    WindDraw(out, from, to, progress, &SystemSource, nullptr);
}

}  // namespace efx
