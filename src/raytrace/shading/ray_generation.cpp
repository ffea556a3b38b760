/*
 * Builds the rays of each tracing stage: eye rays through a block of pixels, reflections, shadow
 * rays and the points where rays hit. The job structs hold a call's arguments and have one
 * templated operator() that forEachRay applies to single rays or groups of four. The exported
 * functions check pointers, fill a job and pick a kernel by length and alignment. Aligned and
 * unaligned kernels compute the same thing, but for some jobs the one-ray form orders its sums or
 * products differently and so rounds differently.
 */
#include "common/arguments.h"
#include "raytrace/shading/lanes.h"
#include "raytrace/shading/shading.h"

namespace zel::shading {
namespace {

/// A block of pixels on the image plane.
struct EyeBlock {
  const float *corner, *deltaW, *deltaH;
  float firstColumn, firstRow;
  ImageSize size;
};

// Computes each row's start afresh from its row number, so rounding does not build up from row to
// row. `ray.i` runs on across rows, because the output has no gap between them.
void castEyeOneByOne(const EyeBlock& block, OutPlanes direction) {
  OneRay ray{0};
  const auto corner = ray.point(block.corner), deltaW = ray.point(block.deltaW),
             deltaH = ray.point(block.deltaH);
  for (int32_t row = 0; row < block.size.height; ++row) {
    const auto rowStart = deltaH * (static_cast<float>(row) + block.firstRow) + corner;
    for (int32_t column = 0; column < block.size.width; ++column, ++ray.i) {
      ray.store(direction, rowStart + deltaW * (static_cast<float>(column) + block.firstColumn));
    }
  }
}

template <class Group>
void castEyeFourWide(const EyeBlock& block, OutPlanes direction) {
  Group rays{0};
  const auto deltaW = rays.point(block.deltaW), deltaH = rays.point(block.deltaH);
  // The column offset is folded into the row start here, whereas the one-ray form adds it to the
  // column number first.
  auto rowStart = (deltaH * block.firstRow + rays.point(block.corner)) + deltaW * block.firstColumn;
  // Row starts come from repeated addition of deltaH, so their rounding depends on all the rows
  // before.
  for (int32_t row = 0; row < block.size.height; ++row, rowStart = rowStart + deltaH) {
    for (int32_t column = 0; column < block.size.width; column += kLanes, rays.i += kLanes) {
      // The width must be a multiple of four; otherwise the last group of a row would spill into
      // the next row and shift all later pixels.
      rays.store(direction, deltaW * toFloat(Int4(column) + Int4(0, 1, 2, 3)) + rowStart);
    }
  }
}

void m6_ownCastEye4_k3(const EyeBlock& block, OutPlanes direction) {
  castEyeFourWide<FourRays>(block, direction);
}
void m6_ownCastEye4al_k3(const EyeBlock& block, OutPlanes direction) {
  castEyeFourWide<FourAlignedRays>(block, direction);
}

struct Reflection {
  InPlanes incident;
  const RayMask* mask;
  InPlanes normal;
  OutPlanes reflected;

  template <class Group>
  void operator()(Group rays) const {
    const auto d = rays.load(incident), n = rays.load(normal);
    // The two widths add the three products in different orders, which can change the last bit.
    const auto projection = Group::kWide ? dot(d, n) : (d.y * n.y + d.z * n.z) + n.x * d.x;
    // Computes d - 2(d·n)n, a mirror image only if n has unit length. For d = (1, -1, 0) and n =
    // (0, 1, 0) the projection is -1 and the result (1, 1, 0).
    rays.store(reflected, keep(rays.active(mask), d - n * (projection + projection)));
  }
};

void m6_ownCastReflectionRay_32f(const Reflection& job, int32_t len) { forEachRay<FourRays>(len, job); }
void m6_ownCastReflectionRayal_32f(const Reflection& job, int32_t len) {
  forEachRay<FourAlignedRays>(len, job);
}

struct Shadow {
  /// A tenth of a degree, in radians. Light that grazes the surface more closely does not count.
  static constexpr float kMinFacing = 0.0017453292f;

  const float* light;
  const float* dotRay;
  InPlanes normal, hit;
  RayMask* mask;
  float* cosine;
  OutPlanes direction;

  template <class Group>
  void operator()(Group rays) const {
    // This is not normalised, so `facing`, and with it the stored cosine, also scales with the
    // distance from the light.
    const auto fromLight = rays.load(hit) - rays.point(light);
    const auto facing = dot(fromLight, rays.load(normal));
    const auto active = rays.active(mask);
    // A positive product means that the incoming ray and the light reach the surface from the same
    // side. With dotRay = -0.5, a facing of -2 is lit and a facing of 2 is not.
    const auto lit = active & andNot(rays.load(dotRay) * facing > 0.0f, abs(facing) < kMinFacing);
    rays.store(cosine, keep(lit, abs(facing)));
    rays.store(direction, keep(lit, fromLight));
    if constexpr (Group::kWide) {
      // Unlit rays are switched off for later stages. This form writes -1 for rays that were
      // already inactive too, while the one-ray form leaves their negative value as it was.
      select(lit, Int4::load(mask + rays.i), Int4(-1)).store(mask + rays.i);
    } else if (active && !lit) {
      mask[rays.i] = -1;
    }
  }
};

void m6_ownCastShadowSO_32f(const Shadow& job, int32_t len) { forEachRay<FourRays>(len, job); }
void m6_ownCastShadowSOal_32f(const Shadow& job, int32_t len) { forEachRay<FourAlignedRays>(len, job); }

/// `Origin` is the rays' own planes or one point.
template <class Origin>
struct HitPoint {
  Origin origin;
  InPlanes direction;
  const float* distance;
  const RayMask* mask;
  OutPlanes point;
  float eps;

  // The origin is left out because it may be a single point, which is never read with an aligned
  // load. Callers with origin planes must test those as well.
  bool isFourWide(int32_t len) const {
    return isWholeGroups(len) && allAligned(direction, distance, mask, point);
  }

  template <class Group>
  void operator()(Group rays) const {
    const auto d = rays.load(direction);
    const auto t = rays.load(distance);
    // `eps` scales the distance instead of being added to it: a distance of 10 with eps 0.999
    // travels 9.99. The grouping differs between widths, and so may the rounding.
    const auto travel = Group::kWide ? (d * t) * eps : (d * eps) * t;
    rays.store(point, keep(rays.active(mask), travel + originOf(rays)));
  }

  auto originOf(auto rays) const {
    // A plain pointer is one origin shared by all rays; otherwise each ray loads its own.
    if constexpr (std::is_pointer_v<Origin>)
      return rays.point(origin);
    else
      return rays.load(origin);
  }
};

void m6_ownHitPoint3DEpsM0_32f_M(const HitPoint<InPlanes>& job, int32_t len) {
  forEachRay<FourAlignedRays>(len, job);
}
void m6_ownHitPoint3DEpsS0_32f_M(const HitPoint<const float*>& job, int32_t len) {
  forEachRay<FourAlignedRays>(len, job);
}

/// The integer product, formed exactly in double precision so that a product beyond 32 bits does not
/// wrap; a zero product is +0, as an integer's is.
float firstPixel(int32_t block, int32_t blockExtent) {
  return static_cast<float>(static_cast<double>(block) * blockExtent + 0.0);
}

}  // namespace
}  // namespace zel::shading

namespace zel {

using namespace shading;

StatusCode m6_zelrCastEye_32f(const float* pCorner, const float* pDeltaW, const float* pDeltaH,
                              int32_t blockX, int32_t blockY, int32_t blockW, int32_t blockH,
                              float* const* pDirection, int32_t width, int32_t height) {
  if (anyNull(pDirection)) return StatusNullPointer;
  const EyeBlock block{
      pCorner, pDeltaW, pDeltaH, firstPixel(blockX, blockW), firstPixel(blockY, blockH), {width, height}};
  // An invalid size counts as success and writes nothing.
  if (!isValid(block.size)) return StatusOk;
  // Only the width matters here, since groups are formed within a row; any height will do.
  if (!isWholeGroups(width)) {
    castEyeOneByOne(block, pDirection);
  } else if (allAligned(OutPlanes(pDirection))) {
    m6_ownCastEye4al_k3(block, pDirection);
  } else {
    m6_ownCastEye4_k3(block, pDirection);
  }
  return StatusOk;
}

StatusCode m6_zelrCastReflectionRay_32f(const float* const* pIncident, const RayMask* pMask,
                                        const float* const* pNormal, float* const* pReflect, int32_t len) {
  if (anyNull(pIncident, pMask, pNormal, pReflect)) return StatusNullPointer;
  const Reflection job{pIncident, pMask, pNormal, pReflect};
  // A length that is not a multiple of four sends all rays through the one-ray form, not just the
  // remainder.
  if (!isWholeGroups(len)) {
    forEachRay<OneRay>(len, job);
  } else if (allAligned(job.incident, job.normal, job.reflected, pMask)) {
    m6_ownCastReflectionRayal_32f(job, len);
  } else {
    m6_ownCastReflectionRay_32f(job, len);
  }
  return StatusOk;
}

StatusCode m6_zelrCastShadowSO_32f(const float* pLight, const float* pDotRay, const float* const* pNormal,
                                   const float* const* pHit, RayMask* pMask, float* pCosOut,
                                   float* const* pShadowDir, int32_t len) {
  if (anyNull(pDotRay, pNormal, pHit, pMask, pShadowDir, pCosOut)) return StatusNullPointer;
  const Shadow job{pLight, pDotRay, pNormal, pHit, pMask, pCosOut, pShadowDir};
  // No length test is needed, as both kernels finish leftover rays singly with the same order of
  // operations.
  if (allAligned(job.direction, job.normal, job.hit, pDotRay, pMask, pCosOut)) {
    m6_ownCastShadowSOal_32f(job, len);
  } else {
    m6_ownCastShadowSO_32f(job, len);
  }
  return StatusOk;
}

StatusCode m6_zelrHitPoint3DEpsM0_32f_M(const float* const* pOrigin, const float* const* pDirection,
                                        const float* pDist, const RayMask* pMask, float* const* pHitPoint,
                                        int32_t len, float eps) {
  if (anyNull(pDist, pMask, pDirection, pHitPoint, pOrigin)) return StatusNullPointer;
  const HitPoint<InPlanes> job{pOrigin, pDirection, pDist, pMask, pHitPoint, eps};
  // The aligned kernel loads the origin planes too, so they have to pass the test that isFourWide
  // leaves out.
  if (job.isFourWide(len) && allAligned(job.origin)) {
    m6_ownHitPoint3DEpsM0_32f_M(job, len);
  } else {
    forEachRay<OneRay>(len, job);
  }
  return StatusOk;
}

StatusCode m6_zelrHitPoint3DEpsS0_32f_M(const float* pOrigin, const float* const* pDirection,
                                        const float* pDist, const RayMask* pMask, float* const* pHitPoint,
                                        int32_t len, float eps) {
  if (anyNull(pDist, pMask, pDirection, pHitPoint)) return StatusNullPointer;
  const HitPoint<const float*> job{pOrigin, pDirection, pDist, pMask, pHitPoint, eps};
  if (job.isFourWide(len)) {
    m6_ownHitPoint3DEpsS0_32f_M(job, len);
  } else {
    forEachRay<OneRay>(len, job);
  }
  return StatusOk;
}

}  // namespace zel
