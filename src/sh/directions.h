/// Directions are evaluated in groups of four, one to a lane. The values of a group are held by
/// element: vector j is basis function j at the four directions.
#pragma once

#include <algorithm>
#include <cstddef>

#include "common/simd.h"

namespace zel {

struct DirectionGroup {
  Float4 x, y, z;
};

/// The caller's coordinate planes.
struct Directions {
  const float* x;
  const float* y;
  const float* z;
  int32_t count;

  /// The directions that lie in whole groups; up to three more follow them.
  int32_t groupedCount() const { return count - count % kLanes; }

  DirectionGroup groupAt(ptrdiff_t first) const {
    return {Float4::load(x + first), Float4::load(y + first), Float4::load(z + first)};
  }

  /// The directions that follow the whole groups, with the last one repeated. There must be some.
  DirectionGroup partialGroup() const {
    const int32_t first = groupedCount(), second = std::min(first + 1, count - 1), last = count - 1;
    const auto lanes = [&](const float* at) { return Float4(at[first], at[second], at[last], at[last]); };
    return {lanes(x), lanes(y), lanes(z)};
  }
};

/// Four consecutive elements of a group's values, as one vector for each direction.
struct ByDirection {
  Float4 of[kLanes];

  explicit ByDirection(const Float4* values) : of{values[0], values[1], values[2], values[3]} {
    transpose(of[0], of[1], of[2], of[3]);
  }
};

/// Writes the `Size` values of each direction of a group, one direction after another, and asks the
/// cache for as many floats at `upcoming`.
template <int Size>
void storeGroup(const Float4* values, float* dst, const float* upcoming) {
  constexpr int kBlocked = Size - Size % kLanes;
  for (int j = 0; j < kBlocked; j += kLanes) {
    __builtin_prefetch(upcoming + j * kLanes);
    const ByDirection block(values + j);
    for (int lane = 0; lane < kLanes; ++lane) block.of[lane].store(dst + lane * Size + j);
  }
  if constexpr (kBlocked < Size) __builtin_prefetch(upcoming + kBlocked * kLanes);
  for (int j = kBlocked; j < Size; ++j) {
    for (int lane = 0; lane < kLanes; ++lane) dst[lane * Size + j] = values[j][lane];
  }
}

/// Writes `Size` values for each of one or more directions. `evaluate(group, values)` computes them.
template <int Size, class Evaluate>
void evaluateAll(Directions directions, float* dst, const Evaluate& evaluate) {
  // Four interleaved runs of stores defeat the processor's own prefetching.
  constexpr int kPrefetchFloats = 1024;
  constexpr int kDirectionsAhead = kPrefetchFloats / Size;
  const int32_t grouped = directions.groupedCount();
  for (int32_t i = 0; i < grouped; i += kLanes, dst += kLanes * Size) {
    Float4 values[Size];
    evaluate(directions.groupAt(i), values);
    storeGroup<Size>(values, dst,
                     grouped - i > kDirectionsAhead + kLanes ? dst + kDirectionsAhead * Size : dst);
  }
  if (grouped == directions.count) return;

  Float4 values[Size];
  evaluate(directions.partialGroup(), values);
  for (int lane = 0; lane < directions.count - grouped; ++lane, dst += Size) {
    for (int j = 0; j < Size; ++j) dst[j] = values[j][lane];
  }
}

}  // namespace zel
