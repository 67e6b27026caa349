// Checks for the pictures of mask transitions: `from` and `to` made distinct
// in every visible sample, and a comparison of `out` with the picture that a
// per-pixel decision names, chroma following the even sites.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/frames.h"

namespace efx::test {

// Visible samples of `from` below 128 and of `to` at or above it, so that
// every sample tells which picture it came from; padding stays marked.
inline void MakeDistinct(TestFrame &from, TestFrame &to, SplitMix &rng) {
    from.FillRandom(rng);
    to.FillRandom(rng);
    for (int k = 0; k < 3; ++k) {
        GuardedPlane &fromK = from.Plane(k), &toK = to.Plane(k);
        for (int32_t r = 0; r < fromK.Shape().rows; ++r)
            for (int32_t c = 0; c < fromK.Shape().cols; ++c) {
                fromK.At(r, c) = uint8_t(fromK.At(r, c) & 0x7F);
                toK.At(r, c) = uint8_t(toK.At(r, c) | 0x80);
            }
    }
}

// Padding bytes of every plane set to `value`, so that a block copy of the
// frame shows in the padding of `out`.
inline void MarkPadding(TestFrame &f, uint8_t value) {
    for (int k = 0; k < 3; ++k) {
        GuardedPlane &p = f.Plane(k);
        for (int32_t r = 0; r < p.Shape().rows; ++r)
            for (int32_t c = p.Shape().cols; c < p.Shape().pitch; ++c) p.At(r, c) = value;
    }
}

// Every luma sample (i, j) inside `rows` x `cols` of `out` is the sample of
// `to` at the same byte when showsTo(i, j) and of `from` otherwise; every
// chroma sample (r, c) covering one follows showsTo(2r, 2c).
template <typename Decide>
testing::AssertionResult PictureIs(const TestFrame &out, const TestFrame &from, const TestFrame &to, int32_t rows,
                                   int32_t cols, Decide showsTo) {
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            const bool t = showsTo(i, j);
            if (out.Y().At(i, j) != (t ? to : from).Y().At(i, j))
                return testing::AssertionFailure() << "luma (" << i << ", " << j << ") should show "
                                                   << (t ? "to" : "from");
        }
    for (int k = 1; k < 3; ++k)
        for (int32_t r = 0; 2 * r < rows; ++r)
            for (int32_t c = 0; 2 * c < cols; ++c) {
                const bool t = showsTo(2 * r, 2 * c);
                if (out.Plane(k).At(r, c) != (t ? to : from).Plane(k).At(r, c))
                    return testing::AssertionFailure() << "chroma plane " << k << " (" << r << ", " << c
                                                       << ") should show " << (t ? "to" : "from");
            }
    return testing::AssertionSuccess();
}

template <typename Decide>
testing::AssertionResult PictureIs(const TestFrame &out, const TestFrame &from, const TestFrame &to, Decide showsTo) {
    return PictureIs(out, from, to, out.Height(), out.Width(), showsTo);
}

}  // namespace efx::test
