/*
 * Resizes a box of a volume with nearest, linear or cubic interpolation, for three voxel types and
 * two memory layouts. Each public function packs its arguments into a Request and two Volumes for
 * resizeVolume. There the prelude turns them into a destination box with a scale and offset for
 * each axis, which become a Job. A runner then passes the Job to fillBox, either whole or, for
 * float volumes with a constant plane step, in slabs along z. The passes take their scratch memory
 * from the caller's buffer.
 */
#include "volume/resize/resize.h"

#include "common/slabs.h"
#include "volume/resize/nearest.h"
#include "volume/resize/passes.h"

namespace zel {
namespace {

using resize::Job;
using resize::Volume;
using resize::WorkBuffer;

/// The arguments that do not depend on the voxel type or the layout.
struct Request {
  VolumeSize srcSize;
  Cuboid srcRegion, dstRegion;
  // The public functions fill this struct by position, and doubles in the wrong order would still
  // compile, so a change of order here must be repeated in every braced list below.
  double xFactor, yFactor, zFactor, xShift, yShift, zShift;
  int32_t interpolation;
  uint8_t* pBuffer;
};

// Picks the pass for the interpolation code. Every code but InterNearest and InterLinear lands in
// cubicPass, so a new method that is not cubic needs a case of its own.
template <class T>
void fillBox(const Job<T>& job, WorkBuffer work) {
  switch (job.interpolation) {
    case InterNearest:
      return nearestPass(job, work);
    case InterLinear:
      return linearPass(job, work);
    default:
      return cubicPass(job, work);
  }
}

// The default runner: it fills the whole box in one go, with the work buffer undivided. It has the
// same signature as inSlabs, so that resizeVolume can take either.
template <class T>
StatusCode onCallingThread(const Job<T>& job, const Request& request) {
  fillBox(job, WorkBuffer(request.pBuffer));
  return StatusOk;
}

/// One thread's part of a threaded resize. It builds its own tables, in its own share of the buffer.
void m6_ownrResize_32f_C1V(Job<float> job, Slab slab, uint8_t* pBuffer) {
  // The job is a copy, so moving its z range does not affect other slabs. Scale and offset stay
  // those of the full box, which keeps the mapping of each plane unchanged. If the box starts at
  // plane 10, a slab with first 25 and depth 25 covers planes 35 to 59.
  job.z.first += slab.first;
  job.z.count = slab.depth;
  fillBox(job, WorkBuffer(pBuffer));
}

// Splits the box along z and gives each thread a separate part of the work buffer. The caller must
// have sized that buffer for the same regions, interpolation and thread count, because the size is
// worked out again here rather than passed in.
StatusCode inSlabs(const Job<float>& job, const Request& request) {
  const VolumeSize box{job.x.count, job.y.count, job.z.count};
  int32_t bufferSize = 0;
  // The size matters only for dividing the buffer. Without threading it stays 0, so the offset
  // below is 0 and the pass starts at the beginning of the buffer.
  if (isThreaded(box)) {
    const StatusCode status =
        m6_zelrResizeGetBufSize(request.srcRegion, request.dstRegion, 1, job.interpolation, &bufferSize);
    // This has to happen before any slab starts, as the lambda has no way to return a status.
    if (status != StatusOk) return status;
  }
  forEachSlab(box, [&](Slab slab) {
    // With 8000 bytes and a team of 4, thread 3 starts at 3 * 8000 / 4 = 6000. The product is
    // formed in 64 bits, since thread times size can exceed 32 bits. A share may start at any
    // byte, because WorkBuffer aligns each array it hands out.
    m6_ownrResize_32f_C1V(job, slab, request.pBuffer + int64_t{slab.thread} * bufferSize / slab.teamSize);
  });
  return StatusOk;
}

// The common path of all the public functions. `run` is a template argument, so the choice between
// one thread and slabs is fixed at compile time for each function.
template <class T, auto run = onCallingThread<T>>
StatusCode resizeVolume(Volume<const T> src, Volume<T> dst, const Request& request) {
  ResizeParams params;
  const StatusCode status = m6_ownrPreludeToResize(
      src.address(), request.srcSize, request.srcRegion, dst.address(), request.dstRegion, request.xFactor,
      request.yFactor, request.zFactor, request.xShift, request.yShift, request.zShift, request.interpolation,
      request.pBuffer, &params);
  // Any other status goes back to the caller before a pass runs, and params is not used.
  if (status != StatusOk) return status;

  // Each axis lists the first destination voxel, the voxel count, the scale, the offset and the
  // source size. That last value is the extent of the whole source volume, not of srcRegion.
  const Job<T> job{src,
                   dst,
                   {params.x0, params.width, params.xScale, params.xOffset, request.srcSize.width},
                   {params.y0, params.height, params.yScale, params.yOffset, request.srcSize.height},
                   {params.z0, params.depth, params.zScale, params.zOffset, request.srcSize.depth},
                   request.interpolation};
  return run(job, request);
}

}  // namespace

StatusCode m6_zelrResize_8u_C1V(const uint8_t* pSrc, VolumeSize srcSize, int32_t srcStep,
                                int32_t srcPlaneStep, Cuboid srcRegion, uint8_t* pDst, int32_t dstStep,
                                int32_t dstPlaneStep, Cuboid dstRegion, double xFactor, double yFactor,
                                double zFactor, double xShift, double yShift, double zShift,
                                int32_t interpolation, uint8_t* pBuffer) {
  // The voxel type is spelled out because it cannot be deduced from braced lists. Two steps after
  // the pointer describe planes at a constant distance from each other.
  return resizeVolume<uint8_t>({pSrc, srcStep, srcPlaneStep}, {pDst, dstStep, dstPlaneStep},
                               {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift, yShift,
                                zShift, interpolation, pBuffer});
}

StatusCode m6_zelrResize_16u_C1V(const uint16_t* pSrc, VolumeSize srcSize, int32_t srcStep,
                                 int32_t srcPlaneStep, Cuboid srcRegion, uint16_t* pDst, int32_t dstStep,
                                 int32_t dstPlaneStep, Cuboid dstRegion, double xFactor, double yFactor,
                                 double zFactor, double xShift, double yShift, double zShift,
                                 int32_t interpolation, uint8_t* pBuffer) {
  return resizeVolume<uint16_t>({pSrc, srcStep, srcPlaneStep}, {pDst, dstStep, dstPlaneStep},
                                {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift, yShift,
                                 zShift, interpolation, pBuffer});
}

StatusCode m6_zelrResize_32f_C1V(const float* pSrc, VolumeSize srcSize, int32_t srcStep, int32_t srcPlaneStep,
                                 Cuboid srcRegion, float* pDst, int32_t dstStep, int32_t dstPlaneStep,
                                 Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                 double xShift, double yShift, double zShift, int32_t interpolation,
                                 uint8_t* pBuffer) {
  // The one function that replaces the default runner, so its box may be divided among threads.
  return resizeVolume<float, inSlabs>({pSrc, srcStep, srcPlaneStep}, {pDst, dstStep, dstPlaneStep},
                                      {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift,
                                       yShift, zShift, interpolation, pBuffer});
}

StatusCode m6_zelrResize_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                 Cuboid srcRegion, uint8_t* const* pDst, int32_t dstStep, Cuboid dstRegion,
                                 double xFactor, double yFactor, double zFactor, double xShift, double yShift,
                                 double zShift, int32_t interpolation, uint8_t* pBuffer) {
  // Here pSrc and pDst are arrays of plane pointers, so the Volume takes a row step but no plane
  // step.
  return resizeVolume<uint8_t>({pSrc, srcStep}, {pDst, dstStep},
                               {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift, yShift,
                                zShift, interpolation, pBuffer});
}

StatusCode m6_zelrResize_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                  Cuboid srcRegion, uint16_t* const* pDst, int32_t dstStep, Cuboid dstRegion,
                                  double xFactor, double yFactor, double zFactor, double xShift,
                                  double yShift, double zShift, int32_t interpolation, uint8_t* pBuffer) {
  return resizeVolume<uint16_t>({pSrc, srcStep}, {pDst, dstStep},
                                {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift, yShift,
                                 zShift, interpolation, pBuffer});
}

StatusCode m6_zelrResize_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                  Cuboid srcRegion, float* const* pDst, int32_t dstStep, Cuboid dstRegion,
                                  double xFactor, double yFactor, double zFactor, double xShift,
                                  double yShift, double zShift, int32_t interpolation, uint8_t* pBuffer) {
  // Unlike the float function with a plane step, this one keeps the default runner and does not
  // split the box into slabs.
  return resizeVolume<float>({pSrc, srcStep}, {pDst, dstStep},
                             {srcSize, srcRegion, dstRegion, xFactor, yFactor, zFactor, xShift, yShift,
                              zShift, interpolation, pBuffer});
}

}  // namespace zel
