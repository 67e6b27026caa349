// Every instruction-set path this machine runs, forced by ERASEFX_ISA, against
// the literal reference: all three planes (padding and guard bands included)
// and the written-back position, at broadcast sizes and dense positions; and
// the byte gather's blocks and the row pieces' writer against plain loops on
// each path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/gather.h"
#include "frame/isa.h"
#include "frame/row_pieces.h"
#include "frame/shade.h"
#include "reference/reference.h"
#include "support/forced_isa.h"
#include "support/frames.h"

namespace efx::test {
namespace {

const Isa kPaths[] = {Isa::Sse2, Isa::Avx2, Isa::Avx512};

TEST(IsaPaths, TheVariableChoosesEverySupportedPath) {
    EXPECT_TRUE(IsaSupported(Isa::Sse2));
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        ForcedIsa forced(isa);
        EXPECT_EQ(ActiveIsa(), isa) << IsaName(isa);
    }
    // An unknown name leaves the CPU's own choice, the widest path it runs.
    Isa own = Isa::Sse2;
    {
        ForcedIsa unset(nullptr);
        own = ActiveIsa();
    }
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        EXPECT_GE(int(own), int(isa));
    }
    ForcedIsa unknown("mmx");
    EXPECT_EQ(ActiveIsa(), own);
}

// 1 to 24 pieces of 1 to `longest` bytes from either source (offsets left
// for the caller), and their total width.
std::vector<RowPiece> RandomPieces(SplitMix &rng, uint32_t longest, int32_t &width) {
    std::vector<RowPiece> pieces;
    const int count = 1 + int(rng.Below(24));
    for (int k = 0; k < count; ++k) {
        const int32_t n = 1 + int32_t(rng.Below(longest));
        pieces.push_back({0, n, int32_t(rng.Below(2))});
        width += n;
    }
    return pieces;
}

// Pieces of every length from 1 to past two 64-byte blocks, short ones next
// to each other, each source ending right at its limit (so a block that ran
// on would read past the buffer under the sanitizers), and guard bytes after
// the row that must stay.
TEST(IsaPaths, RowPiecesMatchAPlainLoop) {
    SplitMix rng(91);
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int trial = 0; trial < 400; ++trial) {
            int32_t width = 0;
            std::vector<RowPiece> pieces = RandomPieces(rng, trial % 2 ? 8 : 150, width);
            const int count = int(pieces.size());
            // Source 0 at scattered offsets, source 1 at the row's own bytes.
            std::vector<uint8_t> src0(size_t(width) * 3), src1(static_cast<size_t>(width));
            for (auto &b : src0) b = rng.Byte();
            for (auto &b : src1) b = rng.Byte();
            std::vector<uint8_t> got(size_t(width) + 64, 0xEE), want(got);
            int32_t x = 0;
            for (RowPiece &p : pieces) {
                p.src = p.which ? x : int64_t(rng.Below(uint32_t(src0.size() - size_t(p.n) + 1)));
                const uint8_t *from = (p.which ? src1.data() : src0.data()) + p.src;
                std::copy(from, from + p.n, want.begin() + x);
                x += p.n;
            }
            const RowSources sources = {{src0.data(), src1.data()},
                                        {src0.data() + src0.size(), src1.data() + src1.size()}};
            WriteRowPieces(isa, sources, pieces.data(), int(pieces.size()), got.data(), width);
            ASSERT_EQ(got, want) << "trial " << trial << ", " << count << " pieces over " << width;
        }
    }
}

// Rows of the same pieces down a plane: each row's sources a step further,
// the bytes between rows (pitch past the width) left alone, the last row's
// sources ending right at their limits.
TEST(IsaPaths, RowPiecesDownMatchAPlainLoop) {
    SplitMix rng(93);
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int trial = 0; trial < 200; ++trial) {
            int32_t width = 0;
            std::vector<RowPiece> pieces = RandomPieces(rng, trial % 2 ? 8 : 150, width);
            const int count = int(pieces.size());
            const int64_t rows = 1 + int64_t(rng.Below(6)), pitch = width + int64_t(rng.Below(40));
            const int64_t step0 = int64_t(width) * 3 * (1 + int64_t(rng.Below(3)));
            const int64_t step[2] = {step0, pitch};
            // Source 0 at scattered offsets, source 1 at the row's own bytes.
            std::vector<uint8_t> src0(size_t(step0 * (rows - 1) + width * 3)),
                src1(size_t(pitch * (rows - 1) + width));
            for (auto &b : src0) b = rng.Byte();
            for (auto &b : src1) b = rng.Byte();
            std::vector<uint8_t> got(size_t(pitch * rows) + 64, 0xEE), want(got);
            int32_t x = 0;
            for (RowPiece &p : pieces) {
                p.src = p.which ? x : int64_t(rng.Below(uint32_t(width * 3 - p.n + 1)));
                for (int64_t r = 0; r < rows; ++r) {
                    const uint8_t *from = (p.which ? src1.data() : src0.data()) + p.src + r * step[p.which];
                    std::copy(from, from + p.n, want.begin() + r * pitch + x);
                }
                x += p.n;
            }
            const RowSources sources = {{src0.data(), src1.data()},
                                        {src0.data() + src0.size(), src1.data() + src1.size()}};
            WriteRowPiecesDown(isa, sources, step, pieces.data(), int(pieces.size()), got.data(), pitch, width, rows);
            ASSERT_EQ(got, want) << "trial " << trial << ", " << rows << " rows of " << count << " pieces over "
                                 << width;
        }
    }
}

// Column maps of the shapes the resamplers meet: one shift, a shift stepping
// up or down by one at random places, steps of 0 ... 2, and arbitrary
// non-decreasing runs; every block of 16 and the tail, ending exactly at the
// source's last byte (so an over-read leaves the buffer).
TEST(IsaPaths, GatherMatchesAPlainLoop) {
    SplitMix rng(77);
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int kind = 0; kind < 4; ++kind)
            for (int trial = 0; trial < 200; ++trial) {
                const int32_t n = int32_t(rng.Below(200));
                std::vector<int32_t> idx(size_t(n) + 1);
                int32_t at = int32_t(rng.Below(40));
                for (int32_t i = 0; i < n; ++i) {
                    idx[size_t(i)] = at;
                    const uint32_t r = rng.Below(100);
                    if (kind == 0) at += 1;
                    if (kind == 1) at += r < 4 ? 0 : 1;
                    if (kind == 2) at += r < 4 ? 2 : 1;
                    if (kind == 3) at += int32_t(rng.Below(3));
                }
                const int32_t limit = n ? idx[size_t(n - 1)] + 1 + int32_t(rng.Below(3)) : 0;
                std::vector<uint8_t> src(static_cast<size_t>(limit)), got(size_t(n) + 16, 0xEE), want(got);
                for (auto &b : src) b = rng.Byte();
                for (int32_t i = 0; i < n; ++i) want[size_t(i)] = src[size_t(idx[size_t(i)])];
                GatherBytes(isa, src.data(), limit, idx.data(), got.data(), n);
                ASSERT_EQ(got, want) << "kind " << kind << " n " << n;
                // The same map over several rows at once, each its own bytes.
                const int count = 1 + int(rng.Below(4));
                std::vector<std::vector<uint8_t>> rows(size_t(count), src), outs(size_t(count), got);
                const uint8_t *srcs[4];
                uint8_t *dsts[4];
                for (int k = 0; k < count; ++k) {
                    for (auto &b : rows[size_t(k)]) b = rng.Byte();
                    srcs[k] = rows[size_t(k)].data();
                    dsts[k] = outs[size_t(k)].data();
                }
                GatherBytesMany(isa, srcs, count, limit, idx.data(), dsts, n);
                for (int k = 0; k < count; ++k)
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_EQ(outs[size_t(k)][size_t(i)], rows[size_t(k)][size_t(idx[size_t(i)])])
                            << "row " << k << " of " << count << ", kind " << kind << " n " << n << " at " << i;
            }
    }
}

// The curl's multipliers against the truncating division they replace, for
// every fold width up to past the widest band's (331), every distance and
// every sample value, on each path; the run ends at the buffer's last byte.
TEST(IsaPaths, CurlMatchesTheDivision) {
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int32_t F = 4; F <= 400; ++F) {
            const int32_t n = F / 4;
            std::vector<uint32_t> scale(size_t(n) + 1, 0);
            CurlScales(F, n, scale.data());
            for (int32_t v = 0; v < 256; ++v) {
                std::vector<uint8_t> p(static_cast<size_t>(n), static_cast<uint8_t>(v));
                CurlShade(isa, p.data(), n, scale.data());
                for (int32_t t = 1; t <= n; ++t) {
                    const int32_t want = std::min(4 * t * (v - 16) / F + 16, 235);
                    ASSERT_EQ(int(p[size_t(t - 1)]), want) << "F " << F << " t " << t << " v " << v;
                }
            }
        }
    }
}

void Compare(const TransInfo &row, const ref::Entry &entry, int32_t w, int32_t h, int32_t extra, double f,
             SplitMix &rng) {
    const Layout layout = row.flag == 1 ? Layout::Yuv444 : Layout::Yuv420;
    TestFrame from(w, h, extra, layout), to(w, h, extra, layout), outRef(w, h, extra, layout),
        outNew(w, h, extra, layout);
    from.FillRandom(rng);
    to.FillRandom(rng);
    SplitMix same = rng;
    outRef.FillRandom(rng);
    outNew.FillRandom(same);
    std::vector<uint32_t> randoms(size_t(h + 1) / 2 + 1);
    for (auto &r : randoms) r = static_cast<uint32_t>(rng.Next());
    TransProgress pRef = MakeProgress(100.0, 100.0 * f), pNew = pRef;
    entry.reference(outRef.Frame(), from.Frame(), to.Frame(), &pRef, randoms.data());
    if (entry.shipped)
        entry.shipped(outNew.Frame(), from.Frame(), to.Frame(), &pNew, randoms.data());
    else
        row.proc(outNew.Frame(), from.Frame(), to.Frame(), &pNew);
    SCOPED_TRACE(testing::Message() << row.name << " " << w << "x" << h << " +" << extra << " at " << f);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(outRef.Plane(k).Raw() == outNew.Plane(k).Raw()) << "plane " << k;
    EXPECT_EQ(0, std::memcmp(&pRef, &pNew, sizeof pRef)) << "progress record differs";
}

// Every row at every 0.04 of position on a PAL frame and at every 0.1 on an
// odd-sized HD frame, on each path.
TEST(IsaPaths, EveryPathMatchesTheReference) {
    for (Isa isa : kPaths) {
        if (!IsaSupported(isa)) continue;
        ForcedIsa forced(isa);
        ASSERT_EQ(ActiveIsa(), isa);
        SCOPED_TRACE(IsaName(isa));
        for (int32_t i = 0; i < GetTransCount(); ++i) {
            const TransInfo *row = GetTransInfo(i);
            const ref::Entry *entry = ref::Find(row->name);
            ASSERT_NE(entry, nullptr) << row->name;
            SplitMix rng(1000 + uint64_t(i));
            for (int s = 0; s <= 25; ++s) {
                Compare(*row, *entry, 720, 576, 17, s / 25.0, rng);
                if (HasFatalFailure()) return;
            }
            for (int s = 1; s < 10; ++s) {
                Compare(*row, *entry, 1921, 1081, 3, s / 10.0, rng);
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace efx::test
