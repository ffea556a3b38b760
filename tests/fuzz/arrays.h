/// A caller's arrays. Each is a heap block that ends with its last element, so that AddressSanitizer
/// sees any access beyond it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/input.h"

namespace zel::fuzz {

/// Owns the arrays of one input. For half of the inputs all start on 16-byte boundaries, as the four-wide
/// paths ask; for the others they have only the alignment of their type.
class Arrays {
 public:
  explicit Arrays(Input& input) : input_(input), aligned_(input.oneIn(2)) {}

  /// Not initialised.
  template <class T>
  T* make(size_t count) {
    const size_t skew = aligned_ ? 0 : input_.between(0, 3) * alignof(T);
    auto* block = static_cast<char*>(std::malloc(skew + count * sizeof(T)));
    blocks_.emplace_back(block, std::free);
    return reinterpret_cast<T*>(block + skew);
  }

  /// Of values in low..high, and the input's share of wild ones.
  template <class T>
  T* values(size_t count, int32_t low = -4, int32_t high = 4) {
    T* array = make<T>(count);
    std::generate_n(array, count, [&] { return input_.value<T>(low, high); });
    return array;
  }

  float** planes(size_t planeCount, size_t count, int32_t low = -4, int32_t high = 4) {
    float** array = make<float*>(planeCount);
    std::generate_n(array, planeCount, [&] { return values<float>(count, low, high); });
    return array;
  }

  /// Repeats a short run of values, which is much quicker than drawing each.
  template <class T>
  T* voxels(size_t count, int32_t low, int32_t high) {
    constexpr size_t kPeriod = 37;
    T* array = make<T>(count);
    for (size_t i = 0; i < count; ++i)
      array[i] = i < kPeriod ? input_.value<T>(low, high) : array[i - kPeriod];
    return array;
  }

  Input& input() { return input_; }

 private:
  Input& input_;
  bool aligned_;
  std::vector<std::unique_ptr<void, decltype(&std::free)>> blocks_;
};

/// Where `count` items of `length` elements lie in an array: with or without gaps, forwards or backwards.
struct Spacing {
  Spacing(Input& input, int32_t length, int32_t count) : step(length + input.pick({0, 0, 1, 5})) {
    extent = step * (count - 1) + length;
    if (input.oneIn(8)) {
      first = extent - length;
      step = -step;
    }
  }

  template <class T>
  int32_t byteStep() const {
    return step * static_cast<int32_t>(sizeof(T));
  }

  int32_t step;
  int32_t extent = 0;
  int32_t first = 0;
};

/// The plane array of a volume whose planes are separate blocks, with voxels in about low..high.
template <class T>
T** planesOf(Arrays& arrays, Spacing rows, int32_t depth, int32_t low = 0, int32_t high = 255) {
  T** planes = arrays.make<T*>(depth);
  std::generate_n(planes, depth, [&] { return arrays.voxels<T>(rows.extent, low, high) + rows.first; });
  return planes;
}

template <class T>
struct PlaneVolume {
  PlaneVolume(Arrays& arrays, VolumeSize volumeSize) : size(volumeSize) {
    const Spacing rows(arrays.input(), size.width, size.height);
    planes = planesOf<T>(arrays, rows, size.depth);
    step = rows.byteStep<T>();
  }

  VolumeSize size;
  T** planes;
  int32_t step;
};

template <class T>
struct BlockVolume {
  BlockVolume(Arrays& arrays, VolumeSize size) {
    const Spacing rows(arrays.input(), size.width, size.height);
    const Spacing planes(arrays.input(), rows.extent, size.depth);
    origin = arrays.voxels<T>(planes.extent, 0, 255) + planes.first + rows.first;
    step = rows.byteStep<T>();
    planeStep = planes.byteStep<T>();
  }

  T* origin;
  int32_t step, planeStep;
};

}  // namespace zel::fuzz
