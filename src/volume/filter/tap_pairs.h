/// Kernels prepared for paired 16-bit multiply-adds.
#pragma once

#include <span>

#include "common/simd.h"
#include "zelrt.h"

namespace zel::filter {

/// Two neighbouring taps, once for each lane. `a` meets the earlier sample.
struct alignas(16) TapPairBlock {
  struct {
    int16_t a, b;
  } pairs[kLanes];
};
static_assert(sizeof(TapPairBlock) == 16);

/// A prepared row holds a kernel row's taps from the last to the first, and a zero if their number is odd.
constexpr int32_t blocksPerRow(int32_t kernelWidth) { return kernelWidth / 2 + kernelWidth % 2; }

// Each writes the prepared rows of a kernel, from its last row to its first. It stops, and returns false,
// at the first block with a tap outside -32767..32766.
bool m6_ownPrepareTaps3x3x3_32s16s(const int32_t* lastTap, TapPairBlock* blocks);
bool m6_ownPrepareTaps5x5x5_32s16s(const int32_t* lastTap, TapPairBlock* blocks);
bool m6_ownPrepareTaps_32s16s(const int32_t* lastTap, VolumeSize kernelSize, TapPairBlock* blocks);

/// Whether the sum of these taps' products fits 32 bits, whatever the samples.
bool sumFits32Bits(std::span<const int32_t> taps);

}  // namespace zel::filter
