/// The weights of the source taps around a position i + f, for a fraction f in 0..1.
#pragma once

#include <cstdint>

#include "common/rounding.h"

namespace zel::resize {

/// For the taps i - 1, i, i + 1 and i + 2.
struct alignas(16) CubicWeights {
  float w[4];
};

/// For the taps i and i + 1, in Q14. They sum to exactly one.
struct LinearWeightPair {
  int16_t w0, w1;
};

inline constexpr int kWeightBits = 14;
inline constexpr int32_t kWeightOne = 1 << kWeightBits;

/// The Q14 weight of tap i + 1: 0 to kWeightOne, both included.
inline uint16_t weightQ14(double fraction) {
  constexpr double kTolerance = 1e-7;  // For fractions that rounding left just short of a step.
  return static_cast<uint16_t>(truncateToInt(fraction * kWeightOne + kTolerance));
}

inline LinearWeightPair weightPairQ14(double fraction) {
  const uint16_t weight = weightQ14(fraction);
  return {static_cast<int16_t>(kWeightOne - weight), static_cast<int16_t>(weight)};
}

/// Turns `count` fractions into weights.
using CubicWeightFunction = void(const float* fr, int32_t count, CubicWeights* out);

CubicWeightFunction m6_ownpi_Cubic0Kernel;  ///< InterCubic
CubicWeightFunction m6_ownpi_Cubic1Kernel;  ///< InterBSpline
CubicWeightFunction m6_ownpi_Cubic2Kernel;  ///< InterCatmullRom
CubicWeightFunction m6_ownpi_Cubic3Kernel;  ///< InterCubicBC

/// The function for one of those four codes.
CubicWeightFunction* cubicWeightFunction(int32_t interpolation);

}  // namespace zel::resize
