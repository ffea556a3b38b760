/*
 * Masked arithmetic over planes of rays. The exported functions pass a generic body to forEachRay,
 * which runs it on four rays at a time and then on the remainder singly. A ray with a negative
 * mask is still computed, and its result is then replaced by the old value, by 0 or by 1,
 * depending on the operation. Where two forms of an operation differ in rounding or in what they
 * leave for inactive rays, length and alignment decide which one runs, so changing those tests
 * changes results.
 */
#include <bit>

#include "common/arguments.h"
#include "raytrace/shading/lanes.h"
#include "raytrace/shading/shading.h"

namespace zel::shading {
namespace {

/// `scale(factor, src2, src)` fixes the order of the two products.
template <class Scale>
void accumulate(const float* factor, const float* src, InPlanes src2, const RayMask* mask, OutPlanes sums,
                int32_t len, Scale scale) {
  // The body captures copies of the plane pointers and loads everything it needs for a group
  // before storing that group.
  forEachRay<FourRays>(len, [=](auto rays) {
    const auto sum = rays.load(sums);
    const auto term = scale(rays.point(factor), rays.load(src2), rays.load(src));
    // An inactive ray gets its own old sum written back.
    rays.store(sums, select(rays.active(mask), term + sum, sum));
  });
}

void m6_ownAddMulMul_32f_AC1P3IM(const float* factor, const float* src, InPlanes src2, const RayMask* mask,
                                 OutPlanes sums, int32_t len) {
  // This order rounds differently from the (q * v) * s used for other calls, and can differ in
  // range too: with q = 1e-30 and v = s = 1e30, v * s overflows to infinity, while q * v comes to
  // about 1 and the result to about 1e30.
  accumulate(factor, src, src2, mask, sums, len, [](auto q, auto v, auto s) { return (v * s) * q; });
}

void m6_ownDistAttenuationSO_32f_M(const float* light, InPlanes hit, const RayMask* mask, float* dst,
                                   int32_t len) {
  forEachRay<FourRays>(len, [=](auto rays) {
    const auto fromLight = rays.load(hit) - rays.point(light);
    const auto squared = dot(fromLight, fromLight);
    // Distances below 1 and inactive rays both give 1, so a later division by the result cannot
    // blow up near the light. An offset of (3, 0, 4) gives 5; (0.3, 0, 0.4) has squared length
    // 0.25 and gives 1.
    rays.store(dst, select(rays.active(mask) & (squared >= 1.0f), sqrt(squared), 1.0f));
  });
}

void m6_ownDot_32f_P3C1M(InPlanes a, InPlanes b, const RayMask* mask, float* dst, int32_t len) {
  forEachRay<FourRays>(
      len, [=](auto rays) { rays.store(dst, keep(rays.active(mask), dot(rays.load(a), rays.load(b)))); });
}

void m6_ownDotChangeNorm_32f_IM(InPlanes direction, const RayMask* mask, OutPlanes normal, float* dst,
                                int32_t len) {
  forEachRay<FourRays>(len, [=](auto rays) {
    const auto n = rays.load(normal);
    // Clearing the cosine of inactive rays first also protects their normals: 0 is not greater
    // than 0, so they are not flipped below.
    const auto cosine = keep(rays.active(mask), dot(rays.load(direction), n));
    const auto facesAway = cosine > 0.0f;
    // Normal and cosine change sign together, so the stored cosine is never positive. Direction
    // (0, 0, 1) with normal (0, 0, 1) stores normal (0, 0, -1) and cosine -1.
    rays.store(normal, select(facesAway, -n, n));
    rays.store(dst, select(facesAway, -cosine, cosine));
  });
}

void m6_ownMul_32f_C1P3IM(const float* src, const RayMask* mask, OutPlanes values, int32_t len) {
  forEachRay<FourAlignedRays>(len, [=](auto rays) {
    // Inactive rays become plain +0 here, whatever their product was.
    rays.store(values, keep(rays.active(mask), rays.load(values) * rays.load(src)));
  });
}

/// Masks by a factor of 0, which keeps the sign of the product and lets NaN through.
template <class Values>
void multiplyByActivity(const float* src, const RayMask* mask, Values values, int32_t len) {
  forEachRay<FourRays>(len, [=](auto rays) {
    // An inactive ray with value -2 and factor 3 ends as -6 * 0 = -0, and one with an infinite
    // product ends as NaN.
    rays.store(values, (rays.load(values) * rays.load(src)) * keep(rays.active(mask), 1.0f));
  });
}

/// What a division by either zero gives: the sign of the divisor plays no part.
template <class Real>
Real overZero(Real dividend) {
  constexpr float kUndefined = std::bit_cast<float>(0xffc00000);
  // Dividends of 0 and NaN fail both comparisons and so end as kUndefined.
  return select(dividend > 0.0f, HUGE_VALF, select(dividend < 0.0f, Real(-HUGE_VALF), Real(kUndefined)));
}

}  // namespace
}  // namespace zel::shading

namespace zel {

using namespace shading;

StatusCode m6_zelrAddMulMul_32f_AC1P3IM(const float* pConst, const float* pSrc, const float* const* pSrc2,
                                        const RayMask* pMask, float* const* pSrcDst, int32_t len) {
  if (anyNull(pSrc, pSrc2, pMask, pSrcDst)) return StatusNullPointer;
  // Alignment matters only for choosing the order of the products; the kernel itself uses
  // unaligned loads.
  if (isWholeGroups(len) && allAligned(pSrc, pMask, OutPlanes(pSrcDst))) {
    m6_ownAddMulMul_32f_AC1P3IM(pConst, pSrc, pSrc2, pMask, pSrcDst, len);
  } else {
    accumulate(pConst, pSrc, pSrc2, pMask, pSrcDst, len, [](auto q, auto v, auto s) { return (q * v) * s; });
  }
  return StatusOk;
}

StatusCode m6_zelrDistAttenuationSO_32f_M(const float* pLight, const float* const* pHit, const RayMask* pMask,
                                          float* pDst, int32_t len) {
  if (anyNull(pHit, pMask, pDst)) return StatusNullPointer;
  m6_ownDistAttenuationSO_32f_M(pLight, pHit, pMask, pDst, len);
  return StatusOk;
}

StatusCode m6_zelrDiv_32f_C1IM(const float* pSrc, const RayMask* pMask, float* pSrcDst, int32_t len) {
  if (anyNull(pSrc, pSrcDst)) return StatusNullPointer;
  bool metZero = false;
  // `metZero` is captured by reference because forEachRay takes the body by value, and a copied
  // flag would be lost.
  forEachRay<FourRays>(len, [=, &metZero](auto rays) {
    const auto dividend = rays.load(pSrcDst), divisor = rays.load(pSrc);
    // -0 compares equal to 0, so 5 / -0 is handled as a zero division and gives positive infinity.
    const auto active = rays.active(pMask), isZero = divisor == 0.0f;
    // Only active rays raise the status. The loop carries on, so the whole plane is written even
    // when StatusDivideByZero is returned.
    metZero |= any(active & isZero);
    rays.store(pSrcDst, keep(active, select(isZero, overZero(dividend), dividend / divisor)));
  });
  return metZero ? StatusDivideByZero : StatusOk;
}

StatusCode m6_zelrDot_32f_P3C1M(const float* const* pSrc1, const float* const* pSrc2, const RayMask* pMask,
                                float* pDst, int32_t len) {
  if (anyNull(pSrc1, pSrc2, pMask, pDst)) return StatusNullPointer;
  m6_ownDot_32f_P3C1M(pSrc1, pSrc2, pMask, pDst, len);
  return StatusOk;
}

StatusCode m6_zelrDotChangeNorm_32f_IM(const float* const* pDirection, const RayMask* pMask,
                                       float* const* pNormal, float* pDst, int32_t len) {
  if (anyNull(pDirection, pMask, pNormal, pDst)) return StatusNullPointer;
  m6_ownDotChangeNorm_32f_IM(pDirection, pMask, pNormal, pDst, len);
  return StatusOk;
}

StatusCode m6_zelrMul_32f_C1IM(const float* pSrc, const RayMask* pMask, float* pSrcDst, int32_t len) {
  multiplyByActivity(pSrc, pMask, pSrcDst, len);
  return StatusOk;
}

StatusCode m6_zelrMul_32f_C1P3IM(const float* pSrc, const RayMask* pMask, float* const* pSrcDst,
                                 int32_t len) {
  if (anyNull(pSrc, pMask, pSrcDst)) return StatusNullPointer;
  const OutPlanes values(pSrcDst);
  // The two branches agree for active rays but not for inactive ones, which get +0 here and a
  // product with 0 below.
  if (isWholeGroups(len) && allAligned(pSrc, pMask, values)) {
    m6_ownMul_32f_C1P3IM(pSrc, pMask, values, len);
  } else {
    multiplyByActivity(pSrc, pMask, values, len);
  }
  return StatusOk;
}

}  // namespace zel
