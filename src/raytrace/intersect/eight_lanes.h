/// Two four-lane values side by side, so that one formula serves packets of four rays and of eight.
#pragma once

#include <concepts>

#include "common/simd.h"
#include "common/simd_short.h"

namespace zel::intersect {

/// Has those operations of `Half` that the packets use. A scalar converts to eight equal lanes.
template <class Half>
struct Eight {
  Half first, second;

  Eight() = default;
  Eight(Half firstHalf, Half secondHalf) : first(firstHalf), second(secondHalf) {}
  template <std::convertible_to<Half> Scalar>
  Eight(Scalar value) : first(value), second(first) {}

  /// Of a mask. Each lane has two bits, which is what comes cheapest.
  int bits() const { return _mm_movemask_epi8(Short8::saturated(bitsOf(first.v), bitsOf(second.v)).v); }
  bool any() const { return (first | second).any(); }
  bool none() const { return !any(); }

  friend Eight operator+(Eight a, Eight b) { return {a.first + b.first, a.second + b.second}; }
  friend Eight operator-(Eight a, Eight b) { return {a.first - b.first, a.second - b.second}; }
  friend Eight operator*(Eight a, Eight b) { return {a.first * b.first, a.second * b.second}; }
  friend Eight operator&(Eight a, Eight b) { return {a.first & b.first, a.second & b.second}; }
  friend Eight operator|(Eight a, Eight b) { return {a.first | b.first, a.second | b.second}; }
  friend Eight andNot(Eight a, Eight b) { return {andNot(a.first, b.first), andNot(a.second, b.second)}; }

  friend Eight<Mask4> operator<(Eight a, Eight b) { return {a.first < b.first, a.second < b.second}; }
  friend Eight<Mask4> operator<=(Eight a, Eight b) { return {a.first <= b.first, a.second <= b.second}; }
  friend Eight<Mask4> operator==(Eight a, Eight b) { return {a.first == b.first, a.second == b.second}; }

  friend Eight min(Eight a, Eight b) { return {min(a.first, b.first), min(a.second, b.second)}; }
  friend Eight max(Eight a, Eight b) { return {max(a.first, b.first), max(a.second, b.second)}; }
  friend Eight abs(Eight a) { return {abs(a.first), abs(a.second)}; }
  friend Eight refinedReciprocal(Eight a) {
    return {refinedReciprocal(a.first), refinedReciprocal(a.second)};
  }
  friend Eight timesSignOf(Eight a, Eight b) {
    return {timesSignOf(a.first, b.first), timesSignOf(a.second, b.second)};
  }
};

template <class Half>
Eight<Half> select(Eight<Mask4> mask, Eight<Half> ifSet, Eight<Half> ifClear) {
  return {select(mask.first, ifSet.first, ifClear.first), select(mask.second, ifSet.second, ifClear.second)};
}

inline Eight<Float4> keep(Eight<Mask4> mask, Eight<Float4> a) {
  return {keep(mask.first, a.first), keep(mask.second, a.second)};
}

}  // namespace zel::intersect
