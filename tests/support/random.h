#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace zel::test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Test data that is the same on every run and in every build.
class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}

  /// Uniform in low..high, both included for integers.
  template <class T>
  T between(T low, T high) {
    if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(low + static_cast<int64_t>(engine_() % (int64_t{high} - low + 1)));
    } else {
      return static_cast<T>(low + (double{high} - low) * (static_cast<double>(engine_()) * 0x1p-32));
    }
  }

  /// Any value of an integer type; -1..1 for a floating-point one.
  template <class T>
  T value() {
    if constexpr (std::is_integral_v<T>) {
      return between(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    } else {
      return between<T>(-1, 1);
    }
  }

  template <class T>
  std::vector<T> values(size_t count) {
    std::vector<T> result(count);
    for (T& element : result) element = value<T>();
    return result;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace zel::test
