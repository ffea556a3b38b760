/// A resize computed one voxel at a time from its definition, in doubles and 64-bit integers.
#pragma once

#include <array>
#include <cmath>

#include "support/guarded.h"

namespace zel::test {

struct Mapping {
  std::array<double, 3> factor;
  std::array<double, 3> shift = {};
};

inline double cubicWeight(int32_t code, double t) {
  if (t >= 2) return 0;
  if (code == InterCubic) return t < 1 ? (t + 1) * (t - 1) * (t - 2) / 2 : -(t - 1) * (t - 2) * (t - 3) / 6;
  const double b = code == InterBSpline ? 1 : code == InterCubicBC ? 0.5 : 0;
  const double c = code == InterBSpline ? 0 : code == InterCubicBC ? 0.3 : 0.5;
  if (t < 1) return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + 6 - 2 * b) / 6;
  return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t - (12 * b + 48 * c) * t + 8 * b + 24 * c) / 6;
}

/// What one destination index takes from its axis of the source.
struct Taps {
  int count;
  int index[4];
  double weight[4];
  bool clamped = false;

  Taps(int d, double factor, double shift, int size, int32_t code)
      : count(code == InterNearest  ? 1
              : code == InterLinear ? 2
                                    : 4) {
    const double centre = (d + 0.5) * (1 / factor), offset = -shift / factor;
    const double position = code == InterNearest ? centre + offset - 1e-10 : centre + (offset - 0.5);
    for (int k = 0; k < count; ++k) {
      const int tap = static_cast<int>(std::floor(position)) + k - (count == 4);
      const double distance = std::abs(position - tap);
      index[k] = std::clamp(tap, 0, size - 1);
      weight[k] = count == 1 ? 1 : count == 2 ? 1 - distance : cubicWeight(code, distance);
      clamped |= index[k] != tap;
    }
  }

  int64_t fixedLerp(int64_t p0, int64_t p1, int shift) const {
    const auto w = static_cast<int64_t>(weight[1] * 16384 + 1e-7);
    return (p0 * (16384 - w) + p1 * w + (1 << (shift - 1))) >> shift;
  }
};

template <class T>
double exactValue(const GuardedVolume<T>& src, const Taps& x, const Taps& y, const Taps& z) {
  double sum = 0;
  for (int k = 0; k < z.count; ++k) {
    for (int j = 0; j < y.count; ++j) {
      const T* const row = &src(0, y.index[j], z.index[k]);
      for (int i = 0; i < x.count; ++i) sum += z.weight[k] * y.weight[j] * x.weight[i] * row[x.index[i]];
    }
  }
  return sum;
}

/// Linear on bytes: the interior keeps six more bits between its steps, the frame none.
template <class T>
int64_t fixedPointValue(const GuardedVolume<T>& src, const Taps& x, const Taps& y, const Taps& z) {
  const int kept = x.clamped || y.clamped ? 0 : 6;
  const auto row = [&](int j, int k) {
    return x.fixedLerp(src(x.index[0], y.index[j], z.index[k]), src(x.index[1], y.index[j], z.index[k]),
                       14 - kept);
  };
  const auto plane = [&](int k, int shift) { return y.fixedLerp(row(0, k), row(1, k), shift); };
  return z.clamped ? plane(0, 14 + kept) : z.fixedLerp(plane(0, 14), plane(1, 14), 14 + kept);
}

/// The least and the greatest value that a voxel may have.
template <class T>
std::array<double, 2> allowedRange(const GuardedVolume<T>& src, const Taps& x, const Taps& y, const Taps& z) {
  if (std::is_same_v<T, uint8_t> && x.count == 2) {
    const auto value = static_cast<double>(fixedPointValue(src, x, y, z));
    return {value, value};
  }
  const double value = exactValue(src, x, y, z);
  if (x.count == 1) return {value, value};

  const double top = std::is_integral_v<T> ? std::numeric_limits<T>::max() : 1;
  const double error = 2e-6 * top;
  if (!std::is_integral_v<T>) return {value - error, value + error};
  const double half = x.clamped || y.clamped ? 0.5 : 0;
  const auto convert = [&](double v) { return std::clamp(std::floor(v + half), 0.0, top); };
  return {convert(value - error), convert(value + error)};
}

}  // namespace zel::test
