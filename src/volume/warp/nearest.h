/*
 * Picks voxels by rounding coordinates, without blending. It declares no Quad, so Pipeline writes
 * its voxels at once through sample instead of batching them. Along a source row, AlongRow rounds
 * y and z once and then only x.
 */
#pragma once

#include "common/rounding.h"
#include "volume/warp/lanes.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// Copies the nearest voxel; a tie goes to the even index. See samplers.h for the interface.
template <class T>
class Nearest {
 public:
  explicit Nearest(const Source<T>& src) : src_(src) {}

  template <class Real4>
  void sample(const Points<Real4>& points, T* out) const {
    // 2.5 goes to 2 and 3.5 to 4. The region's bounds are whole, so a point inside it cannot round
    // to an index outside.
    const Int4 i = roundHalfEven(points.x), j = roundHalfEven(points.y), k = roundHalfEven(points.z);
    for (int lane = 0; lane < kLanes; ++lane) {
      copyVoxel(src_.row(indexOf(j, lane), indexOf(k, lane)) + indexOf(i, lane), out + lane);
    }
  }

  bool canFollow(const Segment& /*segment*/) const { return true; }

  class AlongRow {
   public:
    AlongRow(const Nearest& sampler, const Segment& segment)
        : row_(sampler.src_.row(roundHalfEven(segment.y), roundHalfEven(segment.z))) {}

    void sample(Double4 x, T* out) const {
      const Int4 i = roundHalfEven(x);
      for (int lane = 0; lane < kLanes; ++lane) copyVoxel(row_ + indexOf(i, lane), out + lane);
    }

   private:
    const T* row_;
  };

 private:
  Source<T> src_;
};

}  // namespace zel::warp
