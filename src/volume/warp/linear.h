#pragma once

#include "volume/warp/lanes.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// Trilinear interpolation: along x, then y, then z. See samplers.h for the interface.
template <class T>
class Linear {
 public:
  explicit Linear(const Source<T>& src)
      : src_(src),
        flatX_(src.region.xMin == src.region.xMax),
        flatY_(src.region.yMin == src.region.yMax),
        flatZ_(src.region.zMin == src.region.zMax),
        flat_(flatX_ || flatY_ || flatZ_) {}

  template <class Real4>
  void sample(const Points<Real4>& points, T* out) const {
    const Position4 x = cellOf(points.x, src_.region.xMax);
    const Position4 y = cellOf(points.y, src_.region.yMax);
    const Position4 z = cellOf(points.z, src_.region.zMax);
    storeVoxels(flat_ ? blendFlatCells(*this, x, y, z) : blendCells(x, y, z), out);
  }

  bool canFollow(const Segment& /*segment*/) const { return !flat_; }

  class AlongRow {
   public:
    AlongRow(const Linear& sampler, const Segment& segment) : xMax_(sampler.src_.region.xMax) {
      const Source<T>& src = sampler.src_;
      const Position4 y = cellOf(Double4(segment.y), src.region.yMax);
      const Position4 z = cellOf(Double4(segment.z), src.region.zMax);
      fy_ = y.fraction;
      fz_ = z.fraction;
      for (int plane = 0; plane < kLinearTaps; ++plane) {
        for (int row = 0; row < kLinearTaps; ++row) {
          rows_[plane][row] = src.row(y.index[0] + row, z.index[0] + plane);
        }
      }
    }

    void sample(Double4 coordinate, T* out) const {
      const Position4 x = cellOf(coordinate, xMax_);
      const auto i = indexesOf(x.index);
      const auto pairsAt = [&](int row, int plane) { return gatherPairs(rows_[plane][row], i); };
      storeVoxels(blendPairs(pairsAt, x.fraction, fy_, fz_), out);
    }

   private:
    const T* rows_[kLinearTaps][kLinearTaps];
    Float4 fy_, fz_;
    int32_t xMax_;
  };

 private:
  /// A point on the region's last index takes the cell before it, with a fraction of 1.
  template <class Real4>
  static Position4 cellOf(Real4 coordinate, int32_t last) {
    return positionFrom(min(truncateToInt(coordinate), Int4(last - 1)), coordinate);
  }

  template <class Real>
  static Real blend(Real low, Real high, Real fraction) {
    return low * (1.0f - fraction) + high * fraction;
  }

  /// `pairsAt(row, plane)` gives one of the four edges of the cells that run along x.
  template <class PairsAt>
  static Float4 blendPairs(const PairsAt& pairsAt, Float4 fx, Float4 fy, Float4 fz) {
    const auto edge = [&](int row, int plane) {
      const Pairs pairs = pairsAt(row, plane);
      return blend(pairs.left, pairs.right, fx);
    };
    return blend(blend(edge(0, 0), edge(1, 0), fy), blend(edge(0, 1), edge(1, 1), fy), fz);
  }

  Float4 blendCells(const Position4& x, const Position4& y, const Position4& z) const {
    const auto i = indexesOf(x.index), j = indexesOf(y.index), k = indexesOf(z.index);
    const auto pairsAt = [&](int row, int plane) {
      const auto at = [&](int lane) { return src_.row(j[lane] + row, k[lane] + plane) + i[lane]; };
      return gatherPairs(at(0), at(1), at(2), at(3));
    };
    return blendPairs(pairsAt, x.fraction, y.fraction, z.fraction);
  }

  /// For a region one voxel thick, whose cells start outside it: only their high side is read.
  [[gnu::noinline]] static Float4 blendFlatCells(Linear sampler, Position4 x, Position4 y, Position4 z) {
    float values[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      const auto along = [lane](const Position4& cell, bool flat, const auto& valueAt) -> float {
        const int32_t low = cell.index[lane];
        return flat ? valueAt(low + 1) : blend<float>(valueAt(low), valueAt(low + 1), cell.fraction[lane]);
      };
      values[lane] = along(z, sampler.flatZ_, [&](int32_t k) {
        return along(y, sampler.flatY_, [&](int32_t j) {
          return along(x, sampler.flatX_, [&](int32_t i) { return sampler.src_.row(j, k)[i]; });
        });
      });
    }
    return Float4::load(values);
  }

  Source<T> src_;
  bool flatX_, flatY_, flatZ_, flat_;
};

}  // namespace zel::warp
