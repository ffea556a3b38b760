#pragma once

#include <array>
#include <cstddef>

#include "common/rows.h"
#include "image/kernels/contracts/format.h"

namespace zel::image {

/// Gives kernels their `pDst` for any row. The caller's array of plane pointers is only read.
class DestinationRows {
 public:
  DestinationRows(void* pDst, int32_t step, Layout layout) : pDst_(pDst), step_(step), layout_(layout) {}

  /// The start of row `y`. For a planar layout, an array of such starts that lasts until the next call.
  void* moveTo(ptrdiff_t y) {
    if (!isPlanar(layout_)) return offsetBytes(pDst_, y * step_);
    for (int plane = 0; plane < channelCountOf(layout_); ++plane) {
      planeRows_[plane] = offsetBytes(planeOf<void>(pDst_, plane), y * step_);
    }
    return planeRows_.data();
  }

 private:
  void* pDst_;
  ptrdiff_t step_;
  Layout layout_;
  std::array<void*, kMaxChannels> planeRows_{};
};

}  // namespace zel::image
