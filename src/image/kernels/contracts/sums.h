/// Weighted sums over a window. Floats are rounded after every operation, so the order in which the
/// terms are added is part of a kernel's result.
#pragma once

#include <array>

#include "image/kernels/contracts/pixels.h"

namespace zel::image::kernel {

inline constexpr auto kAdjacentPairs = [](const auto& t) { return (t[0] + t[1]) + (t[2] + t[3]); };
inline constexpr auto kAlternatePairs = [](const auto& t) { return (t[0] + t[2]) + (t[1] + t[3]); };
inline constexpr auto kInOrder = [](const auto& t) {
  auto sum = t[0];
  for (size_t k = 1; k < t.size(); ++k) sum = sum + t[k];
  return sum;
};

/// The sum of `term(k) * weights[k]` in the order of `add`.
template <class Value, size_t Taps, class Add, class Term>
Value weightedSum(const std::array<Value, Taps>& weights, Add add, const Term& term) {
  return add(arrayOf<Taps>([&](int k) { return term(k) * weights[k]; }));
}

/// Each row with the x weights, added by `addTaps`; then the rows with the y weights, by `addRows`.
template <class F, class Lanes, size_t Taps, class AddTaps, class AddRows>
Lanes windowSum(const Windows<F>& windows, const std::array<Lanes, Taps>& wx,
                const std::array<Lanes, Taps>& wy, AddTaps addTaps, AddRows addRows) {
  return weightedSum(wy, addRows, [&](int row) {
    const auto taps = windows.template taps<Taps>(row);
    return weightedSum(wx, addTaps, [&](int k) { return taps[k]; });
  });
}

inline constexpr int kCubicTaps = 4;

template <class Value>
using CubicWeights = std::array<Value, kCubicTaps>;

/// A 4 x 4 window in the order that its format has in both cubic methods.
template <class F, class Lanes>
Lanes cubicWindowSum(const Windows<F>& windows, const CubicWeights<Lanes>& wx,
                     const CubicWeights<Lanes>& wy) {
  constexpr bool kDouble = F::template kHolds<double>;
  if constexpr (F::kInterleaved) {
    if constexpr (kDouble)
      return windowSum(windows, wx, wy, kInOrder, kInOrder);
    else
      return windowSum(windows, wx, wy, kAdjacentPairs, kAdjacentPairs);
  } else {
    if constexpr (kDouble)
      return windowSum(windows, wx, wy, kAlternatePairs, kAlternatePairs);
    else
      return windowSum(windows, wx, wy, kAdjacentPairs, kAlternatePairs);
  }
}

}  // namespace zel::image::kernel
