/*
 * Produces a surface normal for each ray from the index of the triangle it hit. Flat normals are
 * copied from a per-triangle array; smooth ones blend three vertex normals by the ray's two
 * weights and are then normalised. Both fetch through gather, which turns a negative index into
 * zeros without touching the caller's arrays. Smooth normals are exact to float rounding one ray
 * at a time but use an estimate four-wide, so length and alignment affect their last digits.
 */
#include "common/arguments.h"
#include "raytrace/shading/lanes.h"
#include "raytrace/shading/shading.h"

namespace zel::shading {
namespace {

/// An interpolated normal whose squared length is smaller has no direction.
constexpr float kMinSquaredLength = 0x1p-23f;

/// The three floats at `pointOf(triangle)` for each ray; zeros for a ray without a hit.
template <class Group, class PointOf>
Vector<typename Group::Real> gather(Group rays, const int32_t* index, const PointOf& pointOf) {
  // Static storage keeps the pointer that `lane` returns valid after it returns.
  static constexpr float kZero[3] = {};
  const auto lane = [&](int offset) {
    const ptrdiff_t triangle = index[rays.i + offset];
    return triangle < 0 ? kZero : pointOf(triangle);
  };
  if constexpr (Group::kWide) {
    // Neighbouring rays often hit the same triangle, and then one fetch fills all four lanes. Four
    // equal negative indexes also take this path and give zeros.
    const bool oneTriangle = (Int4::load(index + rays.i) == Int4(index[rays.i])).all();
    if (oneTriangle) return rays.point(lane(0));
    const float *a = lane(0), *b = lane(1), *c = lane(2), *d = lane(3);
    // Turns four xyz points into one vector per axis, with ray n in lane n.
    return {{a[0], b[0], c[0], d[0]}, {a[1], b[1], c[1], d[1]}, {a[2], b[2], c[2], d[2]}};
  } else {
    return rays.point(lane(0));
  }
}

void m6_ownSurfFlatNormal_32f(const float* triangleNormals, const int32_t* index, OutPlanes normal,
                              int32_t len) {
  forEachRay<FourRays>(len, [=](auto rays) {
    rays.store(normal,
               gather(rays, index, [=](ptrdiff_t triangle) { return triangleNormals + 3 * triangle; }));
  });
}

Vector<float> normalised(Vector<float> n) {
  const float squared = dot(n, n);
  return squared < kMinSquaredLength ? Vector<float>{} : n / sqrt(squared);
}

/// By the reciprocal-square-root estimate and one Newton-Raphson step.
Vector<Float4> normalised(Vector<Float4> n) {
  const Float4 squared = dot(n, n);
  // Clearing the estimate for short normals makes the result zero. For a squared length of 0 the
  // raw estimate is infinite, and the step below would turn it into NaN.
  const Float4 estimate = keep(squared > kMinSquaredLength, Float4(_mm_rsqrt_ps(squared.v)));
  // For a squared length of 4 and an estimate of 0.49 this gives 0.245 * (3 - 4 * 0.2401), about
  // 0.4997, against the true 0.5.
  return n * ((estimate * 0.5f) * (3.0f - squared * (estimate * estimate)));
}

struct SmoothNormal {
  const float* vertexNormals;
  const int32_t* triangles;
  int32_t triStride;
  const int32_t* index;
  const float *firstWeight, *secondWeight;
  OutPlanes normal;

  template <class Group>
  void operator()(Group rays) const {
    const auto corner = [&](int k) {
      return gather(rays, index, [&](ptrdiff_t triangle) {
        // `triStride` counts 32-bit words from one triangle to the next, not bytes.
        return vertexNormals + ptrdiff_t{3} * triangles[triangle * triStride + k];
      });
    };
    const auto u = rays.load(firstWeight), v = rays.load(secondWeight);
    // The first weight belongs to corner 0, the second to corner 1, and corner 2 takes the rest:
    // 0.2 and 0.3 leave it 0.5.
    const auto blend = corner(2) * ((1.0f - u) - v) + (corner(1) * v + corner(0) * u);
    rays.store(normal, keep(rays.active(index), normalised(blend)));
  }
};

void m6_ownSurfSmoothNormal_32f(const SmoothNormal& job, int32_t len) {
  forEachRay<FourAlignedRays>(len, job);
}

}  // namespace
}  // namespace zel::shading

namespace zel {

using namespace shading;

StatusCode m6_zelrSurfFlatNormal_32f(const float* triangleNormals, const int32_t* pIndex,
                                     float* const* pNormal, int32_t len) {
  if (anyNull(triangleNormals, pIndex, pNormal)) return StatusNullPointer;
  m6_ownSurfFlatNormal_32f(triangleNormals, pIndex, pNormal, len);
  return StatusOk;
}

StatusCode m6_zelrSurfSmoothNormal_32f(const float* vertexNormals, const int32_t* triangles,
                                       const int32_t* pIndex, const float* const* pUV, float* const* pNormal,
                                       int32_t len, int32_t triStride) {
  if (anyNull(vertexNormals, triangles, pIndex, pUV, pNormal)) return StatusNullPointer;
  const SmoothNormal job{vertexNormals, triangles, triStride, pIndex, pUV[0], pUV[1], pNormal};
  // One form serves the whole call, so six rays all go singly instead of mixing exact and
  // estimated normals.
  if (isWholeGroups(len) && allAligned(vertexNormals, triangles, pIndex, job.normal, pUV[0], pUV[1])) {
    m6_ownSurfSmoothNormal_32f(job, len);
  } else {
    forEachRay<OneRay>(len, job);
  }
  return StatusOk;
}

}  // namespace zel
