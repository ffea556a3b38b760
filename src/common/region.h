/// Clipping of a valid source region to its source, which cuts the high side only.
#pragma once

#include <algorithm>

#include "zelrt.h"

namespace zel {

/// What remains of `extent` elements from `start` in an axis of `size`; 0 or less if they start outside.
constexpr int32_t clippedExtent(int32_t start, int32_t extent, int32_t size) {
  return std::min(extent, size - start);
}

constexpr bool startsInside(Cuboid region, VolumeSize size) {
  return region.x < size.width && region.y < size.height && region.z < size.depth;
}

constexpr Cuboid clipped(Cuboid region, VolumeSize size) {
  return {region.x,
          region.y,
          region.z,
          clippedExtent(region.x, region.width, size.width),
          clippedExtent(region.y, region.height, size.height),
          clippedExtent(region.z, region.depth, size.depth)};
}

}  // namespace zel
