/// What a pass is given: two volumes and the box, or one thread's slab of it.
#pragma once

#include "common/rows.h"
#include "volume/resize/work_buffer.h"
#include "zelrt.h"

namespace zel::resize {

/// A volume in either layout: `volume[z][y][x]`.
template <class T>
class Volume {
 public:
  Volume(T* origin, int32_t rowStep, int32_t planeStep)
      : origin_(origin), rowStep_(wholeVoxels(rowStep)), planeStep_(wholeVoxels(planeStep)) {}
  Volume(T* const* planes, int32_t rowStep) : planes_(planes), rowStep_(wholeVoxels(rowStep)) {}

  Rows<T> operator[](ptrdiff_t z) const {
    return {planes_ != nullptr ? planes_[z] : offsetBytes(origin_, z * planeStep_), rowStep_};
  }

  /// The pointer that the caller gave.
  const void* address() const { return planes_ != nullptr ? static_cast<const void*>(planes_) : origin_; }

 private:
  /// A step in bytes, rounded down to a multiple of the voxel size.
  static int32_t wholeVoxels(int32_t step) { return step & -static_cast<int32_t>(sizeof(T)); }

  T* origin_ = nullptr;
  T* const* planes_ = nullptr;
  ptrdiff_t rowStep_;
  ptrdiff_t planeStep_ = 0;
};

/// One axis of the box, and where its voxels lie in the source.
struct Axis {
  int32_t first, count;
  double scale, offset;
  int32_t srcSize;

  /// The source coordinate of the centre of the box's voxel `i`, less `offset`.
  double scaledCentre(int32_t i) const { return (first + i + 0.5) * scale; }

  /// A table of `entryAt(i)` for every voxel.
  template <class EntryAt>
  const auto* tabulate(WorkBuffer& work, const EntryAt& entryAt) const {
    auto* const table = work.take<decltype(entryAt(0))>(count);
    for (int32_t i = 0; i < count; ++i) table[i] = entryAt(i);
    return table;
  }
};

template <class T>
struct Job {
  Volume<const T> src;
  Volume<T> dst;
  Axis x, y, z;
  int32_t interpolation;

  /// Plane `k` of the box, from the box's first row and column.
  Rows<T> boxPlane(int32_t k) const {
    const Rows<T> plane = dst[z.first + k];
    return {plane[y.first] + x.first, plane.step};
  }
};

}  // namespace zel::resize
