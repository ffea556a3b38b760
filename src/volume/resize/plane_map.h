/// How a linear or cubic resize maps one source plane to one plane of the destination box.
///
/// The plane has an interior, where every tap lies inside the source, and a frame around it, where
/// taps are clamped to the edge. They have separate kernels, which also round differently.
#pragma once

#include <algorithm>
#include <array>

#include "volume/resize/gather.h"
#include "volume/resize/weights.h"
#include "zelrt.h"

namespace zel::resize {

/// A method on a voxel type. `Sample` is what buffers hold between the passes.
template <class T>
struct Linear {
  static constexpr int kTaps = 2;
  using Voxel = T;
  using Sample = float;
  using XWeight = float;  ///< The fraction.
  using Weight = float;   ///< Along y and z.
};

template <>
struct Linear<uint8_t> {
  static constexpr int kTaps = 2;
  using Voxel = uint8_t;
  using Sample = int16_t;
  using XWeight = LinearWeightPair;
  using Weight = uint16_t;  ///< Of the second tap, in Q14.
};

template <class T>
struct Cubic {
  static constexpr int kTaps = 4;
  using Voxel = T;
  using Sample = float;
  using XWeight = CubicWeights;
  using Weight = CubicWeights;
};

/// The taps around position `index` (-1 to `size`), each clamped into an axis of `size` voxels.
template <int Taps>
std::array<int32_t, Taps> clampedTaps(int32_t index, int32_t size) {
  std::array<int32_t, Taps> taps;
  for (int k = 0; k < Taps; ++k) {
    const int32_t offset = k - (Taps / 2 - 1);
    taps[k] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{index} + offset, 0, size - 1));
  }
  return taps;
}

/// One axis of the box: `lead` voxels with taps before the source, an inner run, and `trail` voxels
/// with taps after it. A voxel with both counts as leading.
struct Runs {
  int32_t count, lead, trail;

  int32_t inner() const { return count - lead - trail; }
  int32_t innerEnd() const { return count - trail; }
};

struct Frame {
  Runs x, y;

  ImageSize interiorSize() const { return {x.inner(), y.inner()}; }
  bool hasInterior() const { return x.inner() > 0 && y.inner() > 0; }

  size_t voxelCount() const {
    return static_cast<size_t>(x.count) * y.count - static_cast<size_t>(x.inner()) * y.inner();
  }

  template <class T>
  Rows<T> interiorOf(Rows<T> plane) const {
    return {plane[y.lead] + x.lead, plane.step};
  }
};

/// The tables have an entry for every column or row of the box.
template <class Method>
struct PlaneMap {
  ImageSize srcSize;
  Frame frame;
  const int32_t* xIndex;     ///< The source column at or before each position.
  const int32_t* rowOffset;  ///< Likewise the source row. In rows, as an offset in bytes could overflow.
  const typename Method::XWeight* xWeights;
  const typename Method::Weight* yWeights;
  Columns innerColumns;
  std::array<typename Method::Sample*, Method::kTaps> rowBuffers;  ///< Scratch rows as wide as the box.
};

}  // namespace zel::resize
