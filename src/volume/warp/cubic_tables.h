/// The four cubic kernels, sampled, and the weights that are read from them.
#pragma once

#include <array>

#include "common/neighbours.h"
#include "common/rows.h"
#include "volume/warp/lanes.h"
#include "zelrt.h"

namespace zel::warp {

inline constexpr int kKernelRadius = 2;
inline constexpr int kEntriesPerVoxel = 100;

struct CubicTable {
  /// The entries that the four taps fall on for the fractions strictly between two entries.
  struct alignas(kVectorBytes) Step {
    std::array<float, kLanes> entry, value, riseToNext;
  };

  /// Entry i is the kernel at the distance i / kEntriesPerVoxel; from kKernelRadius on it is 0.
  std::array<float, 208> entries;
  std::array<Step, kEntriesPerVoxel> steps;
};

extern const CubicTable tblC0;  ///< InterCubic
extern const CubicTable tblC1;  ///< InterBSpline
extern const CubicTable tblC2;  ///< InterCatmullRom
extern const CubicTable tblC3;  ///< InterCubicBC

/// The table of one of those four codes.
constexpr const CubicTable& cubicTableOf(int32_t code) {
  return *std::array{&tblC0, &tblC1, &tblC2, &tblC3}[code - InterCubic];
}

/// The weights of one point's taps at -1, 0, 1 and 2, for any fraction. They are not normalised.
inline Float4 cubicWeights(const CubicTable& table, float fraction) {
  const Float4 place = min(abs(Float4(-1, 0, 1, 2) - fraction), kKernelRadius) * kEntriesPerVoxel;
  const Position4 entry = positionFrom(truncateToInt(place), place);
  const Neighbours samples = gatherNeighbours(table.entries.data(), entry.index);
  return samples.left + (samples.right - samples.left) * entry.fraction;
}

/// The same bits for four points, mostly without gathering.
inline void cubicWeights(const CubicTable& table, Float4 fractions, Float4 (&weights)[kLanes]) {
  // A tap's place is rounded by less than 2e-5, so it stays in the step if the fraction is this far inside.
  constexpr float kMargin = 1e-4f;
  constexpr float kScale = kEntriesPerVoxel;
  const Float4 scaled = fractions * kScale;
  const Position4 step = positionFrom(truncateToInt(clampOrLow(scaled, 0.0f, kScale - 1)), scaled);
  for (int lane = 0; lane < kLanes; ++lane) {
    const CubicTable::Step& taps = table.steps[indexOf(step.index, lane)];
    const Float4 place = (Float4(-1, 0, 1, 2) - fractions[lane]) * Float4(-kScale, -kScale, kScale, kScale);
    weights[lane] = Float4::load(taps.value.data()) +
                    Float4::load(taps.riseToNext.data()) * (place - Float4::load(taps.entry.data()));
  }
  const Mask4 withinStep = (step.fraction > kMargin) & (step.fraction < 1 - kMargin);
  LaneSet(~withinStep).forEach([&](int lane) { weights[lane] = cubicWeights(table, fractions[lane]); });
}

}  // namespace zel::warp
