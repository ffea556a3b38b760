/// What the build's searches and sorts do across the lanes of a vector.
#pragma once

#include <algorithm>
#include <array>

#include "common/simd.h"

namespace zel {

inline float lowestLane(Float4 a) {
  a = min(a, a.shuffled<2, 3, 2, 3>());
  return std::min(a[0], a[1]);
}

inline int32_t sumOfLanes(Int4 a) {
  a += _mm_unpackhi_epi64(a.v, a.v);
  return a[0] + a[1];
}

/// `counts`, plus one where the mask is set.
inline Int4 countIf(Mask4 mask, Int4 counts) { return counts - bitsOf(mask.v); }

/// Sums a sequence that arrives four terms at a time.
class RunningSum {
 public:
  /// Returns for each term the sum of all those before it.
  Int4 add(Int4 terms) {
    Int4 sums = terms + _mm_slli_si128(terms.v, sizeof(int32_t));
    sums += _mm_slli_si128(sums.v, 2 * sizeof(int32_t));
    const Int4 before = total_ + sums - terms;
    total_ += bitsOf(floatFromBits(sums).broadcast<kLanes - 1>());
    return before;
  }

 private:
  Int4 total_ = 0;
};

/// The byte shuffle that moves the set lanes of a mask to the front, and their number.
struct LanePacking {
  std::array<uint8_t, sizeof(Float4)> bytes;
  int32_t count;
};

inline constexpr std::array<LanePacking, 1 << kLanes> kLanePackings = [] {
  std::array<LanePacking, 1 << kLanes> packings{};
  for (size_t mask = 0; mask < packings.size(); ++mask) {
    size_t packed = 0;
    for (size_t byte = 0; byte < sizeof(Float4); ++byte) {
      if (mask >> (byte / sizeof(float)) & 1) packings[mask].bytes[packed++] = static_cast<uint8_t>(byte);
    }
    packings[mask].count = static_cast<int32_t>(packed / sizeof(float));
  }
  return packings;
}();

/// Stores the lanes where the mask is set, and returns their end. Overwrites a whole vector.
inline float* storeSelected(Mask4 mask, Float4 values, float* destination) {
  const LanePacking& packing = kLanePackings[mask.bits()];
  floatFromBits(_mm_shuffle_epi8(bitsOf(values).v, Int4::loadBytes<16>(&packing.bytes))).store(destination);
  return destination + packing.count;
}

}  // namespace zel
