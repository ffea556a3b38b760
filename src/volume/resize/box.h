/// Which destination voxels a resize fills: those whose centres fall inside the mapped source region.
#pragma once

#include "zelrt.h"

namespace zel {

/// Destination voxel d samples the source at (d + 0.5) * scale + offset, where voxel i covers [i, i + 1).
struct ResizeParams {
  double xScale, yScale, zScale;
  double xOffset, yOffset, zOffset;
  int32_t x0, y0, z0;  ///< The first voxel of the box.
  int32_t x1, y1, z1;  ///< One past its last.
  int32_t width, height, depth;
};

StatusCode m6_zelrGetResizeCuboid(Cuboid srcRegion, Cuboid* pDstRegion, double xFactor, double yFactor,
                                  double zFactor, double xShift, double yShift, double zShift,
                                  int32_t interpolation);

/// Checks the arguments of a resize. `params` is written only when the result is StatusOk.
StatusCode m6_ownrPreludeToResize(const void* pSrc, VolumeSize srcSize, Cuboid srcRegion, const void* pDst,
                                  Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                  double xShift, double yShift, double zShift, int32_t interpolation,
                                  const void* pBuffer, ResizeParams* params);

}  // namespace zel
