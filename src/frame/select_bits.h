// Per-byte selection between two rows by a mask of one bit per column,
// drawn from runs: each run toggles the bits at its two ends and one prefix
// XOR over the words fills it in, so a row whose picture changes every few
// bytes costs two bit flips per run, not a byte store per column. Chroma
// takes the bits of the even columns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/isa.h"

namespace efx {

// Bit p of a row mask is bit p % 64 of word p / 64. Toggles at ascending
// bits, into words that start zeroed: the current word is kept in a register
// and stored whole after every toggle, so toggles close together wait on no
// load of the word before.
class BitToggles {
public:
    explicit BitToggles(uint64_t *bits) : bits_(bits) {}
    void Toggle(int32_t p) {
        const int32_t w = p >> 6;
        word_ = w == at_ ? word_ : 0;
        at_ = w;
        word_ ^= uint64_t(1) << (p & 63);
        bits_[w] = word_;
    }

private:
    uint64_t *bits_;
    uint64_t word_ = 0;
    int32_t at_ = 0;
};

// Turns toggles into the mask: bit p becomes the XOR of toggles 0 ... p,
// over `words` words.
inline void PrefixXor(uint64_t *bits, int32_t words) {
    uint64_t carry = 0;
    for (int32_t k = 0; k < words; ++k) {
        uint64_t x = bits[k];
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        x ^= carry;
        carry = uint64_t(0) - (x >> 63);
        bits[k] = x;
    }
}

// The 32 even bits of x, in order, in the low half.
inline uint64_t EvenBitsOf(uint64_t x) {
    x &= 0x5555555555555555ull;
    x = (x | (x >> 1)) & 0x3333333333333333ull;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return x;
}

// half bit c = bits bit 2c, for `halfWords` words of half (bits must hold
// 2 * halfWords words).
inline void EvenBits(const uint64_t *bits, uint64_t *half, int32_t halfWords) {
    for (int32_t k = 0; k < halfWords; ++k) half[k] = EvenBitsOf(bits[2 * k]) | (EvenBitsOf(bits[2 * k + 1]) << 32);
}

// The same on the instruction-set path `isa` (one bit extract per word from AVX2 on).
void EvenBits(Isa isa, const uint64_t *bits, uint64_t *half, int32_t halfWords);

// The 64 mask bits from bit p on (bits must hold the word after p's).
inline uint64_t BitsFrom(const uint64_t *bits, size_t p) {
    const size_t w = p >> 6, s = p & 63;
    return s == 0 ? bits[w] : (bits[w] >> s) | (bits[w + 1] << (64 - s));
}

// x with its 64 bits in the opposite order.
inline uint64_t ReverseBits(uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(x);
}

// Words [w0, w1) of MirrorBits below.
inline void MirrorWords(const uint64_t *side, int64_t c, uint64_t *bits, int32_t w0, int32_t w1) {
    for (int32_t w = w0; w < w1; ++w) {
        const int64_t p = int64_t(64) * w;
        if (p >= c) {
            bits[w] = BitsFrom(side, size_t(p - c));
        } else if (p + 63 < c) {
            bits[w] = ReverseBits(BitsFrom(side, size_t(c - p - 63)));
        } else {  // the word holding bit c: the left part mirrored, bit c and on as they are
            const int64_t q = c - p;
            bits[w] = (ReverseBits(BitsFrom(side - 1, size_t(q + 1))) & ((uint64_t(1) << q) - 1)) | (side[0] << q);
        }
    }
}

// A mask symmetric about bit c (0 <= c < 64 * words) from one side of it:
// bit p of `bits` = bit |p - c| of `side`, for `words` words. side[-1] must
// be readable and zero, and `side` must hold the bits up to
// max(c, 64 * words - c) + 127.
inline void MirrorBits(const uint64_t *side, int64_t c, uint64_t *bits, int32_t words) {
    MirrorWords(side, c, bits, 0, words);
}

// The same on the instruction-set path `isa` (from AVX2 on, four words at a
// time: both sides shifted across words, the left one's 256 bits reversed).
void MirrorBits(Isa isa, const uint64_t *side, int64_t c, uint64_t *bits, int32_t words);

// dst[k] = bit k of `bits` ? a[k] : b[k] for k < n; nothing else is read
// from the rows or written. `bits` must hold the word after bit n - 1's.
void SelectBits(Isa isa, const uint8_t *a, const uint8_t *b, const uint64_t *bits, uint8_t *dst, size_t n);

// One row of a select: the picture of set bits, the other one, the output.
struct SelectRow {
    const uint8_t *a, *b;
    uint8_t *dst;
};

// SelectBits of `count` rows by the same mask. Below AVX-512 the bits are
// spread to bytes once, a piece at a time, for all the rows.
void SelectBitsRows(Isa isa, const uint64_t *bits, size_t n, const SelectRow *rows, int count);

// Widest select of SelectBitsPair.
constexpr size_t kSelectPairCols = 4096;

// The rows of a mirrored row pair selected by one mask read from bit p on
// (any offset): columns [0, n) of `lumaRows` (1 or 2) luma rows by bits
// p ... p + n - 1, and columns [0, (n + 1)/2) of `chromaRows` (0, 2 or 4)
// chroma rows by the even ones of them (p even). n <= kSelectPairCols;
// `bits` must hold the two words after bit p + n - 1's. From AVX2 on, the
// rows are blended 128 luma columns a step from one read of the mask, the
// chroma mask by bit extracts, the last step moved left onto the one before.
void SelectBitsPair(Isa isa, const uint64_t *bits, size_t p, size_t n, const SelectRow *luma, int lumaRows,
                    const SelectRow *chroma, int chromaRows);

// One step out or none for each of `count` kept edges: s[i] += d; where it
// reaches 0, e[i] grows by one and s[i] drops by 2 e[i] + 1. The stepped
// edges' new e are written to `stepped` in order (room for count + 16) and
// counted, one edge at a time (the SSE2 path).
inline int32_t StepEdges(int32_t *s, int32_t *e, int32_t count, int32_t d, int32_t *stepped) {
    int32_t steps = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t sk = s[k] + d, ek = e[k];
        const int32_t c = sk >= 0;
        ek += c;
        sk -= c * (2 * ek + 1);
        stepped[steps] = ek;
        steps += c;
        e[k] = ek;
        s[k] = sk;
    }
    return steps;
}

// The same on the instruction-set path `isa`: AVX2 takes 8 edges a step, AVX-512 16.
int32_t StepEdgesOut(Isa isa, int32_t *s, int32_t *e, int32_t count, int32_t d, int32_t *stepped);

// Flips bits [a, b) (a <= b).
inline void FlipBits(uint64_t *bits, int64_t a, int64_t b) {
    if (a >= b) return;
    const int64_t wa = a >> 6, wb = (b - 1) >> 6;
    const uint64_t first = ~uint64_t(0) << (a & 63), last = ~uint64_t(0) >> (63 - ((b - 1) & 63));
    if (wa == wb) {
        bits[wa] ^= first & last;
        return;
    }
    bits[wa] ^= first;
    for (int64_t w = wa + 1; w < wb; ++w) bits[w] = ~bits[w];
    bits[wb] ^= last;
}

}  // namespace efx
