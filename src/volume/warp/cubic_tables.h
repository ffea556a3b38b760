/// The four cubic kernels, sampled, and the weights that are read from them.
#pragma once

#include <array>

#include "volume/warp/lanes.h"
#include "zelrt.h"

namespace zel::warp {

inline constexpr int kKernelRadius = 2;
inline constexpr int kEntriesPerVoxel = 100;

/// Entry i is the kernel at the distance i / kEntriesPerVoxel; from kKernelRadius on it is 0.
using CubicTable = std::array<float, 208>;

extern const CubicTable tblC0;  ///< InterCubic
extern const CubicTable tblC1;  ///< InterBSpline
extern const CubicTable tblC2;  ///< InterCatmullRom
extern const CubicTable tblC3;  ///< InterCubicBC

/// The table of one of those four codes.
constexpr const CubicTable& cubicTableOf(int32_t code) {
  return *std::array{&tblC0, &tblC1, &tblC2, &tblC3}[code - InterCubic];
}

/// The weights of the taps at -1, 0, 1 and 2 for a point at `fraction`. They are not normalised.
inline Float4 cubicWeights(const CubicTable& table, float fraction) {
  const Float4 distance = min(abs(Float4(-1, 0, 1, 2) - fraction), float{kKernelRadius});
  const Float4 place = distance * float{kEntriesPerVoxel};
  const Position4 entry = positionFrom(truncateToInt(place), place);
  const Pairs samples = gatherPairs(table.data(), indexesOf(entry.index));
  return samples.left + (samples.right - samples.left) * entry.fraction;
}

}  // namespace zel::warp
