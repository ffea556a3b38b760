#include "image/kernels/cubic/tables.h"

#include "image/kernels/contracts/q14.h"

namespace zel::image {
namespace {

/// No weight of the table lies halfway between two integers.
constexpr int16_t nearestQ14(double weight) {
  return static_cast<int16_t>(weight * kernel::q14::kOne + (weight < 0 ? -0.5 : 0.5));
}

constexpr CubicTable makeCubicTable() {
  CubicTable table{};
  for (int i = 0; i <= kLastCubicEntry; ++i) {
    const double t = i / double{CubTabDelta};
    table[i] = {nearestQ14(-(t - 1) * (t - 2) * (t - 3) / 6), nearestQ14(t * (t - 2) * (t - 3) / 2)};
  }
  return table;
}

}  // namespace

constinit const CubicTable ownpiCubTab = makeCubicTable();

}  // namespace zel::image
