#pragma once

#include <array>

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

  /// Four points along one axis.
  struct Axis {
    Position4 position;
    Float4 weights[kLanes];
  };

  struct Quad {
    Axis x, y, z;
  };

  template <class Real4>
  void locate(const Points<Real4>& points, Quad& quad) const {
    quad.x.position = positionOf(points.x);
    quad.y.position = positionOf(points.y);
    quad.z.position = positionOf(points.z);
  }

  void prepare(Quad& quad) const {
    weigh(quad.x);
    weigh(quad.y);
    weigh(quad.z);
  }

  void finish(const Quad& quad, T* out) const {
    const Bounds& region = src_.region;
    const Mask4 interior = isInterior(quad.x.position, region.xMax) &
                           isInterior(quad.y.position, region.yMax) &
                           isInterior(quad.z.position, region.zMax);
    sumAlongX(quad.x, quad.y, quad.z, LaneSet(interior), out, [&](int lane) {
      const auto firstTap = [&](const Axis& axis) { return ptrdiff_t{axis.position.index[lane]} - 1; };
      return sumColumns(firstTap(quad.x), firstTap(quad.y), firstTap(quad.z), quad.y.weights[lane],
                        quad.z.weights[lane]);
    });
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
          y_(sampler.axisOf(segment.y)),
          z_(sampler.axisOf(segment.z)),
          firstWindow_(std::max(truncateToInt(segment.xLow), 1) - 1) {
      const ptrdiff_t lastWindow = std::min(truncateToInt(segment.xHigh), sampler.src_.region.xMax - 2) - 1;
      const Float4 wy = y_.weights[0], wz = z_.weights[0];
      const ptrdiff_t j = y_.position.index[0] - 1, k = z_.position.index[0] - 1;
      const auto sumWindow = [&](ptrdiff_t i) {
        sampler.sumColumns(i, j, k, wy, wz).store(sums_ + (i - firstWindow_));
      };
      for (ptrdiff_t i = firstWindow_; i < lastWindow; i += kLanes) sumWindow(i);
      if (firstWindow_ <= lastWindow) sumWindow(lastWindow);
    }

    void sample(Double4 coordinate, T* out) const {
      const Axis x = sampler_.axisOf(coordinate);
      const LaneSet interior(isInterior(x.position, sampler_.src_.region.xMax));
      sampler_.sumAlongX(x, y_, z_, interior, out, [&](int lane) {
        return Float4::load(sums_ + (indexOf(x.position.index, lane) - 1 - firstWindow_));
      });
    }

   private:
    const Cubic& sampler_;
    Axis y_, z_;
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

  void weigh(Axis& axis) const { cubicWeights(*table_, axis.position.fraction, axis.weights); }

  Axis axisOf(Double4 coordinate) const {
    Axis axis;
    axis.position = positionOf(coordinate);
    weigh(axis);
    return axis;
  }

  /// The four columns of the window that starts at (i, j, k), each summed over its rows and planes.
  Float4 sumColumns(ptrdiff_t i, ptrdiff_t j, ptrdiff_t k, Float4 wy, Float4 wz) const {
    const auto weighted = [](Float4 w, const auto& tap) {
      return (tap(0) * w.broadcast<0>() + tap(1) * w.broadcast<1>()) +
             (tap(2) * w.broadcast<2>() + tap(3) * w.broadcast<3>());
    };
    const ptrdiff_t offset = src_.offset(i, j);
    return weighted(wz, [&](int plane) {
      const T* corner = src_.planes[k + plane] + offset;
      return weighted(wy, [&](int row) { return loadAsFloat(corner + row * src_.step); });
    });
  }

  /// Writes four voxels. `columnsOf(lane)` gives sumColumns for the lanes in the set `interior`.
  template <class ColumnsOf>
  void sumAlongX(const Axis& x, const Axis& y, const Axis& z, LaneSet interior, T* out,
                 const ColumnsOf& columnsOf) const {
    const auto termsOf = [&](int lane) {
      return interior.contains(lane) ? columnsOf(lane) * x.weights[lane] : Float4(0.0f);
    };
    Float4 a = termsOf(0), b = termsOf(1), c = termsOf(2), d = termsOf(3);
    transpose(a, b, c, d);
    storeVoxels((a + b) + (c + d), out);
    if (!interior.isFull()) [[unlikely]] {
      sampleClamped(src_, x, y, z, LaneSet::all().without(interior), out);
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

  /// The lanes hold the window's four planes until the last sum.
  [[gnu::noinline, gnu::flatten]] static void sampleClamped(Source<T> src, const Axis& x, const Axis& y,
                                                            const Axis& z, LaneSet lanes, T* out) {
    const auto inTapOrder = [](Float4 w, const auto& tap) {
      return ((w[0] * tap(0) + w[1] * tap(1)) + w[2] * tap(2)) + w[3] * tap(3);
    };
    lanes.forEach([&](int lane) {
      const auto i = clampedTaps(x.position.index[lane], src.region.xMax);
      const auto j = clampedTaps(y.position.index[lane], src.region.yMax);
      const auto k = clampedTaps(z.position.index[lane], src.region.zMax);
      // Four consecutive columns of the source that include every tap.
      const ptrdiff_t first = std::max(i.back() - (kCubicTaps - 1), 0);
      const Float4 planes = inTapOrder(y.weights[lane], [&](int row) {
        Float4 window[kCubicTaps];
        for (int plane = 0; plane < kCubicTaps; ++plane) {
          window[plane] = loadAsFloat(src.row(j[row], k[plane]) + first);
        }
        transpose(window[0], window[1], window[2], window[3]);
        return inTapOrder(x.weights[lane], [&](int column) { return window[i[column] - first]; });
      });
      out[lane] = clampedPathVoxel(inTapOrder(z.weights[lane], [&](int plane) { return planes[plane]; }));
    });
  }

  Source<T> src_;
  const CubicTable* table_;
};

}  // namespace zel::warp
