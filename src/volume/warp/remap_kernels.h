/// The drivers of the volume remap. They check nothing, and write only voxels whose point is inside
/// the source region; a point that is NaN is not.
#pragma once

#include "common/rows.h"
#include "volume/warp/family.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// `size.depth` destination planes, and the planes of the maps that belong to them.
template <class T>
struct RemapJob {
  Source<T> src;
  Planes<T> dst;
  Planes<const float> xMap, yMap, zMap;
  VolumeSize size;
};

extern const DriverTable<RemapJob> ownrRemapInter;

}  // namespace zel::warp
