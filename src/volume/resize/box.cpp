/*
 * Works out which destination voxels a resize fills, and the scales and offsets that lead from
 * them back to the source. Each axis is treated alone: coveredVoxels maps a source interval,
 * limits it and rounds it to whole voxels, then toCuboid joins the three axes or reports why there
 * is no box. m6_zelrGetResizeCuboid limits the box only to non-negative coordinates, while
 * m6_ownrPreludeToResize clips the source to its volume and limits the box to the destination
 * region.
 */
#include "volume/resize/box.h"

#include <algorithm>
#include <cmath>

#include "common/arguments.h"
#include "common/region.h"

namespace zel {
namespace {

// A voxel whose centre lies on an edge of the mapped region belongs to the box, at either end.
constexpr double kStartRounding = 0.4999999999;
// The centre of voxel d is d + 0.5. A start of 2.5 grows to 2.9999999999 and truncates to 2; an
// end of 7.5 grows to 8.0000000001 and truncates to 8, one past voxel 7. Both edge voxels are thus
// kept.
constexpr double kEndRounding = 0.5000000001;

/// Kept in doubles until it is known to fit integers.
struct Interval {
  double start, end;
};

constexpr Interval kNonNegative{0, HUGE_VAL};

// The sum is taken in doubles, so a start and an extent of 2000000000 give 4000000000 instead of
// overflowing 32 bits.
Interval interval(double start, double extent) { return {start, start + extent}; }

/// The whole voxels that `source` maps to within `limits`. An edge that is NaN gives way to its limit.
Interval coveredVoxels(Interval source, double factor, double shift, Interval limits) {
  // An infinite factor times a start of 0 is NaN. Comparisons with NaN are false, so the
  // conditions below must keep the limit in their false branch. Whole limits survive the rounding:
  // 20 + 0.5000000001 truncates to 20.
  const double start = source.start * factor + shift;
  const double end = source.end * factor + shift;
  return {std::trunc((start > limits.start ? start : limits.start) + kStartRounding),
          std::trunc((end < limits.end ? end : limits.end) + kEndRounding)};
}

/// Writes `box` only when it has voxels and 32-bit coordinates.
StatusCode toCuboid(Interval x, Interval y, Interval z, Cuboid& box) {
  if (x.start >= x.end || y.start >= y.end || z.start >= z.end) return StatusEmptyResult;
  // Checking the ends is enough, as each start is already known to be below its end. This also
  // stops infinite ends before the casts to integers.
  if (std::max({x.end, y.end, z.end}) > INT32_MAX) return StatusBadSize;
  const auto start = [](Interval axis) { return static_cast<int32_t>(axis.start); };
  const auto extent = [](Interval axis) { return static_cast<int32_t>(axis.end - axis.start); };
  box = {start(x), start(y), start(z), extent(x), extent(y), extent(z)};
  return StatusOk;
}

template <class... Doubles>
bool anyNaN(Doubles... values) {
  return (std::isnan(values) || ...);
}

}  // namespace

StatusCode m6_zelrGetResizeCuboid(Cuboid srcRegion, Cuboid* pDstRegion, double xFactor, double yFactor,
                                  double zFactor, double xShift, double yShift, double zShift,
                                  int32_t interpolation) {
  if (anyNull(pDstRegion)) return StatusNullPointer;
  if (!isValid(srcRegion)) return StatusBadSize;
  // NaN passes these comparisons, which is why it has a test of its own below.
  if (xFactor <= 0 || yFactor <= 0 || zFactor <= 0) return StatusBadFactor;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;
  if (anyNaN(xFactor, yFactor, zFactor, xShift, yShift, zShift)) return StatusEmptyResult;

  return toCuboid(coveredVoxels(interval(srcRegion.x, srcRegion.width), xFactor, xShift, kNonNegative),
                  coveredVoxels(interval(srcRegion.y, srcRegion.height), yFactor, yShift, kNonNegative),
                  coveredVoxels(interval(srcRegion.z, srcRegion.depth), zFactor, zShift, kNonNegative),
                  *pDstRegion);
}

// The parameters invert d = s * factor + shift. With factor 2 and shift 3 the scale is 0.5 and the
// offset -1.5, so voxel 4 samples the source at 4.5 * 0.5 - 1.5 = 0.75. The box keeps the
// coordinates of the destination volume and is not made relative to dstRegion.
StatusCode m6_ownrPreludeToResize(const void* pSrc, VolumeSize srcSize, Cuboid srcRegion, const void* pDst,
                                  Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                  double xShift, double yShift, double zShift, int32_t interpolation,
                                  const void* pBuffer, ResizeParams* params) {
  if (anyNull(pSrc, pDst, pBuffer)) return StatusNullPointer;
  if (!isValid(srcSize) || !isValid(srcRegion) || !isValid(dstRegion)) return StatusBadSize;
  if (xFactor <= 0 || yFactor <= 0 || zFactor <= 0) return StatusBadFactor;
  if (anyNaN(xFactor, yFactor, zFactor, xShift, yShift, zShift)) return StatusBadFactor;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;
  if (!startsInside(srcRegion, srcSize)) return StatusNoVolumeOverlap;

  // Without the clipping, the box could take in voxels that map past the end of the source.
  const Cuboid src = clipped(srcRegion, srcSize);
  const Cuboid& dst = dstRegion;
  Cuboid box{};
  const StatusCode status =
      toCuboid(coveredVoxels(interval(src.x, src.width), xFactor, xShift, interval(dst.x, dst.width)),
               coveredVoxels(interval(src.y, src.height), yFactor, yShift, interval(dst.y, dst.height)),
               coveredVoxels(interval(src.z, src.depth), zFactor, zShift, interval(dst.z, dst.depth)), box);
  if (status != StatusOk) return status;

  // clang-format off
  *params = {1 / xFactor,            1 / yFactor,            1 / zFactor,
             (0 - xShift) / xFactor, (0 - yShift) / yFactor, (0 - zShift) / zFactor,
             box.x,                  box.y,                  box.z,
             box.x + box.width,      box.y + box.height,     box.z + box.depth,
             box.width,              box.height,             box.depth};
  // clang-format on
  return StatusOk;
}

}  // namespace zel
