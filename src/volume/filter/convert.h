/// From sums to voxels. Every rule rounds to nearest with ties to even, and saturates; they differ in
/// the precision of the division.
#pragma once

#include <cstdint>

namespace zel::filter {

struct DivisorScale {
  enum class Mode : int32_t { One, PowerOfTwo, Other };

  Mode mode;
  int32_t shift;     ///< log2 of a PowerOfTwo; otherwise 0.
  int32_t rounding;  ///< Half of a PowerOfTwo.
  float scale;       ///< The reciprocal of any Other divisor; otherwise 1.
  float divisorF;

  /// `divisor` is not 0.
  static DivisorScale of(int32_t divisor);
};

/// Shifts by `shift` unless that is 0, and otherwise multiplies by `scale` in single precision.
void m6_ownpr_Convert_32s16s(const int32_t* sums, int16_t* dst, float scale, int32_t shift, int32_t length);

/// The same rule for a sum of 64 bits.
int16_t convertWideSum(const DivisorScale& divisor, int64_t sum);

/// Multiplies by `scale` in single precision.
void m6_ownrMullConvertNR_32f16s(const float* sums, int16_t* dst, int32_t length, float scale);

/// Divides exactly: by a power of two, or by `divisorF`.
int16_t m6_ownScaleSaturate_64s16s(const DivisorScale& divisor, int64_t sum);

/// The same rule for a row of 32-bit sums.
void scaleSaturateRow(const DivisorScale& divisor, const int32_t* sums, int16_t* dst, int32_t length);

}  // namespace zel::filter
