/*
 * Checks the arguments of the volume filter, sizes its work buffer and hands slabs of destination
 * planes to the driver, each with its own part of the buffer. The filter call works the size out
 * again from the current thread count, so a buffer sized earlier must still be that large.
 */
#include "volume/filter/filter.h"

#include "common/arguments.h"
#include "common/slabs.h"
#include "core/services.h"
#include "volume/filter/driver.h"

namespace zel {
namespace {

/// An odd step is rounded down to whole voxels.
constexpr ptrdiff_t wholeVoxelStep(int32_t bytes) { return bytes & ~1; }

}  // namespace

StatusCode m6_zelrFilterGetBufSize(VolumeSize dstSize, VolumeSize kernelSize, int32_t nChannels,
                                   int32_t* pSize) {
  if (pSize == nullptr) return StatusNullPointer;
  if (!isValid(dstSize) || !isValid(kernelSize)) return StatusBadSize;
  if (nChannels != 1) return StatusBadChannels;

  const auto total = (filter::shareSize(dstSize.width, kernelSize) * ownGetNumThreads()).toInt32();
  // A total beyond 32 bits ends here, with *pSize unwritten.
  if (!total) return StatusBadSize;
  *pSize = *total;
  return StatusOk;
}

StatusCode m6_zelrFilter_16s_C1PV(const int16_t* const* pSrc, int32_t srcStep, int16_t* const* pDst,
                                  int32_t dstStep, VolumeSize dstSize, const int32_t* pKernel,
                                  VolumeSize kernelSize, VolumePoint anchor, int32_t divisor,
                                  uint8_t* pBuffer) {
  if (anyNull(pSrc, pDst, pKernel, pBuffer)) return StatusNullPointer;
  // DivisorScale::of requires a divisor other than 0.
  if (divisor == 0) return StatusBadSize;
  int32_t total = 0;
  const StatusCode status = m6_zelrFilterGetBufSize(dstSize, kernelSize, 1, &total);
  if (status != StatusOk) return status;

  forEachSlab(dstSize, [&](Slab slab) {
    // With a total of 1000 and a team of 4, shares start at 0, 250, 500 and 750. The product is
    // formed in 64 bits because it can exceed 32.
    const auto shareStart = static_cast<ptrdiff_t>(int64_t{slab.thread} * total / slab.teamSize);
    // Windows can reach back before slab.first, into source planes that belong to the neighbouring
    // slab.
    filter::m6_ownrFilter_16s_C1PV({pSrc + slab.first, wholeVoxelStep(srcStep)},
                                   {pDst + slab.first, wholeVoxelStep(dstStep)},
                                   {dstSize.width, dstSize.height, slab.depth}, {pKernel, kernelSize}, anchor,
                                   divisor, pBuffer + shareStart);
  });
  return StatusOk;
}

}  // namespace zel
