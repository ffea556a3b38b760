/*
 * Warps a volume, given as an array of plane pointers, through a 3D affine matrix. The public
 * functions forward to warpAffine, which checks the arguments and inverts the matrix. It then
 * picks a driver for the interpolation and runs it over groups of destination planes. A source of
 * a single plane is handled by the matching 2D image function instead.
 */
#include "volume/warp/affine.h"

#include "common/arguments.h"
#include "common/slabs.h"
#include "image/frame/warp.h"
#include "volume/warp/affine_kernels.h"
#include "volume/warp/matrix.h"

namespace zel {
namespace {

image::ImageRect faceOf(Cuboid box) { return {box.x, box.y, box.width, box.height}; }

/// What the matrix does to x and y in the plane z = 0.
image::AffineCoeffs inPlane(const AffineCoeffs3D& matrix) {
  const auto& c = matrix.c;
  // Column 2 is left out because it would be multiplied by z = 0, and row 2 because it yields only
  // the new z. Column 3 is the translation.
  return {c[0][0], c[0][1], c[0][3], c[1][0], c[1][1], c[1][3]};
}

// `warpImage` is the image function for the same voxel type, while T is deduced from the plane
// pointers. The order of the checks decides which status is returned when several arguments are
// bad.
template <auto warpImage, class T>
StatusCode warpAffine(const T* const* pSrc, VolumeSize srcSize, int32_t srcStep, Cuboid srcRegion,
                      T* const* pDst, int32_t dstStep, Cuboid dstRegion, const AffineCoeffs3D* coeffs,
                      int32_t interpolation) {
  // This tests the plane arrays themselves; the plane pointers in them must be valid already.
  if (anyNull(pSrc, pDst, coeffs)) return StatusNullPointer;
  if (!isValid(srcSize) || !isValid(srcRegion) || !isValid(dstRegion)) return StatusBadSize;
  if (warp::hasProportionalRows(*coeffs)) return StatusSingularMatrix;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;
  if (srcSize.depth == 1) {
    // The image function's status becomes the result, and neither the inverse matrix nor a volume
    // driver is needed.
    return warpImage(pSrc[0], {srcSize.width, srcSize.height}, srcStep, faceOf(srcRegion), pDst[0], dstStep,
                     faceOf(dstRegion), inPlane(*coeffs), interpolation);
  }
  if (!startsInside(srcRegion, srcSize)) return StatusNoVolumeOverlap;
  AffineCoeffs3D dstToSrc;
  // Rows can be dependent without two of them being proportional, like (1, 0, 0), (0, 1, 0) and
  // (1, 1, 0), so a failed inversion also reports a singular matrix.
  if (warp::m6_ownrGetInverseMatrix(coeffs, &dstToSrc) != StatusOk) return StatusSingularMatrix;

  const warp::Source<T> src = warp::sourceOf(pSrc, srcSize, srcStep, srcRegion);
  // Chosen once, from the code and the source size together, and shared by all runs.
  const auto driver = warp::ownrWarpAffineInter.driver<T>(warp::loweredCode(interpolation, srcSize));
  // Only the size of the box is passed, so firstPlane counts from the start of the box and the
  // driver needs dstRegion as well. The lambda refers to locals of this function, so all runs must
  // finish before forEachPlaneRun returns.
  forEachPlaneRun(sizeOf(dstRegion), [&](int32_t firstPlane, int32_t planeCount) {
    driver({src, {pDst, dstStep}, dstRegion, firstPlane, planeCount, &dstToSrc});
  });
  return StatusOk;
}

}  // namespace

// The warp functions here take no work buffer, so the size is 0. The arguments are still checked,
// and on an error *pSize keeps its old value.
StatusCode m6_zelrWarpAffineGetBufSize(Cuboid srcRegion, Cuboid dstRegion, int32_t nChannels,
                                       int32_t interpolation, int32_t* pSize) {
  if (pSize == nullptr) return StatusNullPointer;
  if (!isValid(srcRegion) || !isValid(dstRegion)) return StatusBadSize;
  if (nChannels != 1) return StatusBadChannels;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;
  *pSize = 0;
  return StatusOk;
}

StatusCode m6_zelrWarpAffine_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                     Cuboid srcRegion, uint8_t* const* pDst, int32_t dstStep,
                                     Cuboid dstRegion, const AffineCoeffs3D* coeffs, int32_t interpolation) {
  return warpAffine<image::m6_zeliWarpAffine_8u_C1R>(pSrc, srcSize, srcStep, srcRegion, pDst, dstStep,
                                                     dstRegion, coeffs, interpolation);
}

StatusCode m6_zelrWarpAffine_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                      Cuboid srcRegion, uint16_t* const* pDst, int32_t dstStep,
                                      Cuboid dstRegion, const AffineCoeffs3D* coeffs, int32_t interpolation) {
  return warpAffine<image::m6_zeliWarpAffine_16u_C1R>(pSrc, srcSize, srcStep, srcRegion, pDst, dstStep,
                                                      dstRegion, coeffs, interpolation);
}

StatusCode m6_zelrWarpAffine_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                      Cuboid srcRegion, float* const* pDst, int32_t dstStep, Cuboid dstRegion,
                                      const AffineCoeffs3D* coeffs, int32_t interpolation) {
  return warpAffine<image::m6_zeliWarpAffine_32f_C1R>(pSrc, srcSize, srcStep, srcRegion, pDst, dstStep,
                                                      dstRegion, coeffs, interpolation);
}

}  // namespace zel
