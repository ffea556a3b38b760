// The kernels that trace one ray at a time, and the rules in which their queries differ.
#include "raytrace/intersect/single_ray.h"

#include <cmath>

namespace zel::intersect {
namespace {

struct EyeRules {
  static constexpr float kEpsilon = 1e-5f;
  static constexpr float kMargin = 0;

  // Dividing by a zero component gives an infinity or NaN, which nearestHitInBox replaces on the
  // parallel axes.
  static Slabs slabs(const Ray& ray, const BoundBox& box) { return Slabs::byDivision(ray, box); }
  static bool passesBeside(const Ray&, const BoundBox&) { return false; }
  static bool admits(const Crossing<float>& crossing, int32_t) { return isInside(crossing); }
};

struct OwnOriginRules {
  static constexpr float kEpsilon = 1e-5f;
  // With a hit at 2, a triangle at 1.999995 does not replace it. The first hit must be nearer than
  // the bound by as much.
  static constexpr float kMargin = 1e-5f;
  static constexpr float kEdgeOn = 1.1920929e-6f;

  static Slabs slabs(const Ray& ray, const BoundBox& box) { return Slabs::byInverse(ray, box); }

  // nearestHitInBox lets a parallel axis put no limit on the interval, so a ray that runs
  // alongside the box has to be caught here. With direction (0, 0, 1), origin x = 2 and a box from
  // 0 to 1 in x, the x axis is parallel and not between, so the ray is dropped. An origin exactly
  // on a face counts as beside too.
  static bool passesBeside(const Ray& ray, const BoundBox& box) {
    const Float4 origin = acrossAxes(ray.origin);
    const Mask4 between = (lowCorner(box) < origin) & (origin < highCorner(box));
    return andNot(parallelAxes(acrossAxes(ray.direction)), between).any();
  }

  static bool admits(const Crossing<float>& crossing, int32_t) {
    return isInside(crossing) && std::fabs(crossing.dn) >= kEdgeOn;
  }
};

/// Rounding can leave a layer's origin just before the surface that it lies on, so the hits of the earlier
/// layers are excluded: the last one, and those since the ring last came round.
class LayerRules : public EyeRules {
 public:
  static constexpr float kEpsilon = 0.00019f;

  // Hides the inherited static test. The search calls it through its `Rules` type, so nothing here
  // needs to be virtual.
  bool admits(const Crossing<float>& crossing, int32_t index) const {
    // Only the filled slots are compared, because the ring starts out as zeros and 0 can be a real
    // index.
    return isInside(crossing) && index != previous_ && std::count(ring_, ring_ + filled_, index) == 0;
  }

  void exclude(int32_t index) {
    // The eighth exclusion brings filled_ back to 0, which empties the compared range; previous_
    // then still excludes that eighth hit.
    previous_ = ring_[filled_] = index;
    filled_ = (filled_ + 1) % kRingSlots;
  }

 private:
  static constexpr int kRingSlots = 8;

  int32_t ring_[kRingSlots] = {};
  int filled_ = 0;
  int32_t previous_ = kNoTriangle;
};

struct SeedRules {
  static constexpr float kMargin = 0x1p-23f;

  // The three must agree in sign, with zero counted as positive: (-1, -2, -3) and (1, 0, 2) are
  // admitted, (-1, 0, 2) is not.
  static bool admits(const Crossing<float>& c, int32_t) {
    return (c.a < 0) == (c.b < 0) && (c.b < 0) == (c.g < 0);
  }
};

/// Occlusion rays are not clipped to the scene's box.
constexpr RayInterval kWholeSegment = {0, kSegmentEnd + kIntervalMargin, EyeRules::kEpsilon};

template <class Rules>
Hit nearestHit(const TraceContext& scene, const Ray& ray, RayInterval interval, float bound,
               const Rules& rules) {
  // The bound stands in as the distance of a hit without a triangle, so a search that finds
  // nothing returns it with kNoTriangle.
  NearestHitSearch<Rules> search = {rules, {bound}};
  traverse(scene, ray, interval, search);
  return search.hit;
}

template <class Rules>
Hit nearestHitInBox(const TraceContext& scene, const Ray& ray, float bound, const Rules& rules) {
  const Slabs slabs = Rules::slabs(ray, *scene.boundBox);
  const Mask4 parallel = parallelAxes(acrossAxes(ray.direction));
  // With entries of 2 and 3, exits of 6 and 5, a parallel third axis and a bound of 10, the
  // interval is 3 to 5. A bound of 2.5 would end it before it starts, which is a miss. A negative
  // bound always misses, since tmin is at least 0.
  const float tmin = largest(max(select(parallel, 0.0f, slabs.entries()), 0.0f));
  const float tmax = smallest(min(select(parallel, bound, slabs.exits()), bound));
  if (tmin > tmax || Rules::passesBeside(ray, *scene.boundBox)) return {bound};
  return nearestHit(scene, ray, {tmin, tmax + kIntervalMargin, Rules::kEpsilon}, bound, rules);
}

void record(const Hit& hit, const HitPlanes& planes, ptrdiff_t i) {
  planes.triangle[i] = hit.triangle;
  // After a miss the distance keeps the value it had, and u and v are not written.
  if (hit.triangle == kNoTriangle) return;
  planes.distance[i] = hit.distance;
  planes.u[i] = hit.u;
  planes.v[i] = hit.v;
}

template <class Rules, class Origins>
StatusCode traceNearest(const RayBlock<Origins>& block, const TraceContext& scene, const HitPlanes& hits) {
  for (ptrdiff_t i = 0, count = block.count(); i < count; ++i)
    record(nearestHitInBox(scene, rayAt(block, i), hits.distance[i], Rules{}), hits, i);
  return StatusOk;
}

/// `hits` begins at the ray's entries of layer 0.
void traceLayers(const TraceContext& scene, Ray ray, const HitPlanes& hits, ptrdiff_t layerStep,
                 int32_t nLayers) {
  // These rules gather the hits of a single ray, so each ray needs a fresh set.
  LayerRules rules;
  Hit hit = nearestHitInBox(scene, ray, hits.distance[0], rules);
  float travelled = 0;
  for (ptrdiff_t layer = 0; hit.triangle != kNoTriangle;) {
    travelled += hit.distance;
    record({travelled, hit.u, hit.v, hit.triangle}, hits, layer * layerStep);
    // From here on `layer` is the next layer. The test comes after the first record, so nLayers
    // must be at least 1.
    if (++layer == nLayers) return;

    // Written before the search, so that a miss leaves kUnbounded in this layer.
    hits.distance[layer * layerStep] = kUnbounded;
    rules.exclude(hit.triangle);
    ray.advance(hit.distance);
    // Measured from the advanced origin, hence after the step. The inverse of a parallel axis is
    // finite, so an origin in the plane of a face gives 0 here and not NaN.
    const float exit = smallest(min(Slabs::byInverse(ray, *scene.boundBox).exits(), kUnbounded));
    hit = nearestHit(scene, ray, {0, exit + kIntervalMargin, LayerRules::kEpsilon}, kUnbounded, rules);
  }
}

}  // namespace

[[gnu::flatten]] StatusCode m6_ownIntersectBlock(const RayBlock<AxisPlanes>& block, TraceContext scene,
                                                 HitPlanes hits) {
  return traceNearest<OwnOriginRules>(block, scene, hits);
}

[[gnu::flatten]] StatusCode m6_ownIntersectEyeBlock(const RayBlock<Point>& block, TraceContext scene,
                                                    HitPlanes hits) {
  return traceNearest<EyeRules>(block, scene, hits);
}

[[gnu::flatten]] StatusCode m6_ownIntersectAnyBlock(const RayBlock<Point>& block, TraceContext scene,
                                                    OcclusionPlanes planes) {
  for (ptrdiff_t i = 0, count = block.count(); i < count; ++i) {
    AnyHitSearch search;
    // An inactive ray skips the walk, and its occluder is still set to kNoTriangle below.
    if (planes.mask[i] >= 0) traverse(scene, rayAt(block, i), kWholeSegment, search);
    planes.occluder[i] = search.occluder;
    if (search.occluder != kNoTriangle) planes.mask[i] = kInactive;
  }
  return StatusOk;
}

[[gnu::flatten]] StatusCode m6_ownIntersectMultipleBlock(const RayBlock<Point>& block, TraceContext scene,
                                                         HitPlanes hits, int32_t nLayers) {
  const ptrdiff_t count = block.count();
  // traceLayers stops at a ray's first miss and leaves the deeper layers as they are filled here.
  std::fill_n(hits.triangle, count * nLayers, kNoTriangle);
  // A ray's layers lie `count` entries apart: in a block of 64 rays, layer 2 of ray 5 is at 5 + 2
  // * 64 = 133.
  for (ptrdiff_t i = 0; i < count; ++i)
    traceLayers(scene, rayAt(block, i), hits.advancedBy(i), count, nLayers);
  return StatusOk;
}

// The mask is not consulted, so the caller picks an active ray. Returns kNoTriangle when nothing
// blocks the segment.
int32_t m6_ownIntersectNearestOccl(const RayBlock<Point>& block, ptrdiff_t ray, TraceContext scene) {
  return nearestHit(scene, rayAt(block, ray), kWholeSegment, kSegmentEnd, SeedRules{}).triangle;
}

}  // namespace zel::intersect
