// Rows pushed right on every instruction-set path this machine runs, plain
// and streamed, against the byte rule: for row lengths around the 64-byte
// lines, every alignment of the output within a line, pushes at 0, the row's
// end and around the line and block sizes, one push per row or per two rows;
// the pictures' first row at their buffers' start and last row at their end,
// and every output byte outside the rows (the guard bands and the gaps of a
// longer pitch) untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/isa.h"
#include "frame/planes.h"
#include "frame/push_rows.h"
#include "support/rng.h"

namespace efx::test {
namespace {

struct Shape {
    int32_t len, pitchExtra, rows, rowsPerPush;
};

TEST(PushRows, EveryPathMatchesTheByteRule) {
    const std::vector<Shape> shapes = {
        {1, 0, 3, 1},   {31, 5, 4, 2},   {63, 0, 5, 1},   {64, 0, 5, 2},   {65, 3, 4, 1},  {100, 0, 6, 2},
        {127, 1, 3, 1}, {128, 0, 4, 2},  {129, 0, 3, 1},  {200, 40, 5, 2}, {384, 0, 4, 1}, {720, 0, 5, 2},
        {768, 0, 3, 2}, {1000, 24, 3, 1}, {1024, 0, 3, 2}, {1030, 6, 3, 2},
    };
    SplitMix rng(17);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (const Shape &sh : shapes)
            for (int32_t offset : {0, 1, 16, 33, 62, 63})
                for (bool stream : {false, true}) {
                    const int32_t pitch = sh.len + sh.pitchExtra;
                    const size_t span = size_t(pitch) * size_t(sh.rows - 1) + size_t(sh.len);
                    std::vector<uint8_t> from(span), to(span), out(span + 64 + 64 + 64), before;
                    for (auto *v : {&from, &to, &out})
                        for (auto &x : *v) x = rng.Byte();
                    before = out;
                    // Edge pushes first, then random ones.
                    const int32_t edges[] = {0, sh.len, 1, 2, 31, 32, 33, 62, 63, 64, 65, 66, 127, 128, sh.len - 1};
                    std::vector<int32_t> pushes(size_t((sh.rows + sh.rowsPerPush - 1) / sh.rowsPerPush));
                    for (size_t m = 0; m < pushes.size(); ++m) {
                        const int32_t e = edges[rng.Below(uint32_t(sizeof edges / sizeof edges[0]))];
                        pushes[m] = rng.Below(3) == 0 ? int32_t(rng.Below(uint32_t(sh.len) + 1))
                                                      : std::min(std::max(e, 0), sh.len);
                    }
                    uint8_t *o = out.data() + 64 + offset;
                    PushRowsRight(isa, from.data(), to.data(), pitch, o, pitch, sh.len, sh.rows, pushes.data(),
                                  sh.rowsPerPush, stream);
                    if (stream) StreamFence();
                    for (size_t k = 0; k < out.size(); ++k) {
                        const ptrdiff_t at = ptrdiff_t(k) - 64 - offset;
                        const int32_t r = at >= 0 ? int32_t(at / pitch) : -1, j = at >= 0 ? int32_t(at % pitch) : -1;
                        const bool inside = at >= 0 && r < sh.rows && j < sh.len;
                        uint8_t want = before[k];
                        if (inside) {
                            const int32_t d = pushes[size_t(r / sh.rowsPerPush)];
                            const size_t row = size_t(r) * size_t(pitch);
                            want = j < d ? to[row + size_t(j)] : from[row + size_t(j - d)];
                        }
                        ASSERT_EQ(out[k], want) << "len " << sh.len << " pitch " << pitch << " offset " << offset
                                                << (stream ? " streamed" : "") << " row " << r << " byte " << j
                                                << (inside ? "" : " (outside the rows)");
                    }
                }
    }
}

}  // namespace
}  // namespace efx::test
