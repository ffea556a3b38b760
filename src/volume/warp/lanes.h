/// Moving voxels between memory and the four lanes in which the samplers work.
#pragma once

#include <cstring>
#include <type_traits>

#include "common/lane_set.h"
#include "common/simd.h"
#include "common/simd_double.h"

namespace zel::warp {

/// Four source points. `Real4` is Float4 for the remap and Double4 for the affine warp.
template <class Real4>
struct Points {
  Real4 x, y, z;
};

/// Four coordinates as a voxel index and the distance from it.
struct Position4 {
  Int4 index;
  Float4 fraction;
};

/// The coordinate becomes a float before the index is subtracted, so a fraction may round up to 1.
template <class Real4>
Position4 positionFrom(Int4 index, Real4 coordinate) {
  if constexpr (std::is_same_v<Real4, Float4>) {
    return {index, coordinate - toFloat(index)};
  } else {
    return positionFrom(index, toFloat(coordinate));
  }
}

/// Stores four voxels. Integers are rounded to nearest, ties to even, and saturated.
template <class T>
void storeVoxels(Float4 values, T* out) {
  if constexpr (std::is_same_v<T, float>) {
    values.store(out);
  } else {
    roundHalfEven(values).store(out);
  }
}

/// Copies the bits, which an assignment of floats need not do for every NaN.
template <class T>
void copyVoxel(const T* from, T* to) {
  std::memcpy(to, from, sizeof(T));
}

/// Calls `produce(T* out)`, which writes four voxels, and lets only those of `lanes` reach `dst`.
template <class T, class Produce>
void writeLanes(T* dst, LaneSet lanes, const Produce& produce) {
  T spare[kLanes];
  produce(lanes.isFull() ? dst : spare);
  if (!lanes.isFull()) [[unlikely]] {
    lanes.forEach([&](int lane) { copyVoxel(spare + lane, dst + lane); });
  }
}

}  // namespace zel::warp
