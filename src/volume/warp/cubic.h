#pragma once

#include "common/rounding.h"
#include "volume/warp/cubic_tables.h"
#include "volume/warp/lanes.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// Interpolation over a window of 4 x 4 x 4 voxels, in a source at least that large. See samplers.h for
/// the interface.
///
/// A point is interior when none of its taps is clamped. Its window is summed four columns at a time,
/// along y, then z, then x. Any other point is summed along x, y and z, and has its own rounding rule.
template <class T>
class Cubic {
  static constexpr int kMaxSegment = 1024;  ///< In source columns.

 public:
  Cubic(const Source<T>& src, const CubicTable& table) : src_(src), table_(&table) {}

  template <class Real4>
  void sample(const Points<Real4>& points, T* out) const {
    const Position4 x = positionOf(points.x), y = positionOf(points.y), z = positionOf(points.z);
    const Bounds& region = src_.region;
    const unsigned interior =
        (isInterior(x, region.xMax) & isInterior(y, region.yMax) & isInterior(z, region.zMax)).bits();
    const auto i = indexesOf(x.index), j = indexesOf(y.index), k = indexesOf(z.index);
    const CubicWeights wy = weightsOf(y), wz = weightsOf(z);
    finish(x, y, z, interior, out,
           [&](int lane) { return sumColumns(i[lane] - 1, j[lane] - 1, k[lane] - 1, wy[lane], wz[lane]); });
  }

  bool canFollow(const Segment& segment) const {
    return segment.xHigh - segment.xLow <= kMaxSegment &&
           (isInterior(positionOf(Double4(segment.y)), src_.region.yMax) &
            isInterior(positionOf(Double4(segment.z)), src_.region.zMax))
               .all();
  }

  /// Neighbouring points share columns, so each column of the segment is summed once, beforehand.
  class AlongRow {
   public:
    AlongRow(const Cubic& sampler, const Segment& segment)
        : sampler_(sampler),
          y_(positionOf(Double4(segment.y))),
          z_(positionOf(Double4(segment.z))),
          firstWindow_(std::max(truncateToInt(segment.xLow), 1) - 1) {
      const ptrdiff_t lastWindow = std::min(truncateToInt(segment.xHigh), sampler.src_.region.xMax - 2) - 1;
      const Float4 wy = sampler.weightsOf(y_)[0], wz = sampler.weightsOf(z_)[0];
      const auto sumWindow = [&](ptrdiff_t i) {
        sampler.sumColumns(i, y_.index[0] - 1, z_.index[0] - 1, wy, wz).store(sums_ + (i - firstWindow_));
      };
      for (ptrdiff_t i = firstWindow_; i < lastWindow; i += kLanes) sumWindow(i);
      if (firstWindow_ <= lastWindow) sumWindow(lastWindow);
    }

    void sample(Double4 coordinate, T* out) const {
      const Position4 x = positionOf(coordinate);
      const auto i = indexesOf(x.index);
      sampler_.finish(x, y_, z_, isInterior(x, sampler_.src_.region.xMax).bits(), out,
                      [&](int lane) { return Float4::load(sums_ + (i[lane] - 1 - firstWindow_)); });
    }

   private:
    const Cubic& sampler_;
    Position4 y_, z_;
    ptrdiff_t firstWindow_;  ///< The column of sums_[0].
    float sums_[kMaxSegment + 2 * kCubicTaps];
  };

 private:
  template <class Real4>
  static Position4 positionOf(Real4 coordinate) {
    return positionFrom(truncateToInt(coordinate), coordinate);
  }

  static Mask4 isInterior(const Position4& axis, int32_t last) {
    return (axis.index > 0) & (axis.index < last - 1);
  }

  CubicWeights weightsOf(const Position4& axis) const { return {*table_, axis.fraction}; }

  /// The four columns of the window that starts at (i, j, k), each summed over its rows and planes.
  Float4 sumColumns(ptrdiff_t i, ptrdiff_t j, ptrdiff_t k, Float4 wy, Float4 wz) const {
    const auto weighted = [](Float4 w, const auto& tap) {
      return (tap(0) * w.broadcast<0>() + tap(1) * w.broadcast<1>()) +
             (tap(2) * w.broadcast<2>() + tap(3) * w.broadcast<3>());
    };
    return weighted(wz, [&](int plane) {
      return weighted(wy, [&](int row) { return loadAsFloat(src_.row(j + row, k + plane) + i); });
    });
  }

  /// Writes four voxels. `columnsOf(lane)` gives sumColumns for the lanes in the set `interior`.
  template <class ColumnsOf>
  void finish(const Position4& x, const Position4& y, const Position4& z, unsigned interior, T* out,
              const ColumnsOf& columnsOf) const {
    const CubicWeights wx = weightsOf(x);
    const auto termsOf = [&](int lane) {
      return (interior >> lane & 1) != 0 ? columnsOf(lane) * wx[lane] : Float4(0.0f);
    };
    Float4 a = termsOf(0), b = termsOf(1), c = termsOf(2), d = termsOf(3);
    transpose(a, b, c, d);
    storeVoxels((a + b) + (c + d), out);
    if (interior != kAllLanes) [[unlikely]] {
      sampleClamped(*this, x, y, z, kAllLanes & ~interior, out);
    }
  }

  /// Taps stop at the source's first index, but at the region's last.
  static std::array<int32_t, kCubicTaps> clampedTaps(int32_t i, int32_t last) {
    if (i == 0) return {0, 0, 1, 2};
    return {i - 1, i, i + std::min(1, last - i), i + std::min(2, last - i)};
  }

  /// Unlike the interior, this rounds a half up.
  static T clampedPathVoxel(float value) {
    if constexpr (std::is_same_v<T, float>) {
      return value;
    } else {
      constexpr double kRounding = 0.5000001;
      return saturate<T>(truncateToInt(double{value} + kRounding));
    }
  }

  [[gnu::noinline, gnu::flatten]] static void sampleClamped(Cubic sampler, Position4 x, Position4 y,
                                                            Position4 z, unsigned lanes, T* out) {
    const Source<T>& src = sampler.src_;
    forEachLane(lanes, [&](int lane) {
      const auto along = [&](const Position4& axis, int32_t last) {
        return
            [taps = clampedTaps(axis.index[lane], last), w = sampler.weightsOf(axis)[lane]](const auto& at) {
              return ((w[0] * at(taps[0]) + w[1] * at(taps[1])) + w[2] * at(taps[2])) + w[3] * at(taps[3]);
            };
      };
      const auto alongX = along(x, src.region.xMax);
      const auto alongY = along(y, src.region.yMax);
      const auto alongZ = along(z, src.region.zMax);
      out[lane] = clampedPathVoxel(alongZ([&](int32_t k) {
        return alongY([&](int32_t j) {
          return alongX([&](int32_t i) { return static_cast<float>(src.row(j, k)[i]); });
        });
      }));
    });
  }

  Source<T> src_;
  const CubicTable* table_;
};

}  // namespace zel::warp
