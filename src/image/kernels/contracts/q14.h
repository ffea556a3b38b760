/// The fixed-point arithmetic of the 8u kernels: weights in units of 1/16384, two to a lane.
#pragma once

#include "common/simd_short.h"
#include "image/kernels/contracts/gather.h"

namespace zel::image::kernel::q14 {

inline constexpr int32_t kOne = 1 << 14;

/// A row's sum loses this many bits, and then fits 16.
inline constexpr int kRowShift = 8;

/// The fraction bits of a window's sum, and one half in that scale.
inline constexpr int kSumShift = 14 + 14 - kRowShift;
inline constexpr int32_t kHalf = 1 << (kSumShift - 1);

/// Two signed 16-bit values for each of four pixels.
using Pairs = Short8;

inline Pairs pairsOf(Int4 first, Int4 second) { return _mm_blend_epi16(first.v, (second << 16).v, 0xaa); }

/// Two of the four 8u taps that each lane holds.
template <int First, int Second>
Pairs pairsOfTaps(Int4 taps) {
  return pickBytes<First, kZeroByte, Second, kZeroByte>(taps).v;
}

}  // namespace zel::image::kernel::q14
