/// What the traversal needs for one ray: its interval, its clip to the scene's box, and the two searches.
#pragma once

#include <algorithm>

#include "common/simd.h"
#include "raytrace/intersect/crossing.h"
#include "raytrace/intersect/kernels.h"
#include "raytrace/intersect/traversal.h"

namespace zel::intersect {

using Ray = Rays<float>;

/// A plane within `epsilon` of the interval cuts it, so both of its sides are searched.
struct RayInterval {
  float tmin, tmax;
  float epsilon;

  // True for NaN, which would otherwise visit every leaf of the tree.
  bool startsAfter(float t) const { return !(tmin - t <= epsilon); }
  bool endsBefore(float t) const { return t - tmax > epsilon; }
  void endAt(float t) { tmax = std::max(tmin, std::min(t, tmax)); }
};

// A ray is set up with its three axes side by side in one vector, whose last lane repeats z.
inline Float4 acrossAxes(const Point& p) { return {p[0], p[1], p[2], p[2]}; }
inline Point pointOf(Float4 axes) { return {axes[0], axes[1], axes[2]}; }
inline Float4 lowCorner(const BoundBox& box) { return acrossAxes({box.xMin, box.yMin, box.zMin}); }
inline Float4 highCorner(const BoundBox& box) { return acrossAxes({box.xMax, box.yMax, box.zMax}); }
inline float smallest(Float4 axes) { return std::min({axes[0], axes[1], axes[2]}); }
inline float largest(Float4 axes) { return std::max({axes[0], axes[1], axes[2]}); }
inline Mask4 parallelAxes(Float4 direction) { return abs(direction) <= kParallelThreshold; }

inline Point pointAt(const Point& shared, ptrdiff_t) { return shared; }
inline Point pointAt(const AxisPlanes& planes, ptrdiff_t i) {
  return {planes[0][i], planes[1][i], planes[2][i]};
}

template <class Origins>
Ray rayAt(const RayBlock<Origins>& block, ptrdiff_t i) {
  const Point direction = pointAt(block.directions, i);
  const Float4 d = acrossAxes(direction);
  const Float4 inverse = select(parallelAxes(d), kParallelInverse, 1.0f / d);
  return {pointAt(block.origins, i), direction, pointOf(inverse), (d < -kParallelThreshold).bits()};
}

/// A ray's distances to the two faces of a box on each axis.
struct Slabs {
  Float4 toLow, toHigh;

  static Slabs byInverse(const Ray& ray, const BoundBox& box) {
    const Float4 origin = acrossAxes(ray.origin), inverse = acrossAxes(ray.inverse);
    return {(lowCorner(box) - origin) * inverse, (highCorner(box) - origin) * inverse};
  }

  static Slabs byDivision(const Ray& ray, const BoundBox& box) {
    const Float4 origin = acrossAxes(ray.origin), direction = acrossAxes(ray.direction);
    return {(lowCorner(box) - origin) / direction, (highCorner(box) - origin) / direction};
  }

  Float4 entries() const { return min(toLow, toHigh); }
  Float4 exits() const { return max(toLow, toHigh); }
};

struct Hit {
  float distance;  ///< Until there is a hit, the bound of the search.
  float u = 0, v = 0;
  int32_t triangle = kNoTriangle;
};

/// `Rules` has `kMargin`, by which a hit must be nearer than the last, and `admits(crossing, index)`.
template <class Rules>
struct NearestHitSearch {
  const Rules& rules;
  Hit hit;

  Progress test(const Ray& ray, const RayInterval&, const TriangleAccel& triangle, int32_t index) {
    if (index == hit.triangle) return Progress::Searching;
    const auto crossing = crossingOf(ray, triangle);
    if (!rules.admits(crossing, index)) return Progress::Searching;
    const float t = crossing.tn / crossing.dn;
    if (t > 0 && t < hit.distance - Rules::kMargin)
      hit = {t, crossing.a / crossing.dn, crossing.b / crossing.dn, index};
    return Progress::Searching;
  }

  bool continuesAfter(const RayInterval& interval) const { return interval.tmax < hit.distance; }
};

struct AnyHitSearch {
  int32_t occluder = kNoTriangle;

  Progress test(const Ray& ray, const RayInterval&, const TriangleAccel& triangle, int32_t index) {
    const auto crossing = crossingOf(ray, triangle);
    if (!isInside(crossing)) return Progress::Searching;
    const float t = crossing.tn / crossing.dn;
    if (!(t > 0 && t < kSegmentEnd)) return Progress::Searching;
    occluder = index;
    return Progress::Finished;
  }

  static bool continuesAfter(const RayInterval& interval) { return interval.tmax < kSegmentEnd; }
};

}  // namespace zel::intersect
