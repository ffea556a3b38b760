/// The integer arithmetic of linear interpolation on bytes.
///
/// Weights are Q14. Between the passes the interior keeps samples in Q6: 64 times the voxel value,
/// in 16 bits. Every step adds half of the last bit that it keeps.
#pragma once

#include <cstddef>

#include "common/simd_short.h"
#include "volume/resize/weights.h"

namespace zel::resize {

inline constexpr int kSampleBits = 6;
inline constexpr int kRowShift = kWeightBits - kSampleBits;
inline constexpr int kFinalShift = kWeightBits + kSampleBits;

struct alignas(16) FixedPointConstants {
  uint8_t CONST_6[16];    ///< Selects bytes 0 to 2 of two 4-byte pixels.
  uint8_t CONST_9[16];    ///< Selects byte 3 of two 4-byte pixels.
  int32_t CONST_05b[4];   ///< The half for kRowShift.
  int32_t CONST_05b1[4];  ///< The half for kFinalShift.
  int32_t CONST_05w[4];   ///< The half for kWeightBits.
};

inline constexpr FixedPointConstants CONST_TABLE{
    .CONST_6 = {0xff, 0xff, 0xff, 0, 0xff, 0xff, 0xff, 0},
    .CONST_9 = {0, 0, 0, 0xff, 0, 0, 0, 0xff},
    .CONST_05b = {0x80, 0x80, 0x80, 0x80},
    .CONST_05b1 = {0x80000, 0x80000, 0x80000, 0x80000},
    .CONST_05w = {0x2000, 0x2000, 0x2000, 0x2000},
};

/// Two voxels to a Q6 sample.
inline int16_t lerpToSample(int32_t p0, int32_t p1, LinearWeightPair weights) {
  return static_cast<int16_t>((p0 * weights.w0 + p1 * weights.w1 + CONST_TABLE.CONST_05b[0]) >> kRowShift);
}

/// Four pairs of voxels to Q6 samples.
inline Int4 lerpToSamples(Short8 voxelPairs, Short8 weightPairs) {
  return (multiplyAddPairs(voxelPairs, weightPairs) + Int4::load(CONST_TABLE.CONST_05b)) >> kRowShift;
}

// The eight-lane forms below are exact. They use p0 * (one - w) + p1 * w = p0 * one + (p1 - p0) * w,
// whose first term has no bits to lose, so that the rest fits the high half of one 16-bit product.

/// Interpolates two values and keeps their scale: Q6 samples, or voxels.
struct LerpKeepingScale {
  int32_t weight;

  template <class Integer>
  Integer operator()(Integer p0, Integer p1) const {
    return (p0 * (kWeightOne - weight) + p1 * weight + CONST_TABLE.CONST_05w[0]) >> kWeightBits;
  }

  Short8 operator()(Short8 p0, Short8 p1) const {
    const Short8 rise = p1 - p0;
    return p0 + multiplyRounded(rise + rise, weight);
  }
};

/// Interpolates two Q6 samples to a voxel.
struct LerpToVoxel {
  int32_t weight;

  template <class Integer>
  Integer operator()(Integer p0, Integer p1) const {
    return (p0 * (kWeightOne - weight) + p1 * weight + CONST_TABLE.CONST_05b1[0]) >> kFinalShift;
  }

  Short8 operator()(Short8 p0, Short8 p1) const {
    constexpr int32_t kHalf = CONST_TABLE.CONST_05b1[0] >> kWeightBits;
    const Short8 fall = p0 - p1;  // Both factors are negated: 2 * kWeightOne fits only below zero.
    return (p0 + kHalf + multiplyHigh(fall + fall, -2 * weight)) >> kSampleBits;
  }
};

}  // namespace zel::resize
