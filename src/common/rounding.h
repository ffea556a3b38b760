/// Conversions from floating point to integer, each under the name of its rule.
///
/// They are defined for every input: NaN and values beyond 32 bits give INT32_MIN. Limit a value
/// with `clampOrLow` first when the result is an index or must saturate.
#pragma once

#include <smmintrin.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zel {

inline int32_t truncateToInt(float value) { return _mm_cvttss_si32(_mm_set_ss(value)); }
inline int32_t truncateToInt(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }

inline int32_t roundHalfEven(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }
inline int32_t roundHalfEven(double value) { return _mm_cvtsd_si32(_mm_set_sd(value)); }

/// The half is added in the precision of `value`.
inline int32_t addHalfAndTruncate(float value) { return truncateToInt(value + 0.5f); }
inline int32_t addHalfAndTruncate(double value) { return truncateToInt(value + 0.5); }

/// `value` limited to low..high, with NaN going to `low`.
template <class Real>
constexpr Real clampOrLow(Real value, Real low, Real high) {
  const Real raised = value > low ? value : low;
  return raised < high ? raised : high;
}

/// An integer limited to the range of the narrower type `T`.
template <class T, class Integer>
constexpr T saturate(Integer value) {
  return static_cast<T>(
      std::clamp<Integer>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace zel
