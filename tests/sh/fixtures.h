/*
 * Supplies the memory and input that the tests share: State sizes and initialises a library state,
 * Batch holds directions and evaluates them through such a state, and bitPatterns makes the
 * results comparable exactly. Buffers are allocated at their exact size, so that an access past
 * the end faults.
 */
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "support/guarded.h"
#include "support/random.h"
#include "zelrt.h"

namespace zel::test {

inline constexpr int32_t kMethods[] = {SHDirect, SHRecurr};
// The highest order that can be evaluated; recurrence states can be built for far higher ones.
inline constexpr int kHighestOrder = 15;

// Sums 2l + 1 over the orders 0 to `order`: order 2 gives 1 + 3 + 5 = 9.
constexpr int valuesUpTo(int order) { return (order + 1) * (order + 1); }

inline int32_t stateBytes(uint32_t maxOrder, int32_t method) {
  int32_t size = 0;
  EXPECT_EQ(zelrSHGetSize_32f(maxOrder, method, &size), StatusOk);
  return size;
}

/// An initialised state that ends at a faulting page.
class State {
 public:
  State(uint32_t maxOrder, int32_t method) : block_(stateBytes(maxOrder, method), Guard::After) {
    EXPECT_EQ(zelrSHInit_32f(get(), maxOrder, method), StatusOk);
  }

  SHState* get() const { return static_cast<SHState*>(block_.data()); }

 private:
  GuardedBytes block_;
};

/// Coordinate planes that end at faulting pages.
struct Batch {
  /// Random unit vectors.
  explicit Batch(int32_t size) : count(size), x(size), y(size), z(size) {
    Random random(size);
    for (int i = 0; i < count; ++i) setPolar(i, random.between(-1.0, 1.0), random.between(-M_PI, M_PI));
  }

  // Takes doubles and rounds once, on storing to the float planes.
  void set(int i, double atX, double atY, double atZ) { x[i] = atX, y[i] = atY, z[i] = atZ; }

  // Needs |height| <= 1; beyond that the root is NaN.
  void setPolar(int i, double height, double azimuth) {
    const double radius = std::sqrt(1 - height * height);
    set(i, radius * std::cos(azimuth), radius * std::sin(azimuth), height);
  }

  std::vector<float> basis(int order, const State& state) const {
    GuardedArray<float> values(count * valuesUpTo(order));
    EXPECT_EQ(zelrSH_32f(x.data(), y.data(), z.data(), count, values.data(), order, state.get()), StatusOk);
    return values.values();
  }

  int32_t count;
  GuardedArray<float> x, y, z;
};

/// For exact comparison: tells -0 from +0, and makes all NaNs equal.
template <class Floats>
std::vector<uint32_t> bitPatterns(const Floats& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(std::isnan(value) ? kNaN : value));
  return bits;
}

}  // namespace zel::test
