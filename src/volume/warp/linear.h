/*
 * Blends the eight voxels around each point. A quad passes through locate, prepare and finish in
 * that order: its cells and fractions are found, the cells' corners are copied into it, and the
 * copies are blended. For a line within a source row, AlongRow fixes the four rows around it once
 * and gathers from them along x. A region one voxel thick on some axis uses neither the copies nor
 * AlongRow; finish then reads the source directly.
 */
#pragma once

#include "common/neighbours.h"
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

  struct Quad {
    Position4 x, y, z;
    T edges[kLinearTaps][kLinearTaps][kLanes * kLinearTaps];  ///< By plane and row: a pair for each lane.
  };

  template <class Real4>
  void locate(const Points<Real4>& points, Quad& quad) const {
    quad.x = cellOf(points.x, src_.region.xMax);
    quad.y = cellOf(points.y, src_.region.yMax);
    quad.z = cellOf(points.z, src_.region.zMax);
  }

  /// Copies the cells' corners out of the source.
  void prepare(Quad& quad) const {
    // On a flat axis the cell starts one voxel before the region, at index -1 if the region is at
    // 0, so its corners must not be copied.
    if (flat_) return;
    for (int lane = 0; lane < kLanes; ++lane) {
      const ptrdiff_t offset = src_.offset(quad.x.index[lane], quad.y.index[lane]);
      const T* const* planes = src_.planes + quad.z.index[lane];
      for (int plane = 0; plane < kLinearTaps; ++plane) {
        const T* corner = planes[plane] + offset;
        for (int row = 0; row < kLinearTaps; ++row) {
          // One copy takes both neighbours along x; lane 2's pair lands in elements 4 and 5.
          std::memcpy(quad.edges[plane][row] + lane * kLinearTaps, corner + row * src_.step,
                      kLinearTaps * sizeof(T));
        }
      }
    }
  }

  void finish(const Quad& quad, T* out) const {
    const auto pairsAt = [&](int row, int plane) { return loadNeighbours(quad.edges[plane][row]); };
    storeVoxels(flat_ ? blendFlatCells(*this, quad)
                      : blendPairs(pairsAt, quad.x.fraction, quad.y.fraction, quad.z.fraction),
                out);
  }

  // AlongRow reads both sides of every cell, which a flat region does not have. The length does
  // not matter, as nothing is stored per column.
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
          // All lanes hold the same y and z here, so lane 0 speaks for the four.
          rows_[plane][row] = src.row(y.index[0] + row, z.index[0] + plane);
        }
      }
    }

    void sample(Double4 coordinate, T* out) const {
      const Position4 x = cellOf(coordinate, xMax_);
      const auto pairsAt = [&](int row, int plane) { return gatherNeighbours(rows_[plane][row], x.index); };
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
    // With last = 9, the point 9.0 gets index 8 and fraction 1, so voxel 10 is never read; 8.25
    // gets index 8 and fraction 0.25.
    return positionFrom(min(truncateToInt(coordinate), Int4(last - 1)), coordinate);
  }

  template <class Real>
  static Real blend(Real low, Real high, Real fraction) {
    // For finite values this form gives exactly `low` at fraction 0 and exactly `high` at 1. A NaN
    // or infinite neighbour makes the result NaN even when its weight is 0.
    return low * (1.0f - fraction) + high * fraction;
  }

  /// `pairsAt(row, plane)` gives one of the four edges of the cells that run along x.
  template <class PairsAt>
  static Float4 blendPairs(const PairsAt& pairsAt, Float4 fx, Float4 fy, Float4 fz) {
    // The arguments are row, then plane, but the arrays behind them are indexed by plane, then
    // row.
    const auto edge = [&](int row, int plane) {
      const Neighbours pairs = pairsAt(row, plane);
      return blend(pairs.left, pairs.right, fx);
    };
    return blend(blend(edge(0, 0), edge(1, 0), fy), blend(edge(0, 1), edge(1, 1), fy), fz);
  }

  /// For a region one voxel thick, whose cells start outside it: only their high side is read.
  [[gnu::noinline]] static Float4 blendFlatCells(Linear sampler, const Quad& quad) {
    float values[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      const auto along = [lane](const Position4& cell, bool flat, const auto& valueAt) -> float {
        const int32_t low = cell.index[lane];
        // Values come through a callback so that the low side of a flat axis is never touched. For
        // a region at index 0, `low` is -1 and only voxel 0 is read.
        return flat ? valueAt(low + 1) : blend<float>(valueAt(low), valueAt(low + 1), cell.fraction[lane]);
      };
      values[lane] = along(quad.z, sampler.flatZ_, [&](int32_t k) {
        return along(quad.y, sampler.flatY_, [&](int32_t j) {
          return along(quad.x, sampler.flatX_, [&](int32_t i) { return sampler.src_.row(j, k)[i]; });
        });
      });
    }
    return Float4::load(values);
  }

  Source<T> src_;
  bool flatX_, flatY_, flatZ_, flat_;
};

}  // namespace zel::warp
