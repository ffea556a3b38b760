/// A resize computed one voxel at a time, in the order of operations that fixes every bit: the
/// weights in double and single precision, the pass along x, then y, then the blend along z, with the
/// frame and the interior each rounding in their own way.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "support/guarded.h"

namespace zel::test {

struct Mapping {
  std::array<double, 3> factor;
  std::array<double, 3> shift = {};
};

/// The B,C cubics and the Lagrange cubic at a distance t from a tap, nested as they are evaluated.
inline double cubicKernel(int32_t code, double t) {
  if (t >= 2) return 0;
  const bool near = t < 1;
  switch (code) {
    case InterCubic:
      return near ? ((0.5 * t) * t - t - 0.5) * t + 1
                  : ((-0.16666666666666666 * t) * t + t - 1.8333333333333333) * t + 1;
    case InterBSpline:
      return near ? ((0.5 * t) * t - t) * t + 0.6666666666666666
                  : ((-0.16666666666666666 * t) * t + t) * t + (1.3333333333333333 - t - t);
    case InterCatmullRom:
      return near ? (1.5 * t - 2.5) * t * t + 1 : ((-0.5 * t + 2.5) * t - 4) * t + 2;
    default:
      return near ? (0.95 * t - 1.7) * t * t + 0.8333333333333334
                  : ((-0.38333333333333336 * t + 2) * t - 3.4) * t + 1.8666666666666667;
  }
}

/// The weights of the taps i - 1 to i + 2 for the fraction f: distances in floats, the kernel in doubles.
inline std::array<float, 4> cubicWeights(int32_t code, float fraction) {
  const float first = -1 - fraction;
  std::array<float, 4> w;
  for (int k = 0; k < 4; ++k)
    w[k] = static_cast<float>(cubicKernel(code, std::abs(first + static_cast<float>(k))));
  return w;
}

/// The Q14 weight of the second tap.
inline int32_t weightQ14(double fraction) { return static_cast<int32_t>(fraction * 16384 + 1e-7); }

/// One axis of the destination box and the taps of its voxels.
struct ModelAxis {
  int32_t first = 0, count = 0, size = 0;
  std::vector<int32_t> nearest, tap;  ///< The nearest voxel; the first tap i of floor(s').
  std::vector<double> fraction;       ///< s' - i.
  int32_t lead = 0, trail = 0;        ///< Voxels whose taps reach before the source, or after it.

  ModelAxis(int32_t start, int32_t end, double factor, double shift, int32_t srcSize, bool cubic)
      : first(start), count(end - start), size(srcSize) {
    const double scale = 1 / factor, offset = (0 - shift) / factor;
    const double low = cubic ? 1 : 0, high = srcSize - (cubic ? 2 : 1);
    for (int32_t d = start; d < end; ++d) {
      const double centre = (d + 0.5) * scale;
      // Only an edge within 1e-10 of a centre can reach past the source; the library keeps it inside.
      nearest.push_back(std::clamp(static_cast<int32_t>(centre + offset - 1e-10), 0, srcSize - 1));
      const double position = centre + (offset - 0.5);
      tap.push_back(static_cast<int32_t>(std::floor(position)));
      fraction.push_back(position - tap.back());
      lead += position < low;
      trail += position >= high;
    }
    trail = std::min(trail, count - lead);  // A voxel that is both counts as leading.
  }

  float frac(int32_t i) const { return static_cast<float>(fraction[i]); }
  /// Also for sources of one or two voxels, where a cubic has no interior: their taps clamp like any other.
  int32_t clampedTap(int32_t i, int k) const { return std::clamp(tap[i] + k, 0, size - 1); }
  bool inFrame(int32_t i) const { return i < lead || i >= count - trail; }
};

/// The destination box: centres inside the mapped, clipped source region and inside `dst`.
inline std::optional<std::array<std::array<int32_t, 2>, 3>> modelBox(VolumeSize srcSize, Cuboid src,
                                                                     Cuboid dst, const Mapping& map) {
  const int32_t srcStart[] = {src.x, src.y, src.z};
  const int32_t srcExtent[] = {std::min(src.width, srcSize.width - src.x),
                               std::min(src.height, srcSize.height - src.y),
                               std::min(src.depth, srcSize.depth - src.z)};
  const int32_t dstStart[] = {dst.x, dst.y, dst.z}, dstExtent[] = {dst.width, dst.height, dst.depth};
  std::array<std::array<int32_t, 2>, 3> box;
  for (int a = 0; a < 3; ++a) {
    const double start = srcStart[a] * map.factor[a] + map.shift[a];
    const double end = (srcStart[a] + srcExtent[a]) * map.factor[a] + map.shift[a];
    box[a] = {static_cast<int32_t>(std::max<double>(start, dstStart[a]) + 0.4999999999),
              static_cast<int32_t>(std::min<double>(end, dstStart[a] + dstExtent[a]) + 0.5000000001)};
    if (box[a][0] >= box[a][1]) return std::nullopt;
  }
  return box;
}

/// Saturates after a truncation toward zero.
template <class T>
T truncated(double value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else {
    return static_cast<T>(std::clamp<double>(std::trunc(value), 0, std::numeric_limits<T>::max()));
  }
}

/// The frame's rounding: a near half added in doubles.
template <class T>
T roundedInFrame(float value) {
  if constexpr (std::is_floating_point_v<T>) {
    return value;
  } else {
    return truncated<T>(double{value} + 0.5000001);
  }
}

template <class T>
class ResizeModel {
 public:
  ResizeModel(const GuardedVolume<T>& src, const Mapping& map, std::array<std::array<int32_t, 2>, 3> box,
              int32_t method)
      : src_(src),
        method_(method),
        cubic_(method > InterLinear),
        x_(box[0][0], box[0][1], map.factor[0], map.shift[0], src.size().width, cubic_),
        y_(box[1][0], box[1][1], map.factor[1], map.shift[1], src.size().height, cubic_),
        z_(box[2][0], box[2][1], map.factor[2], map.shift[2], src.size().depth, cubic_) {
    const ModelAxis* const axes[] = {&x_, &y_, &z_};
    for (int a = 0; a < 3 && cubic_; ++a) {
      for (int32_t i = 0; i < axes[a]->count; ++i)
        weights_[a].push_back(cubicWeights(method, axes[a]->frac(i)));
    }
  }

  /// Destination voxel (x, y, z) of the box, in absolute destination indexes.
  T at(int32_t x, int32_t y, int32_t z) const {
    const int32_t u = x - x_.first, v = y - y_.first, k = z - z_.first;
    if (method_ == InterNearest) return src_(x_.nearest[u], y_.nearest[v], z_.nearest[k]);
    return cubic_ ? cubicAt(u, v, k) : linearAt(u, v, k);
  }

 private:
  bool inFrame(int32_t u, int32_t v) const { return y_.inFrame(v) || x_.inFrame(u); }

  float voxel(int32_t x, int32_t y, int32_t z) const { return static_cast<float>(src_(x, y, z)); }

  // Linear. The frame blends with weights 1 - f and f; the interior and the direct frame add f times
  // the difference. Bytes use Q14 weights, and the interior keeps Q6 samples between its passes.

  static float byDifference(float p0, float p1, float f) { return p0 + (p1 - p0) * f; }
  static float byWeights(float p0, float p1, float f) { return p0 * (1 - f) + p1 * f; }
  static int32_t fixedLerp(int32_t p0, int32_t p1, int32_t w, int shift) {
    return (p0 * (16384 - w) + p1 * w + (1 << (shift - 1))) >> shift;
  }

  /// Along x or y in the frame, taps clamped to the edge.
  template <class Value>
  Value linearFrame(int32_t u, int32_t v, int32_t plane, bool direct) const {
    const bool isRow = y_.inFrame(v);
    const ModelAxis& along = isRow ? x_ : y_;
    const int32_t i = isRow ? u : v;
    const int32_t t0 = along.clampedTap(i, 0), t1 = along.clampedTap(i, 1);
    const auto at = [&](int32_t t) {
      const int32_t edge = v < y_.lead ? 0 : y_.size - 1;
      const int32_t column = u < x_.lead ? 0 : x_.size - 1;
      return isRow ? src_(t, edge, plane) : src_(column, t, plane);
    };
    if constexpr (std::is_integral_v<Value>) {
      return fixedLerp(at(t0), at(t1), weightQ14(along.fraction[i]), 14);
    } else {
      const float f = along.frac(i);
      const float p0 = at(t0), p1 = at(t1);
      if (!direct) return byWeights(p0, p1, f);
      if constexpr (std::is_integral_v<T>) {
        // Integers take their difference exactly before it meets the fraction.
        return p0 + static_cast<float>(int32_t{at(t1)} - int32_t{at(t0)}) * f;
      }
      return byDifference(p0, p1, f);
    }
  }

  /// Row `row` of `plane` resampled along x at column u of the interior.
  float linearRow(int32_t u, int32_t row, int32_t plane) const {
    return byDifference(voxel(x_.tap[u], row, plane), voxel(x_.tap[u] + 1, row, plane), x_.frac(u));
  }
  int32_t linearRowQ6(int32_t u, int32_t row, int32_t plane) const {
    const int32_t w1 = weightQ14(x_.fraction[u]);
    return (src_(x_.tap[u], row, plane) * (16384 - w1) + src_(x_.tap[u] + 1, row, plane) * w1 + 128) >> 8;
  }

  T linearAt(int32_t u, int32_t v, int32_t k) const {
    const bool frame = inFrame(u, v);
    const int32_t i = y_.tap[v];
    if (k < z_.lead || k >= z_.count - z_.trail) {
      const int32_t plane = z_.clampedTap(k, 0);
      if constexpr (std::is_same_v<T, uint8_t>) {
        if (frame) return static_cast<T>(linearFrame<int32_t>(u, v, plane, true));
        return static_cast<T>(
            fixedLerp(linearRowQ6(u, i, plane), linearRowQ6(u, i + 1, plane), weightQ14(y_.fraction[v]), 20));
      } else {
        if (frame) return roundedInFrame<T>(linearFrame<float>(u, v, plane, true));
        return truncated<T>(byDifference(linearRow(u, i, plane), linearRow(u, i + 1, plane), y_.frac(v)));
      }
    }
    const int32_t p0 = z_.tap[k], p1 = p0 + 1;
    if constexpr (std::is_same_v<T, uint8_t>) {
      const int32_t wz = weightQ14(z_.fraction[k]);
      if (frame)
        return static_cast<T>(
            fixedLerp(linearFrame<int32_t>(u, v, p0, false), linearFrame<int32_t>(u, v, p1, false), wz, 14));
      const auto sample = [&](int32_t plane) {
        return fixedLerp(linearRowQ6(u, i, plane), linearRowQ6(u, i + 1, plane), weightQ14(y_.fraction[v]),
                         14);
      };
      return static_cast<T>(std::clamp(fixedLerp(sample(p0), sample(p1), wz, 20), 0, 255));
    } else {
      const float wz = z_.frac(k);
      if (frame) {
        return roundedInFrame<T>(
            byWeights(linearFrame<float>(u, v, p0, false), linearFrame<float>(u, v, p1, false), wz));
      }
      const auto sample = [&](int32_t plane) {
        return byDifference(linearRow(u, i, plane), linearRow(u, i + 1, plane), y_.frac(v));
      };
      return truncated<T>(byWeights(sample(p0), sample(p1), wz));
    }
  }

  // Cubic. The interior sums in pairs, the frame in tap order, and the frame's top rows and side columns
  // add the weights of a tap that repeats an edge before they multiply.

  using Weights = std::array<float, 4>;

  static float inPairs(const Weights& w, const float (&p)[4]) {
    return (p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3]);
  }
  static float inOrder(const Weights& w, const float (&p)[4]) {
    return ((p[0] * w[0] + p[1] * w[1]) + p[2] * w[2]) + p[3] * w[3];
  }

  /// Row `row` of `plane` resampled along x at column u, inside the source or clamped to it.
  float cubicRow(int32_t u, int32_t row, int32_t plane) const {
    const Weights& w = weights_[0][u];
    float p[4];
    for (int k = 0; k < 4; ++k) p[k] = w[k] * voxel(x_.clampedTap(u, k - 1), row, plane);
    if (x_.inFrame(u)) return ((p[0] + p[1]) + p[2]) + p[3];  // The frame's columns add them in order.
    // Interior columns go in fours, and the last (width mod 4) pair their products otherwise.
    const int32_t inner = x_.count - x_.lead - x_.trail;
    if (u - x_.lead < inner - inner % 4) return (p[0] + p[1]) + (p[2] + p[3]);
    return (p[0] + p[2]) + (p[1] + p[3]);
  }

  /// Terms for the same source index merged, their weights added from the first.
  struct Merged {
    int count = 0;
    int32_t index[4];
    float weight[4];
  };
  static Merged merged(const ModelAxis& axis, int32_t i, const Weights& w) {
    Merged m;
    for (int k = 0; k < 4; ++k) {
      const int32_t t = axis.clampedTap(i, k - 1);
      if (m.count > 0 && m.index[m.count - 1] == t) {
        m.weight[m.count - 1] += w[k];
      } else {
        m.index[m.count] = t;
        m.weight[m.count++] = w[k];
      }
    }
    return m;
  }

  /// One source plane resampled along x and y at (u, v) of the box.
  float cubicPlane(int32_t u, int32_t v, int32_t plane) const {
    const Weights& wy = weights_[1][v];
    if (y_.inFrame(v)) {
      if (v >= y_.lead) {  // Bottom rows: each tap on its own.
        float sum = wy[0] * cubicRow(u, y_.clampedTap(v, -1), plane);
        for (int k = 1; k < 4; ++k) sum += wy[k] * cubicRow(u, y_.clampedTap(v, k - 1), plane);
        return sum;
      }
      const Merged m = merged(y_, v, wy);
      float sum = m.weight[0] * cubicRow(u, m.index[0], plane);
      for (int k = 1; k < m.count; ++k) sum += m.weight[k] * cubicRow(u, m.index[k], plane);
      return sum;
    }
    float rows[4];
    if (x_.inFrame(u)) {
      const Merged m = merged(x_, u, weights_[0][u]);
      for (int k = 0; k < 4; ++k) {
        const int32_t row = y_.tap[v] + k - 1;
        rows[k] = m.weight[0] * voxel(m.index[0], row, plane);
        for (int j = 1; j < m.count; ++j) rows[k] += m.weight[j] * voxel(m.index[j], row, plane);
      }
      return inOrder(wy, rows);
    }
    for (int k = 0; k < 4; ++k) rows[k] = cubicRow(u, y_.tap[v] + k - 1, plane);
    return inPairs(wy, rows);
  }

  T cubicAt(int32_t u, int32_t v, int32_t k) const {
    float planes[4];
    for (int j = 0; j < 4; ++j) planes[j] = cubicPlane(u, v, z_.clampedTap(k, j - 1));
    const Weights& wz = weights_[2][k];
    if (inFrame(u, v)) return roundedInFrame<T>(inOrder(wz, planes));
    return truncated<T>(inPairs(wz, planes));
  }

  const GuardedVolume<T>& src_;
  int32_t method_;
  bool cubic_;
  ModelAxis x_, y_, z_;
  std::array<std::vector<Weights>, 3> weights_;
};

}  // namespace zel::test
