/// The source volume as the remap and the affine warp read it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/region.h"
#include "zelrt.h"

namespace zel::warp {

/// The first and last index of a region along each axis.
struct Bounds {
  int32_t xMin, yMin, zMin;
  int32_t xMax, yMax, zMax;
};

template <class T>
struct Source {
  const T* const* planes;
  ptrdiff_t step;  ///< In elements.
  Bounds region;   ///< Clipped, and not empty.

  const T* row(ptrdiff_t y, ptrdiff_t z) const { return planes[z] + y * step; }

  /// Of a voxel from the start of its plane.
  ptrdiff_t offset(ptrdiff_t x, ptrdiff_t y) const { return y * step + x; }
};

/// `srcRegion` must start inside the source.
template <class T>
Source<T> sourceOf(const T* const* pSrc, VolumeSize srcSize, int32_t srcStep, Cuboid srcRegion) {
  const Cuboid box = clipped(srcRegion, srcSize);
  return {pSrc,
          srcStep >> std::countr_zero(sizeof(T)),
          {box.x, box.y, box.z, box.x + box.width - 1, box.y + box.height - 1, box.z + box.depth - 1}};
}

/// A stretch of source points that share y and z. All of it lies inside the region.
struct Segment {
  double xLow, xHigh;
  double y, z;
};

inline constexpr int32_t kLinearTaps = 2;
inline constexpr int32_t kCubicTaps = 4;

/// The code itself, or a simpler one if the whole source is smaller than its window.
constexpr int32_t loweredCode(int32_t interpolation, VolumeSize srcSize) {
  const int32_t side = std::min({srcSize.width, srcSize.height, srcSize.depth});
  if (side < kLinearTaps) return InterNearest;
  if (side < kCubicTaps) return std::min<int32_t>(interpolation, InterLinear);
  return interpolation;
}

}  // namespace zel::warp
