/// Tests that the entries of several families apply to their arguments.
#pragma once

#include "zelrt.h"

namespace zel {

template <class... Pointers>
constexpr bool anyNull(Pointers... pointers) {
  return ((pointers == nullptr) || ...);
}

/// True when the array of plane pointers, or one of its first `count` entries, is null.
template <class T>
constexpr bool anyPlaneNull(T* const* planes, int count) {
  if (planes == nullptr) return true;
  for (int i = 0; i < count; ++i) {
    if (planes[i] == nullptr) return true;
  }
  return false;
}

constexpr VolumeSize sizeOf(Cuboid box) { return {box.width, box.height, box.depth}; }

constexpr bool isValid(ImageSize size) { return size.width > 0 && size.height > 0; }
constexpr bool isValid(VolumeSize size) { return size.width > 0 && size.height > 0 && size.depth > 0; }
constexpr bool isValid(Cuboid box) { return box.x >= 0 && box.y >= 0 && box.z >= 0 && isValid(sizeOf(box)); }

/// The codes that the volume operations accept.
constexpr bool isVolumeInterpolation(int32_t code) {
  return code == InterNearest || code == InterLinear || (code >= InterCubic && code <= InterCubicBC);
}

}  // namespace zel
