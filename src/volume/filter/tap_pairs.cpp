/*
 * Prepares 32-bit kernel taps for paired 16-bit multiply-adds and tells whether sums of their
 * products could leave 32 bits. Taps are read backwards from the last one, so prepared row n meets
 * window row n with its samples in ascending order.
 */
#include "volume/filter/tap_pairs.h"

#include <algorithm>

namespace zel::filter {
namespace {

constexpr bool fitsPair(int32_t tap) { return tap > INT16_MIN && tap < INT16_MAX; }

}  // namespace

bool m6_ownPrepareTaps3x3x3_32s16s(const int32_t* lastTap, TapPairBlock* blocks) {
  return m6_ownPrepareTaps_32s16s(lastTap, {3, 3, 3}, blocks);
}

bool m6_ownPrepareTaps5x5x5_32s16s(const int32_t* lastTap, TapPairBlock* blocks) {
  return m6_ownPrepareTaps_32s16s(lastTap, {5, 5, 5}, blocks);
}

bool m6_ownPrepareTaps_32s16s(const int32_t* lastTap, VolumeSize kernelSize, TapPairBlock* blocks) {
  // Tested one by one, because two negative sizes would multiply to a positive row count.
  if (kernelSize.height <= 0 || kernelSize.depth <= 0) return true;
  for (int32_t row = 0; row < kernelSize.height * kernelSize.depth; ++row) {
    const int32_t* const lastOfRow = lastTap - row * kernelSize.width;
    for (int32_t i = 0; i < kernelSize.width; i += 2, ++blocks) {
      const int32_t a = lastOfRow[-i];
      // Taps t0, t1, t2 become the pairs (t2, t1) and (t0, 0).
      const int32_t b = i + 1 < kernelSize.width ? lastOfRow[-i - 1] : 0;
      if (!fitsPair(a) || !fitsPair(b)) return false;
      for (auto& pair : blocks->pairs) pair = {static_cast<int16_t>(a), static_cast<int16_t>(b)};
    }
  }
  return true;
}

bool sumFits32Bits(std::span<const int32_t> taps) {
  int64_t lowest = 0, highest = 0;
  for (const int64_t tap : taps) {
    lowest += std::min(tap * INT16_MIN, tap * INT16_MAX);
    highest += std::max(tap * INT16_MIN, tap * INT16_MAX);
    // The bounds only move outwards, so an early false is final. A lone tap of 65536 passes, but
    // -65536 fails: times -32768 it gives 2^31.
    if (lowest < INT32_MIN || highest > INT32_MAX) return false;
  }
  return true;
}

}  // namespace zel::filter
