// Division by a divisor fixed for a whole call, as one multiply and a shift.
#pragma once

#include <bit>
#include <cstdint>

namespace efx {

// floor(n / 3) for a 16-bit n. WebAssembly has no high-half multiply: its
// compilers scalarise a vector division by 3 into one remainder per lane, so
// there the multiply by ceil(2^17 / 3) in 32 bits is spelt out (exact for
// n < 2^16); elsewhere the compiler's own division by a constant.
inline uint16_t DivideBy3(uint16_t n) {
#if defined(__wasm__)
    return uint16_t((uint32_t(n) * 0xAAABu) >> 17);
#else
    return uint16_t(n / 3);
#endif
}

// floor(n / d) for 0 <= n < 2^bits, exactly: with s = bits + bitlength(d) and
// m = floor(2^s / d) + 1, n*m >> s = floor(n/d + n*e/(d*2^s)) where the extra
// term n*e/(d*2^s) < 1/d, too small to reach the next integer. bits <= 30,
// so m <= 2^(bits + 1) + 1 fits in 32 bits and a loop of divisions
// vectorises as 32 x 32 -> 64-bit multiplies.
class FixedDivisor {
public:
    FixedDivisor() = default;
    FixedDivisor(uint32_t d, int bits) {
        shift_ = bits + int(std::bit_width(d));
        magic_ = uint32_t(((uint64_t(1) << shift_) / d) + 1);
    }
    uint32_t Floor(uint32_t n) const { return uint32_t((uint64_t(n) * uint64_t(magic_)) >> shift_); }
    // Truncation toward zero for |n| < 2^bits.
    int32_t Trunc(int32_t n) const { return n >= 0 ? int32_t(Floor(uint32_t(n))) : -int32_t(Floor(uint32_t(-n))); }

private:
    uint32_t magic_ = 1;
    int shift_ = 0;
};

}  // namespace efx
