#include "raytrace/build/axis_keys.h"

#include <algorithm>

namespace zel {
namespace {

void summarisePlanars(AxisKeys& keys, const SplitCost& model) {
  keys.hasPlanars = true;
  for (const float x : keys.planars) {
    keys.lo = std::min(keys.lo, x);
    keys.hi = std::max(keys.hi, x);
    keys.inLowFace += x == model.low;
    keys.inHighFace += x == model.high;
  }
  // Should rounding have left a piece beyond a face, a cut there would split that piece too.
  if (keys.lo < model.low) keys.inLowFace = 0;
  if (keys.hi > model.high) keys.inHighFace = 0;

  // Planar pieces on their own leave no space empty, and only the first is tried.
  if (keys.starts.empty()) {
    keys.lastPlane = keys.lo;
    keys.lo = std::min(keys.lo, model.low);
    keys.hi = std::max(keys.hi, model.high);
  }
}

}  // namespace

AxisKeys collectKeys(std::span<const Patch> patches, int axis, const SplitCost& model,
                     const AxisArrays& arrays) {
  size_t spanning = 0, planar = 0;
  float lo = HUGE_VALF, hi = -HUGE_VALF;
  for (const Patch& patch : patches) {
    const float start = patch.lowest(axis), end = patch.highest(axis);
    if (start < end) {
      lo = std::min(lo, start);
      hi = std::max(hi, end);
      arrays.starts[spanning] = start;
      arrays.ends[spanning++] = end;
    } else {
      arrays.planars[planar++] = start;
    }
  }

  const auto count = static_cast<int32_t>(patches.size());
  AxisKeys keys{.starts = {arrays.starts, spanning},
                .ends = {arrays.ends, spanning},
                .planars = {arrays.planars, planar},
                .nRight = count,
                .count = count,
                .lo = lo,
                .hi = hi,
                .lastPlane = hi};
  if (planar > 0) summarisePlanars(keys, model);
  return keys;
}

}  // namespace zel
