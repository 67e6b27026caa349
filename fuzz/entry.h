// One fuzz input, run through one catalogue row: the input picks the row, the
// geometry (up to 300 x 300, with padding, pitches below the row and odd
// second-chroma pitches), the raw bytes of `position` and `duration`, wind's
// random values and the plane bytes. Every plane is its own allocation of
// exactly rows x pitch bytes, so the address sanitizer reports any byte read
// or written past it. Besides that, the run traps when `from`, `to`, the host
// data or `duration` change, or a shaping row writes back a position that is
// not finite, or when a call inside the host contract draws other bytes
// than the literal reference.
//
// Layout of an input (missing bytes read as 0; plane bytes repeat the tail):
//   0      row (modulo the number of rows in the list)
//   1      flags: 1 sizes from -2 (not 0), 2 luma pitch below the row,
//          4 chroma pitch below the row, 8 vPitch differs from uPitch,
//          16 `from` names another width and height (read by TrCirque
//          alone, which draws only inside both frames)
//   2..3   width, 4..5 height (little-endian, mod 301)
//   6      extra luma pitch, 7 extra chroma pitch, 8 vPitch change
//   9..16  position, 17..24 duration (raw IEEE doubles, little-endian)
//   then   (height + 1)/2 wind values of 4 bytes, then the plane bytes
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "erasefx/erasefx.h"
#include "reference/reference.h"
#include "transition_list.h"
#include "transitions/tiles/wind.h"

namespace efx::fuzz {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t U32() { return uint32_t(U16()) | (uint32_t(U16()) << 16); }
    double Double() {
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= uint64_t(Byte()) << (8 * k);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // The rest of the input, repeated to fill n bytes (zeros when empty).
    void Fill(uint8_t *dst, size_t n) {
        const size_t rest = at_ < size_ ? size_ - at_ : 0;
        for (size_t i = 0; i < n; ++i) dst[i] = rest ? data_[at_ + (i + salt_) % rest] : 0;
        salt_ += 7;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
    size_t salt_ = 0;
};

// A plane of exactly `bytes` bytes in an allocation of its own.
struct Plane {
    size_t bytes = 0;
    std::unique_ptr<uint8_t[]> data;
    explicit Plane(size_t n) : bytes(n), data(new uint8_t[n]) {}
};

inline size_t Extent(int32_t rows, int32_t pitch) {
    return rows > 0 && pitch > 0 ? size_t(rows) * size_t(pitch) : 0;
}

struct Frame {
    Plane y, u, v;
    TransFrame frame;
    Frame(int32_t w, int32_t h, int32_t yPitch, int32_t uPitch, int32_t vPitch, int32_t chromaRows, bool full)
        : y(Extent(h, yPitch)),
          u(full ? Extent(h, yPitch) : Extent(chromaRows, uPitch)),
          // The second chroma plane is addressed with uPitch (roll's one copy
          // with vPitch): it holds rows of the larger of the two.
          v(full ? Extent(h, yPitch) : Extent(chromaRows, uPitch > vPitch ? uPitch : vPitch)) {
        std::memset(&frame, 0, sizeof frame);
        frame.hostWord0 = 0x600DF00Du;
        frame.hostWord1 = 0xFEEDFACEu;
        frame.yPlane = y.data.get();
        frame.uPlane = u.data.get();
        frame.vPlane = v.data.get();
        frame.width = w;
        frame.height = h;
        frame.yPitch = yPitch;
        frame.uPitch = uPitch;
        frame.vPitch = vPitch;
    }
    void Fill(Reader &r) {
        r.Fill(y.data.get(), y.bytes);
        r.Fill(u.data.get(), u.bytes);
        r.Fill(v.data.get(), v.bytes);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> all(y.data.get(), y.data.get() + y.bytes);
        all.insert(all.end(), u.data.get(), u.data.get() + u.bytes);
        all.insert(all.end(), v.data.get(), v.data.get() + v.bytes);
        return all;
    }
};

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

inline int Run(const uint8_t *data, size_t size) {
    Reader r(data, size);
    const int32_t index = r.Byte() % kTransitionCount;
    const uint8_t flags = r.Byte();
    const bool odd = flags & 1;
    int32_t w = r.U16() % 301, h = r.U16() % 301;
    if (odd) {
        w = w % 5 - 2;  // -2 ... 2
        h = h % 5 - 2;
    }
    const int32_t extraY = r.Byte() % 64, extraC = r.Byte() % 64, vChange = r.Byte();
    const double position = r.Double(), duration = r.Double();
    int32_t fromW = w, fromH = h;
    if (flags & 16) {
        fromW = int32_t(r.U16() % 403) - 2;
        fromH = int32_t(r.U16() % 403) - 2;
    }

    const TransInfo *row = GetTransInfo(index);
    const bool full = row->flag == ERASEFX_FLAG_444;
    const int32_t cw = full ? w : (w > 0 ? (w + 1) / 2 : 0);
    const int32_t chromaRows = full ? h : (h > 0 ? (h + 1) / 2 : 0);
    int32_t yPitch = (w > 0 ? w : 0) + extraY;
    int32_t uPitch = full ? yPitch : cw + extraC;
    if (flags & 2) yPitch = (w > 0 ? w : 0) - extraY % 8 - 1;
    if (flags & 4) uPitch = cw - extraC % 8 - 1;
    const int32_t vPitch = (flags & 8) ? uPitch + (int8_t(vChange) % 16) : uPitch;

    std::vector<uint32_t> winds(size_t(chromaRows > 0 ? chromaRows : 0) + 1);
    for (uint32_t &v : winds) v = r.U32();

    Frame from(w, h, yPitch, uPitch, vPitch, chromaRows, full), to(w, h, yPitch, uPitch, vPitch, chromaRows, full),
        out(w, h, yPitch, uPitch, vPitch, chromaRows, full);
    from.frame.width = fromW;
    from.frame.height = fromH;
    from.Fill(r);
    to.Fill(r);
    out.Fill(r);
    const std::vector<uint8_t> fromBefore = from.Bytes(), toBefore = to.Bytes(), outBefore = out.Bytes();
    const TransFrame fromRecord = from.frame, toRecord = to.frame, outRecord = out.frame;
    const bool shapes = WritesBackPosition(index);

    TransProgress progress;
    std::memset(&progress, 0xC5, sizeof progress);
    progress.duration = duration;
    progress.position = position;
    const TransProgress before = progress;
    // Inside the host contract the literal reference must draw the same bytes.
    const bool inContract = w > 0 && h > 0 && (flags & (2 | 4 | 8 | 16)) == 0 && std::isnormal(duration) &&
                            duration > 0 && position >= 0 && position <= duration;
    Frame literal(w, h, yPitch, uPitch, vPitch, chromaRows, full);
    std::memcpy(literal.y.data.get(), out.y.data.get(), out.y.bytes);
    std::memcpy(literal.u.data.get(), out.u.data.get(), out.u.bytes);
    std::memcpy(literal.v.data.get(), out.v.data.get(), out.v.bytes);
    TransProgress literalProgress = progress;

    if (std::strcmp(row->name, "wind") == 0)
        WindWithValues(&out.frame, &from.frame, &to.frame, &progress, winds.data());
    else
        row->proc(&out.frame, &from.frame, &to.frame, &progress);

    Check(from.Bytes() == fromBefore && to.Bytes() == toBefore);
    Check(std::memcmp(&from.frame, &fromRecord, sizeof fromRecord) == 0);
    Check(std::memcmp(&to.frame, &toRecord, sizeof toRecord) == 0);
    Check(std::memcmp(&out.frame, &outRecord, sizeof outRecord) == 0);
    Check(std::memcmp(&progress, &before, offsetof(TransProgress, position)) == 0);
    // An empty frame: nothing drawn.
    if (w <= 0 || h <= 0) Check(out.Bytes() == outBefore);
    if (inContract) {
        const ref::Entry *entry = ref::Find(row->name);
        Check(entry != nullptr);
        entry->reference(&literal.frame, &from.frame, &to.frame, &literalProgress, winds.data());
        Check(literal.Bytes() == out.Bytes());
        Check(std::memcmp(&literalProgress, &progress, sizeof progress) == 0);
    }
    if (shapes)
        Check(std::isfinite(progress.position));
    else
        Check(std::memcmp(&progress.position, &before.position, sizeof(double)) == 0);
    return 0;
}

}  // namespace efx::fuzz
