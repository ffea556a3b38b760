/// The four cubic kernels, sampled, and the weights that are read from them.
#pragma once

#include <array>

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

/// The weights of four points along one axis. They are not normalised.
class CubicWeights {
 public:
  CubicWeights(const CubicTable& table, Float4 fractions)
      : table_(table),
        fractions_(fractions),
        steps_(indexesOf(truncateToInt(clampOrLow(fractions * kScale, 0.0f, kScale - 1)))) {}

  /// Those of one point's taps at -1, 0, 1 and 2.
  Float4 operator[](int lane) const {
    const Float4 place = abs(Float4(-1, 0, 1, 2) - fractions_[lane]) * kScale;
    const CubicTable::Step& step = table_.steps[steps_[lane]];
    const Float4 entry = Float4::load(step.entry.data());
    if (!(floor(place) == entry).all()) [[unlikely]] {
      return gatheredAt(min(place, kKernelRadius * kScale));
    }
    return Float4::load(step.value.data()) + Float4::load(step.riseToNext.data()) * (place - entry);
  }

 private:
  static constexpr float kScale = kEntriesPerVoxel;

  /// For a fraction on an entry, or so near one that the taps' distances round to either side of it.
  Float4 gatheredAt(Float4 place) const {
    const Position4 entry = positionFrom(truncateToInt(place), place);
    const Pairs samples = gatherPairs(table_.entries.data(), indexesOf(entry.index));
    return samples.left + (samples.right - samples.left) * entry.fraction;
  }

  const CubicTable& table_;
  Float4 fractions_;
  std::array<size_t, kLanes> steps_;
};

}  // namespace zel::warp
