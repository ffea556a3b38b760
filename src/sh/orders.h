/// Orders as compile-time constants, so that the code of each one is straight-line.
#pragma once

#include <array>
#include <type_traits>
#include <utility>

#include "sh/state.h"

namespace zel {

/// The number of basis functions of orders 0 to `order`.
constexpr int basisSize(int order) { return (order + 1) * (order + 1); }

/// Where Y(l, m), -l <= m <= l, lies among them.
constexpr int basisIndex(int l, int m) { return l * l + l + m; }

inline constexpr int kMaxBasisSize = basisSize(kMaxOrder);

template <int Value>
using Constant = std::integral_constant<int, Value>;

/// Calls `step(Constant<i>)` for i = First to Last.
template <int First, int Last, class Step>
void unroll(const Step& step) {
  [&]<int... I>(std::integer_sequence<int, I...>) { (step(Constant<First + I>{}), ...); }
  (std::make_integer_sequence<int, Last - First + 1>{});
}

/// The array of `entryOf(Constant<order>)` for every order that can be evaluated.
template <class EntryOf>
constexpr auto tableByOrder(const EntryOf& entryOf) {
  return [&]<int... Order>(std::integer_sequence<int, Order...>) {
    return std::array{entryOf(Constant<Order>{})...};
  }
  (std::make_integer_sequence<int, kMaxOrder + 1>{});
}

}  // namespace zel
