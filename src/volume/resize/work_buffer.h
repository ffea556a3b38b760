/// The caller's work buffer: how large it must be, and how a pass divides its share.
#pragma once

#include "common/rows.h"
#include "zelrt.h"

namespace zel {

StatusCode m6_zelrResizeGetBufSize(Cuboid srcRegion, Cuboid dstRegion, int32_t nChannels,
                                   int32_t interpolation, int32_t* pSize);

namespace resize {

/// Hands out consecutive arrays. It knows no end: work_buffer.cpp accounts for all that is taken.
class WorkBuffer {
 public:
  static constexpr int32_t kAlignment = 64;

  explicit WorkBuffer(uint8_t* start) : free_(start) {}

  template <class T>
  T* take(size_t count) {
    uint8_t* const array = alignUp(free_, kAlignment);
    free_ = array + count * sizeof(T);
    return reinterpret_cast<T*>(array);
  }

  /// Every row starts on a vector boundary.
  template <class T>
  Rows<T> takeRows(ImageSize size) {
    const size_t step = (size.width * sizeof(T) + kVectorBytes - 1) / kVectorBytes * kVectorBytes;
    return {take<T>(step / sizeof(T) * size.height), static_cast<ptrdiff_t>(step)};
  }

 private:
  uint8_t* free_;
};

}  // namespace resize
}  // namespace zel
