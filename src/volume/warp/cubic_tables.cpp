/*
 * Samples the four cubic kernels into tables at compile time. Each polynomial is evaluated at
 * every hundredth of a voxel out to distance 2, and the samples are then regrouped so that the
 * values for a point's four taps lie together.
 */
#include "volume/warp/cubic_tables.h"

namespace zel::warp {
namespace {

/// The coefficients of d^3, d^2, d and 1, each times 6.
using Sixths = std::array<double, 4>;

/// A kernel's polynomial below distance 1, and from 1 to 2.
struct Kernel {
  Sixths inner, outer;
};

constexpr Kernel kLagrange{{3, -6, -3, 6}, {-1, 6, -11, 6}};

constexpr Kernel mitchellNetravali(double b, double c) {
  return {{12 - 9 * b - 6 * c, -18 + 12 * b + 6 * c, 0, 6 - 2 * b},
          {-b - 6 * c, 6 * b + 30 * c, -12 * b - 48 * c, 8 * b + 24 * c}};
}

constexpr CubicTable::Step stepOf(const CubicTable& table, int i) {
  const int mirrored = kEntriesPerVoxel - 1 - i;
  // The taps at -1, 0, 1 and 2 lie at distances 1 + f, f, 1 - f and 2 - f. For i = 30 they fall
  // just after entries 130, 30, 69 and 169.
  const int entries[] = {kEntriesPerVoxel + i, i, mirrored, kEntriesPerVoxel + mirrored};
  CubicTable::Step step{};
  for (int tap = 0; tap < kLanes; ++tap) {
    step.entry[tap] = static_cast<float>(entries[tap]);
    step.value[tap] = table.entries[entries[tap]];
    step.riseToNext[tap] = table.entries[entries[tap] + 1] - step.value[tap];
  }
  return step;
}

constexpr CubicTable tableOf(const Kernel& kernel) {
  CubicTable table{};
  for (int i = 0; i < kKernelRadius * kEntriesPerVoxel; ++i) {
    const double d = static_cast<double>(i) / kEntriesPerVoxel;
    const Sixths& p = d < 1 ? kernel.inner : kernel.outer;
    table.entries[i] = static_cast<float>((((p[0] * d + p[1]) * d + p[2]) * d + p[3]) / 6);
  }
  // The steps copy from the entries, so these must be complete first.
  for (int i = 0; i < kEntriesPerVoxel; ++i) table.steps[i] = stepOf(table, i);
  return table;
}

}  // namespace

constinit const CubicTable tblC0 = tableOf(kLagrange);
constinit const CubicTable tblC1 = tableOf(mitchellNetravali(1, 0));
constinit const CubicTable tblC2 = tableOf(mitchellNetravali(0, 0.5));
constinit const CubicTable tblC3 = tableOf(mitchellNetravali(0.5, 0.3));

}  // namespace zel::warp
