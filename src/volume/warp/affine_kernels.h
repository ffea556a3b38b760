/// The drivers of the volume affine warp. They check nothing, and write only voxels whose point is
/// inside the source region; a point that is NaN is not.
#pragma once

#include "common/rows.h"
#include "volume/warp/family.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// Voxel (X, Y, Z) takes the source at x = ((a01 Y + a03) + a02 Z) + a00 X, and likewise y and z. No sum
/// runs from one voxel to the next, so a voxel does not depend on where its job starts.
template <class T>
struct AffineJob {
  Source<T> src;
  Planes<T> dst;  ///< The whole destination.
  Cuboid dstRegion;
  int32_t firstPlane, planeCount;  ///< The planes to do, counted from dstRegion.z.
  const AffineCoeffs3D* dstToSrc;
};

extern const DriverTable<AffineJob> ownrWarpAffineInter;

}  // namespace zel::warp
