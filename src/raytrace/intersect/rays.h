/// One ray, or a packet of rays, prepared for a walk through the tree.
#pragma once

#include <array>
#include <cfloat>

#include "raytrace/mesh.h"

namespace zel::intersect {

inline constexpr int kOctants = 1 << kAxes;

/// A direction component of at most this magnitude is parallel to its axis's planes, and counts as positive.
inline constexpr float kParallelThreshold = 0x1p-23f;

/// The inverse of a parallel component. It puts a plane beyond the ray's end however close beside the ray
/// it lies, so the ray stays on its own side; unlike infinity, it gives no NaN for a ray in the plane.
inline constexpr float kParallelInverse = 1e30f;

/// Added to the far end of a ray's interval, against the rounding of the distances to the planes.
inline constexpr float kIntervalMargin = 1e-4f;

/// An occlusion ray ends at origin + direction.
inline constexpr float kSegmentEnd = 1.0f;

/// The distance bound of every layer but the first.
inline constexpr float kUnbounded = FLT_MAX;

/// `Real` has a lane for each ray. `Origin` is `Real` too, or float when the rays share their origin: what
/// depends on the origin alone is then computed once.
template <class Real, class Origin = Real>
struct Rays {
  std::array<Origin, kAxes> origin;
  std::array<Real, kAxes> direction;
  std::array<Real, kAxes> inverse;
  int octant;  ///< Bit a is set when the rays run down axis a.

  Real distanceToPlane(int axis, float position) const { return (position - origin[axis]) * inverse[axis]; }

  void advance(Real distance) {
    for (int axis = 0; axis < kAxes; ++axis) origin[axis] = origin[axis] + direction[axis] * distance;
  }
};

}  // namespace zel::intersect
