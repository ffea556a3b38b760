/// The kernels behind the ray queries, and the records in which they get their arguments.
///
/// Every kernel needs a block of at least one ray and one layer, and returns StatusOk.
#pragma once

#include <array>
#include <cstddef>

#include "raytrace/mesh.h"
#include "zelrt.h"

namespace zel::intersect {

inline constexpr int32_t kNoTriangle = -1;
inline constexpr RayMask kInactive = -1;

using Point = std::array<float, kAxes>;
using AxisPlanes = std::array<const float*, kAxes>;

/// `Origins` is the Point that all rays share, or AxisPlanes with one origin each.
template <class Origins>
struct RayBlock {
  Origins origins;
  AxisPlanes directions;
  ptrdiff_t width, height;

  ptrdiff_t count() const { return width * height; }
};

struct HitPlanes {
  float* distance;  ///< On entry, the bound of the search.
  float *u, *v;
  int32_t* triangle;

  HitPlanes advancedBy(ptrdiff_t rays) const {
    return {distance + rays, u + rays, v + rays, triangle + rays};
  }
};

struct OcclusionPlanes {
  int32_t* occluder;
  RayMask* mask;
};

using OwnOriginKernel = StatusCode(const RayBlock<AxisPlanes>& block, TraceContext scene, HitPlanes hits);
using EyeKernel = StatusCode(const RayBlock<Point>& block, TraceContext scene, HitPlanes hits);
using AnyHitKernel = StatusCode(const RayBlock<Point>& block, TraceContext scene, OcclusionPlanes planes);
using LayerKernel = StatusCode(const RayBlock<Point>& block, TraceContext scene, HitPlanes hits,
                               int32_t nLayers);

// One ray at a time: any shape of block, and any alignment.
OwnOriginKernel m6_ownIntersectBlock;
EyeKernel m6_ownIntersectEyeBlock;
AnyHitKernel m6_ownIntersectAnyBlock;
LayerKernel m6_ownIntersectMultipleBlock;

// In packets: width and height are multiples of 4, and every plane is on a 16-byte boundary.
OwnOriginKernel m6_ownIntersectBlock4_k3;
EyeKernel m6_ownIntersectEyeBlock4_k3;
AnyHitKernel m6_ownIntersectAnyBlock4_k3;
LayerKernel m6_ownIntersectMultipleBlock4_k3;

/// The triangle that cuts the segment of one ray nearest to its origin, or kNoTriangle.
int32_t m6_ownIntersectNearestOccl(const RayBlock<Point>& block, ptrdiff_t ray, TraceContext scene);

}  // namespace zel::intersect
