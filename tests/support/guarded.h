/// Arrays and volumes placed against a page that faults, so that one byte too far ends the test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "common/rows.h"
#include "zelrt.h"

namespace zel::test {

/// Which end of the data touches the faulting page. `Before` puts the start on a page boundary.
enum class Guard { After, Before };
inline constexpr Guard kBothGuards[] = {Guard::After, Guard::Before};

/// Zeroed bytes between two faulting pages. Pages take memory only once they are written.
class GuardedBytes {
 public:
  GuardedBytes(size_t size, Guard guard);

  void* data() const { return data_; }

 private:
  struct Unmap {
    size_t size;
    void operator()(void* pages) const;
  };

  std::unique_ptr<void, Unmap> pages_;
  void* data_;
};

template <class T>
class GuardedArray {
 public:
  using value_type = T;

  /// `count` zeroed elements.
  explicit GuardedArray(size_t count, Guard guard = Guard::After)
      : bytes_(count * sizeof(T), guard), count_(count) {}

  explicit GuardedArray(const std::vector<T>& values, Guard guard = Guard::After)
      : GuardedArray(values.size(), guard) {
    std::copy(values.begin(), values.end(), begin());
  }

  T* data() const { return static_cast<T*>(bytes_.data()); }
  size_t size() const { return count_; }
  T* begin() const { return data(); }
  T* end() const { return data() + count_; }
  T& operator[](size_t i) const { return data()[i]; }
  std::vector<T> values() const { return {begin(), end()}; }

 private:
  GuardedBytes bytes_;
  size_t count_;
};

struct VolumeLayout {
  Guard guard = Guard::After;
  int rowPadding = 0;     ///< Elements between one row and the next. None follow a plane's last row.
  bool reversed = false;  ///< Negative row and plane steps.
  bool oneBlock = false;  ///< One guarded block, with a plane step. Otherwise each plane has its own guard.
};

/// A volume (or, one plane deep, an image) whose array of plane pointers is guarded too.
template <class T>
class GuardedVolume {
 public:
  explicit GuardedVolume(VolumeSize size, T fill = T{}, VolumeLayout layout = {})
      : size_(size), planes_(size.depth, layout.guard) {
    const size_t rowPitch = size.width + layout.rowPadding;
    const size_t planeCount = rowPitch * (size.height - 1) + size.width;
    const int direction = layout.reversed ? -1 : 1;
    step_ = direction * static_cast<int32_t>(rowPitch * sizeof(T));
    planeStep_ = layout.oneBlock ? direction * static_cast<int32_t>(planeCount * sizeof(T)) : 0;

    if (layout.oneBlock) blocks_.emplace_back(planeCount * size.depth, layout.guard);
    for (int z = 0; z < size.depth; ++z) {
      T* const lowest = layout.oneBlock
                            ? blocks_[0].data() + planeCount * (layout.reversed ? size.depth - 1 - z : z)
                            : blocks_.emplace_back(planeCount, layout.guard).data();
      std::fill_n(lowest, planeCount, fill);
      planes_[z] = lowest + (layout.reversed ? planeCount - size.width : 0);
    }
  }

  VolumeSize size() const { return size_; }
  Cuboid whole() const { return {0, 0, 0, size_.width, size_.height, size_.depth}; }

  T* const* planes() const { return planes_.data(); }
  T* origin() const { return planes_[0]; }
  int32_t step() const { return step_; }
  int32_t planeStep() const { return planeStep_; }

  T& operator()(int x, int y, int z = 0) const { return Planes<T>{planes(), step_}[z][y][x]; }

  /// Calls `visit(x, y, z)` for every voxel, x fastest.
  template <class Visit>
  void forEach(const Visit& visit) const {
    for (int z = 0; z < size_.depth; ++z) {
      for (int y = 0; y < size_.height; ++y) {
        for (int x = 0; x < size_.width; ++x) visit(x, y, z);
      }
    }
  }

  /// Sets every voxel to `valueAt(x, y, z)`.
  template <class ValueAt>
  void generate(const ValueAt& valueAt) {
    forEach([&](int x, int y, int z) { (*this)(x, y, z) = static_cast<T>(valueAt(x, y, z)); });
  }

  /// The voxels, x fastest.
  std::vector<T> values() const {
    std::vector<T> result;
    forEach([&](int x, int y, int z) { result.push_back((*this)(x, y, z)); });
    return result;
  }

 private:
  VolumeSize size_;
  GuardedArray<T*> planes_;
  std::vector<GuardedArray<T>> blocks_;
  int32_t step_;
  int32_t planeStep_;
};

}  // namespace zel::test
