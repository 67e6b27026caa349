// The bit mask of a row and its select: toggles at run ends filled in by
// the prefix XOR against a mask painted run by run, the even columns' bits,
// and the select on every instruction-set path this machine runs against a
// plain loop, for every length around the block sizes, with the rows ending
// at their buffers' ends and the bytes around the output untouched; and the
// range flips of a kept mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/isa.h"
#include "frame/select_bits.h"
#include "support/rng.h"

namespace efx::test {
namespace {

// Random runs over n columns: a plain mask (one bool per column) and the
// same runs as toggles filled in by PrefixXor.
struct RunMask {
    std::vector<bool> plain;
    std::vector<uint64_t> bits;
    RunMask(SplitMix &rng, int32_t n, uint32_t longest) : plain(size_t(n)), bits(size_t(n) / 64 + 2) {
        BitToggles toggles(bits.data());
        bool on = rng.Below(2) != 0;
        if (on) toggles.Toggle(0);
        for (int32_t p = 0; p < n;) {
            const int32_t len = int32_t(1 + rng.Below(longest));
            for (int32_t k = p; k < n && k < p + len; ++k) plain[size_t(k)] = on;
            p += len;
            on = !on;
            toggles.Toggle(p < n ? p : n);  // the last one lands past the row, where nothing reads it
        }
        PrefixXor(bits.data(), int32_t(bits.size()) - 1);
    }
};

TEST(SelectBits, TogglesFillInToTheRunsPainted) {
    SplitMix rng(3);
    for (uint32_t longest : {1u, 3u, 17u, 64u, 200u})
        for (int32_t n = 1; n <= 700; n += 7) {
            const RunMask m(rng, n, longest);
            for (int32_t p = 0; p < n; ++p)
                ASSERT_EQ(((m.bits[size_t(p) >> 6] >> (p & 63)) & 1) != 0, m.plain[size_t(p)])
                    << "longest " << longest << " n " << n << " bit " << p;
        }
}

TEST(SelectBits, EvenBitsAndBitsFromAnyOffset) {
    SplitMix rng(5);
    std::vector<uint64_t> bits(9), half(5);
    for (auto &w : bits) w = rng.Next();
    bits[8] = 0;
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        half.assign(5, 0);
        EvenBits(isa, bits.data(), half.data(), 4);
        for (int32_t c = 0; c < 256; ++c)
            ASSERT_EQ((half[size_t(c) >> 6] >> (c & 63)) & 1, (bits[size_t(2 * c) >> 6] >> ((2 * c) & 63)) & 1)
                << IsaName(isa) << " " << c;
    }
    for (size_t p = 0; p + 64 <= 8 * 64; ++p)
        for (size_t q = 0; q < 64; ++q)
            ASSERT_EQ((BitsFrom(bits.data(), p) >> q) & 1, (bits[(p + q) >> 6] >> ((p + q) & 63)) & 1) << p << " " << q;
}

TEST(SelectBits, EveryPathMatchesAPlainLoop) {
    SplitMix rng(9);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int32_t n = 0; n <= 300; ++n)
            for (uint32_t longest : {2u, 40u}) {
                const RunMask m(rng, n, longest);
                // The pictures end at their buffers' ends; the output has 64 guard bytes each side.
                const size_t bytes = static_cast<size_t>(n);
                std::vector<uint8_t> a(bytes), b(bytes), out(bytes + 128), before;
                for (auto &x : a) x = rng.Byte();
                for (auto &x : b) x = rng.Byte();
                for (auto &x : out) x = rng.Byte();
                before = out;
                SelectBits(isa, a.data(), b.data(), m.bits.data(), out.data() + 64, size_t(n));
                for (size_t k = 0; k < out.size(); ++k) {
                    const bool inside = k >= 64 && k < 64 + size_t(n);
                    const uint8_t want = !inside ? before[k] : m.plain[k - 64] ? a[k - 64] : b[k - 64];
                    ASSERT_EQ(out[k], want) << "n " << n << " byte " << k;
                }
            }
    }
}

// Rows sharing one mask, at lengths around the pieces the bits are spread in
// (1024 bytes, a short last piece joining the one before it).
TEST(SelectBits, RowsSharingAMaskMatchAPlainLoop) {
    SplitMix rng(11);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (int32_t n : {0, 15, 16, 17, 100, 1023, 1024, 1025, 1030, 1039, 1040, 2047, 2048, 2055, 3000})
            for (int count : {1, 2, 4}) {
                const RunMask m(rng, n, 30);
                const size_t rowsWanted = static_cast<size_t>(count);
                std::vector<std::vector<uint8_t>> a(rowsWanted), b(rowsWanted), out(rowsWanted), before;
                std::vector<SelectRow> rows;
                for (int r = 0; r < count; ++r) {
                    for (auto *v : {&a[size_t(r)], &b[size_t(r)]}) {
                        v->resize(size_t(n));
                        for (auto &x : *v) x = rng.Byte();
                    }
                    out[size_t(r)].resize(size_t(n) + 128);
                    for (auto &x : out[size_t(r)]) x = rng.Byte();
                }
                before = out;
                for (int r = 0; r < count; ++r)
                    rows.push_back({a[size_t(r)].data(), b[size_t(r)].data(), out[size_t(r)].data() + 64});
                SelectBitsRows(isa, m.bits.data(), size_t(n), rows.data(), count);
                for (int r = 0; r < count; ++r)
                    for (size_t k = 0; k < out[size_t(r)].size(); ++k) {
                        const bool inside = k >= 64 && k < 64 + size_t(n);
                        const size_t j = k - 64;
                        const uint8_t want = !inside            ? before[size_t(r)][k]
                                             : m.plain[j] ? a[size_t(r)][j]
                                                          : b[size_t(r)][j];
                        ASSERT_EQ(out[size_t(r)][k], want) << "n " << n << " row " << r << " byte " << k;
                    }
            }
    }
}

// Flipping [a, b) changes exactly those bits, within a word, across words and empty.
TEST(SelectBits, FlipBitsFlipsTheRangeOnly) {
    SplitMix rng(19);
    struct Range {
        int64_t a, b;
    } ranges[] = {{0, 0}, {5, 5}, {0, 1}, {63, 64}, {0, 64}, {3, 60}, {60, 70}, {64, 128}, {1, 255}, {100, 300}};
    for (const Range &r : ranges) {
        std::vector<uint64_t> bits(6), before;
        for (auto &w : bits) w = rng.Next();
        before = bits;
        FlipBits(bits.data(), r.a, r.b);
        for (int64_t p = 0; p < 64 * 6; ++p) {
            const bool was = (before[size_t(p / 64)] >> (p % 64)) & 1, is = (bits[size_t(p / 64)] >> (p % 64)) & 1;
            ASSERT_EQ(is, was != (p >= r.a && p < r.b)) << "[" << r.a << ", " << r.b << ") bit " << p;
        }
    }
}

// The mask mirrored about bit c from one side, for centres in every word
// position and at the edges, against bit |p - c| read one by one; on every
// path, with rows long enough for four-word blocks on both sides.
TEST(SelectBits, MirrorBitsReadsTheSideAtTheDistanceFromTheCentre) {
    SplitMix rng(13);
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        for (int32_t words : {1, 2, 5, 9, 14})
            for (int64_t c = 0; c < 64 * words; c += (c < 70 || c % 64 > 60 ? 1 : 13)) {
                const size_t sideWords = size_t((std::max<int64_t>(c, 64 * words - c) + 191) / 64);
                std::vector<uint64_t> store(sideWords + 1);
                for (auto &w : store) w = rng.Next();
                store[0] = 0;
                const uint64_t *side = store.data() + 1;
                std::vector<uint64_t> bits(size_t(words), 0);
                MirrorBits(isa, side, c, bits.data(), words);
                for (int64_t p = 0; p < 64 * words; ++p) {
                    const int64_t x = p >= c ? p - c : c - p;
                    ASSERT_EQ((bits[size_t(p) >> 6] >> (p & 63)) & 1, (side[size_t(x) >> 6] >> (x & 63)) & 1)
                        << IsaName(isa) << " words " << words << " centre " << c << " bit " << p;
                }
            }
    }
}

// A row pair's select through one mask read from any bit offset: luma rows
// by the bits, chroma rows by the even ones, for lengths around the 128-column
// steps (the last one moved left onto the one before) and every row count the
// pair takes, on every path, with the bytes around each output row untouched.
TEST(SelectBits, PairSelectsLumaByTheBitsAndChromaByTheEvenOnes) {
    SplitMix rng(23);
    struct Shape {
        int luma, chroma;
    } shapes[] = {{2, 4}, {2, 0}, {1, 2}, {1, 0}};
    for (Isa isa : {Isa::Sse2, Isa::Avx2, Isa::Avx512}) {
        if (!IsaSupported(isa)) continue;
        SCOPED_TRACE(IsaName(isa));
        for (const Shape &shape : shapes)
            for (size_t p : {size_t(0), size_t(2), size_t(62), size_t(64), size_t(100)})
                for (size_t n : {1, 2, 63, 64, 65, 66, 97, 127, 128, 129, 130, 191, 255, 256, 257, 700, 1001, 4096 - 100}) {
                    if (p + n > kSelectPairCols) continue;
                    std::vector<uint64_t> bits(kSelectPairCols / 64 + 2);
                    for (auto &w : bits) w = rng.Next();
                    const size_t cn = (n + 1) / 2;
                    const int count = shape.luma + shape.chroma;
                    const size_t rowCount = static_cast<size_t>(count);
                    std::vector<std::vector<uint8_t>> a(rowCount), b(rowCount), out(rowCount), before;
                    std::vector<SelectRow> rows;
                    for (int r = 0; r < count; ++r) {
                        const size_t len = r < shape.luma ? n : cn;
                        for (auto *v : {&a[size_t(r)], &b[size_t(r)]}) {
                            v->resize(len);
                            for (auto &x : *v) x = rng.Byte();
                        }
                        out[size_t(r)].resize(len + 128);
                        for (auto &x : out[size_t(r)]) x = rng.Byte();
                    }
                    before = out;
                    for (int r = 0; r < count; ++r)
                        rows.push_back({a[size_t(r)].data(), b[size_t(r)].data(), out[size_t(r)].data() + 64});
                    SelectBitsPair(isa, bits.data(), p, n, rows.data(), shape.luma, rows.data() + shape.luma,
                                   shape.chroma);
                    for (int r = 0; r < count; ++r) {
                        const bool chroma = r >= shape.luma;
                        const size_t len = chroma ? cn : n;
                        for (size_t k = 0; k < out[size_t(r)].size(); ++k) {
                            const size_t j = k - 64, bit = p + (chroma ? 2 * j : j);
                            const bool inside = k >= 64 && j < len;
                            const uint8_t want = !inside                           ? before[size_t(r)][k]
                                                 : (bits[bit >> 6] >> (bit & 63)) & 1 ? a[size_t(r)][j]
                                                                                      : b[size_t(r)][j];
                            ASSERT_EQ(out[size_t(r)][k], want) << "luma rows " << shape.luma << " chroma rows "
                                                               << shape.chroma << " p " << p << " n " << n
                                                               << " row " << r << " byte " << k;
                        }
                    }
                }
    }
}

}  // namespace
}  // namespace efx::test
