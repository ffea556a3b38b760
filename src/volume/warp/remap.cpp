/*
 * Checks the arguments of a volume remap, in which three maps give the source point of each
 * destination voxel, and passes the work on. The public functions differ in voxel type and in the
 * image function they name as template argument, and share one template. It tests pointers, then
 * sizes, then the interpolation code, because the kernels behind it check nothing. A source of one
 * plane goes to the image function; a deeper one goes to a driver from ownrRemapInter, called once
 * for each run of destination planes.
 */
#include "volume/warp/remap.h"

#include "common/arguments.h"
#include "common/slabs.h"
#include "image/frame/remap.h"
#include "volume/warp/remap_kernels.h"

namespace zel {
namespace {

template <auto remapImage, class T>
StatusCode remap(const T* const* pSrc, VolumeSize srcSize, int32_t srcStep, Cuboid srcRegion,
                 const float* const* xMap, const float* const* yMap, const float* const* zMap,
                 int32_t mapStep, T* const* pDst, int32_t dstStep, VolumeSize dstSize,
                 int32_t interpolation) {
  if (anyNull(pSrc, pDst, xMap, yMap, zMap)) return StatusNullPointer;
  if (!isValid(srcSize) || !isValid(srcRegion) || !isValid(dstSize)) return StatusBadSize;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;
  // The image function gets plane 0 of the source, the x and y maps and the destination; the z map
  // and the z part of the region play no role here.
  if (srcSize.depth == 1) {
    return remapImage(pSrc[0], {srcSize.width, srcSize.height}, srcStep,
                      {srcRegion.x, srcRegion.y, srcRegion.width, srcRegion.height}, xMap[0], mapStep,
                      yMap[0], mapStep, pDst[0], dstStep, {dstSize.width, dstSize.height}, interpolation);
  }
  // Must come before sourceOf, which clips the region and needs it to start inside. A region at x
  // = 8 of width 5 in a source 10 wide becomes 8 to 9.
  if (!startsInside(srcRegion, srcSize)) return StatusNoVolumeOverlap;

  const warp::Source<T> src = warp::sourceOf(pSrc, srcSize, srcStep, srcRegion);
  // A 64 x 64 x 3 source lowers a cubic code to linear, since its smallest side, 3, is less than
  // the 4 taps of a cubic window. A width of 1 lowers any code to nearest.
  const auto driver = warp::ownrRemapInter.driver<T>(warp::loweredCode(interpolation, srcSize));
  // Maps and destination advance together by firstPlane. The source does not, since a point may
  // lie in any of its planes.
  forEachPlaneRun(dstSize, [&](int32_t firstPlane, int32_t planeCount) {
    driver({.src = src,
            .dst = {pDst + firstPlane, dstStep},
            .xMap = {xMap + firstPlane, mapStep},
            .yMap = {yMap + firstPlane, mapStep},
            .zMap = {zMap + firstPlane, mapStep},
            .size = {dstSize.width, dstSize.height, planeCount}});
  });
  // Also the result when no point falls inside the region; those voxels keep their old values.
  return StatusOk;
}

}  // namespace

StatusCode m6_zelrRemap_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                const float* const* zMap, int32_t mapStep, uint8_t* const* pDst,
                                int32_t dstStep, VolumeSize dstSize, int32_t interpolation) {
  return remap<image::m6_zeliRemap_8u_C1R>(pSrc, srcSize, srcStep, srcRegion, xMap, yMap, zMap, mapStep, pDst,
                                           dstStep, dstSize, interpolation);
}

// Steps count bytes. For 16-bit voxels sourceOf shifts srcStep right by one, so 128 bytes become
// 64 elements.
StatusCode m6_zelrRemap_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                 Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                 const float* const* zMap, int32_t mapStep, uint16_t* const* pDst,
                                 int32_t dstStep, VolumeSize dstSize, int32_t interpolation) {
  return remap<image::m6_zeliRemap_16u_C1R>(pSrc, srcSize, srcStep, srcRegion, xMap, yMap, zMap, mapStep,
                                            pDst, dstStep, dstSize, interpolation);
}

StatusCode m6_zelrRemap_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                 Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                 const float* const* zMap, int32_t mapStep, float* const* pDst,
                                 int32_t dstStep, VolumeSize dstSize, int32_t interpolation) {
  return remap<image::m6_zeliRemap_32f_C1R>(pSrc, srcSize, srcStep, srcRegion, xMap, yMap, zMap, mapStep,
                                            pDst, dstStep, dstSize, interpolation);
}

}  // namespace zel
