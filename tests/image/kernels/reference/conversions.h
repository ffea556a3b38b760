/// The conversion words of the image kernels, each written once, from its definition.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace zel::test::reference {

/// 32-bit floats for every type but 64f, whose maps and arithmetic are doubles.
template <class T>
using WorkingOf = std::conditional_t<std::is_same_v<T, double>, double, float>;

/// Nearest, ties to even (the default rounding mode). `v` must be finite and fit in 64 bits.
template <class Real>
int64_t nearestEven(Real v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

/// Toward zero.
template <class Real>
int64_t truncated(Real v) {
  return static_cast<int64_t>(std::trunc(v));
}

/// v + 0.5 formed in the precision of `Real`, then truncated.
template <class Real>
int64_t plusHalfTruncated(Real v) {
  const Real sum = v + Real(0.5);
  return truncated(sum);
}

/// v + 0.5 formed in the precision of `Real`, then the largest integer not above it.
template <class Real>
int64_t plusHalfRoundedDown(Real v) {
  const Real sum = v + Real(0.5);
  return static_cast<int64_t>(std::floor(sum));
}

/// Clamped to the range of the integer type `T`.
template <class T>
T saturated(int64_t v) {
  static_assert(std::is_integral_v<T>);
  if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

/// The low 8 or 16 bits of `v`, unclamped.
template <class T>
T lowBitsKept(int64_t v) {
  static_assert(std::is_integral_v<T>);
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint64_t>(v)));
}

}  // namespace zel::test::reference
