#pragma once

#include <algorithm>

#include "image/kernels/contracts/calls.h"
#include "image/kernels/contracts/lanes.h"

namespace zel::image::kernel {

/// A bound in the precision of the maps. Beyond 2^24 a float may lie past the bound, so an index that
/// is made from a point is limited once more as an integer; but it always fits 32 bits.
template <class Real>
Real coordinateOf(int32_t bound) {
  constexpr int32_t kLastFloatIndex = 0x7fffff80;
  return static_cast<Real>(std::is_same_v<Real, float> ? std::min(bound, kLastFloatIndex) : bound);
}

/// A rectangle of source points, bounds included.
template <class Real>
class Region {
 public:
  using Lanes = LanesOf<Real>;

  explicit Region(Bounds bounds)
      : low_{coordinateOf<Real>(bounds.xMin), coordinateOf<Real>(bounds.yMin)},
        high_{coordinateOf<Real>(bounds.xMax), coordinateOf<Real>(bounds.yMax)} {}

  /// False for NaN, so it never becomes an index.
  Mask4 contains(Points<Lanes> p) const {
    return (low_.x <= p.x) & (p.x <= high_.x) & (low_.y <= p.y) & (p.y <= high_.y);
  }

  /// The nearest points of the region. NaN goes to the low bound.
  Points<Lanes> limit(Points<Lanes> p) const {
    return {clampOrLow(p.x, low_.x, high_.x), clampOrLow(p.y, low_.y, high_.y)};
  }

 private:
  Points<Lanes> low_, high_;
};

}  // namespace zel::image::kernel
