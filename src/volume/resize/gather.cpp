/*
 * Plans the byte shuffles that collect the taps of several destination columns with one or two
 * 16-byte loads. planGather places its steps where Gather::run later visits them, and planStep
 * fills in one step. Rows that are too narrow, too few columns or taps too far apart leave the
 * columns without a plan.
 */
#include "volume/resize/gather.h"

#include <algorithm>

namespace zel::resize {
namespace {

constexpr uint8_t kZeroByte = 0x80;  // In a shuffle.

/// Plans the step for the columns at `xIndex`, and returns how many windows it needs: more than
/// kMaxWindows if it cannot be done.
int planStep(const int32_t* xIndex, GatherShape shape, int32_t srcWidth, GatherStep& step) {
  const int32_t windowVoxels = static_cast<int32_t>(kVectorBytes) / shape.voxelBytes;
  const int32_t lastStart = srcWidth - windowVoxels;
  const int32_t start = std::min(xIndex[0], lastStart);
  const int32_t reach = xIndex[shape.columnsPerStep() - 1] + shape.taps - start;
  if (reach > kMaxWindows * windowVoxels) return kMaxWindows + 1;

  step.windowStart[0] = start;
  step.windowStart[1] = std::min(start + windowVoxels, lastStart);
  // Bytes left at this value come out as zero, so OR-ing two windows joins their voxels.
  std::memset(step.shuffle, kZeroByte, sizeof step.shuffle);
  int lane = 0;
  for (int u = 0; u < shape.columnsPerStep(); ++u) {
    for (int32_t voxel = xIndex[u]; voxel < xIndex[u] + shape.taps; ++voxel) {
      // With 16-bit linear a window holds 8 voxels: columns at 10, 12, 14 and 17 reach voxel 18,
      // which is 8 past the start and falls in window 1.
      const int window = voxel - start < windowVoxels ? 0 : 1;
      const int32_t firstByte = (voxel - step.windowStart[window]) * shape.voxelBytes;
      for (int i = 0; i < shape.voxelBytes; ++i)
        step.shuffle[window][lane++] = static_cast<uint8_t>(firstByte + i);
    }
  }
  return reach <= windowVoxels ? 1 : 2;
}

}  // namespace

Columns planGather(Columns columns, GatherShape shape, int32_t srcWidth, GatherStep* steps) {
  const bool rowHoldsWindow = srcWidth >= static_cast<int32_t>(kVectorBytes) / shape.voxelBytes;
  if (!rowHoldsWindow || columns.count < shape.columnsPerStep()) return columns;

  const size_t last = columns.count - shape.columnsPerStep();
  int windows = 1;
  for (size_t step = 0; step < shape.stepsFor(columns.count); ++step) {
    // The last step moves back to end at the last column: 10 columns in fours start at 0, 4 and 6.
    const size_t u = std::min(step * shape.columnsPerStep(), last);
    windows = std::max(windows, planStep(columns.xIndex + u, shape, srcWidth, steps[step]));
    if (windows > kMaxWindows) return columns;
  }
  return {columns.xIndex, columns.count, windows, steps};
}

}  // namespace zel::resize
