/// Where a mapped point falls against the clipped source region, compared in the map's precision.
#pragma once

#include <cmath>
#include <cstdint>

#include "image/kernels/reference/reference.h"

namespace zel::test::reference {

/// The region test of every remap kernel: bounds included. A point with a coordinate that is not a
/// number fails every comparison; the library keeps its pixel as for a point outside.
template <class Real>
bool inside(Real x, Real y, Bounds b) {
  if (std::isnan(x) || std::isnan(y)) return false;
  const bool outside = x < Real(b.xMin) || y < Real(b.yMin) || Real(b.xMax) < x || Real(b.yMax) < y;
  return !outside;
}

enum class PointClass { Outside, Fringe, Interior };

/// The smooth-edge kernels' three classes: the fringe reaches one pixel beyond the region, its outer
/// boundary included. NaN counts as outside, as the library chooses.
template <class Real>
PointClass classify(Real x, Real y, Bounds b) {
  if (std::isnan(x) || std::isnan(y)) return PointClass::Outside;
  const Real xLow = Real(b.xMin) - Real(1), yLow = Real(b.yMin) - Real(1);
  const Real xHigh = Real(b.xMax) + Real(1), yHigh = Real(b.yMax) + Real(1);
  if (x < xLow || y < yLow || x > xHigh || y > yHigh) return PointClass::Outside;
  if (x < Real(b.xMin) || y < Real(b.yMin) || x > Real(b.xMax) || y > Real(b.yMax)) return PointClass::Fringe;
  return PointClass::Interior;
}

/// `v` limited to 0..last, as the library limits a point that its contract leaves free (a stray warp
/// point, an unclipped point beyond its bounds): NaN and -0 go to +0.
template <class Real>
Real limitedToImage(Real v, int32_t last) {
  const Real raised = v > Real(0) ? v : Real(0);
  return raised < Real(last) ? raised : Real(last);
}

}  // namespace zel::test::reference
