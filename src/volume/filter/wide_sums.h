/// Convolution sums that need not fit 32 bits. They are built up kernel row by kernel row.
#pragma once

#include "volume/filter/tap_pairs.h"
#include "volume/filter/window.h"

namespace zel::filter {

class WideSummer {
 public:
  /// The most outputs that one call computes.
  static constexpr int32_t kTileWidth = 256;

  /// `blocks` is the prepared kernel, or null if a tap is too large for one.
  WideSummer(Kernel kernel, const TapPairBlock* blocks);

  /// Each kernel row's exact sum, rounded to single precision and added in the order of the window.
  void sumInFloats(const Window& window, float* sums, int32_t width) const;

  /// The exact sums. One beyond 2^62, which saturates with any divisor, is replaced by one near it.
  void sumExactly(const Window& window, int64_t* sums, int32_t width) const;

 private:
  template <class Add>
  void forEachRowSum(const Window& window, int32_t width, const Add& add) const;

  Kernel kernel_;
  const TapPairBlock* blocks_;  ///< Null unless the sum of each kernel row fits 32 bits.
};

}  // namespace zel::filter
