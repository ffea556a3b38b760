/// The two operands of a convolution. The window is read forwards and the kernel backwards.
#pragma once

#include <cstddef>
#include <span>

#include "common/rows.h"
#include "zelrt.h"

namespace zel::filter {

/// The caller's taps, x fastest. Their number fits 27 bits, or no work buffer could be sized for them.
struct Kernel {
  const int32_t* first;
  VolumeSize size;

  int32_t rowCount() const { return size.height * size.depth; }
  std::span<const int32_t> taps() const { return {first, static_cast<size_t>(rowCount() * size.width)}; }

  /// The taps that meet row `n` of the window, counted through its planes. The last meets its first sample.
  std::span<const int32_t> tapsOfWindowRow(int32_t n) const {
    return taps().subspan((rowCount() - 1 - n) * size.width, size.width);
  }
};

/// The source voxels that one destination row depends on: `window[plane][row][x + column]`.
struct Window {
  Planes<const int16_t> source;  ///< From the window's first plane on.
  ptrdiff_t offset;              ///< Bytes from a plane's pointer to the window's first sample in it.

  Rows<const int16_t> operator[](ptrdiff_t plane) const {
    return {offsetBytes(source.pointers[plane], offset), source.rowStep};
  }

  /// The window of the same row from column `x` on.
  Window from(ptrdiff_t x) const { return {source, offset + x * ptrdiff_t{sizeof(int16_t)}}; }
};

}  // namespace zel::filter
