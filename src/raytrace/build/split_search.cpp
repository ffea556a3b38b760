#include "raytrace/build/split_search.h"

#include <algorithm>
#include <cmath>

#include "core/services.h"
#include "frame/sort.h"
#include "raytrace/build/counting_search.h"
#include "raytrace/build/radix_sort.h"
#include "raytrace/build/sweep.h"

namespace zel {
namespace {

constexpr double kThresholdFloor = 1e-5f;
constexpr float kExtentFloor = 1e-5f;
constexpr size_t kMaxSerialSearch = 75;
constexpr int32_t kMaxComparisonSort = 320;

constexpr int _next_idx[] = {1, 2, 0, 1, 2};

struct Node {
  std::span<const Patch> patches;
  const Box& box;

  int32_t count() const { return static_cast<int32_t>(patches.size()); }

  double leafCost() const {
    const double dx = box.extent(0), dy = box.extent(1), dz = box.extent(2);
    return count() * (dx * (dy + dz) + dy * dz);
  }
};

/// The axes along which a box is wide enough to be split. A box that is only a line has none.
struct SearchedAxes {
  std::array<int, kAxes> axes{};
  int count = 0;

  explicit SearchedAxes(const Box& box) {
    for (int axis = 0; axis < kAxes; ++axis) {
      if (box.extent(axis) > kExtentFloor) axes[count++] = axis;
    }
    if (count < 2) count = 0;
  }

  std::span<const int> list() const { return {axes.data(), static_cast<size_t>(count)}; }
};

Keys sorted(float* keys, int32_t count, float* scratch) {
  if (count > kMaxComparisonSort) {
    m6_ownRadixSortAccend_32f_k3(keys, scratch, count);
  } else if (count > 1) {
    m6_zelsSortAscend_32f_I(keys, count);
  }
  return {keys, static_cast<size_t>(count)};
}

SplitCandidate searchAxis(const Node& node, int axis, const AxisArrays& arrays) {
  int32_t spanning = 0, planar = 0;
  float lo = HUGE_VALF, hi = -HUGE_VALF;
  for (const Patch& patch : node.patches) {
    const float start = patch.lowest(axis), end = patch.highest(axis);
    lo = std::min(lo, start);
    hi = std::max(hi, end);
    if (start < end) {
      arrays.starts[spanning] = start;
      arrays.ends[spanning++] = end;
    } else {
      arrays.planars[planar++] = start;
    }
  }

  const Box& box = node.box;
  const SplitCost model(box.min[axis], box.max[axis], box.extent(_next_idx[axis]),
                        box.extent(_next_idx[axis + 1]));
  if (spanning > 0) {
    // The sweeps would find this cut too, but it needs no sorting.
    if (const auto cut = model.cutEmptySpace(lo, hi, node.count())) return *cut;
  }
  if (planar == 0 && spanning <= kMaxCountingSearch)
    return searchByCounting(arrays.starts, arrays.ends, spanning, model);

  const Keys starts = sorted(arrays.starts, spanning, arrays.scratch);
  const Keys ends = sorted(arrays.ends, spanning, arrays.scratch);
  if (planar == 0) return m6_localLeftRightSearch_NS(starts, ends, model);
  return m6_localLeftRightSearch(starts, ends, sorted(arrays.planars, planar, arrays.scratch), model);
}

/// The best plane of each axis, or the cost of a leaf where the axis is not searched.
class Candidates {
 public:
  explicit Candidates(const Node& node) : count_(node.count()), leafCost_(node.leafCost()) {
    for (SplitCandidate& candidate : byAxis_) candidate.cost = leafCost_;
  }

  SplitCandidate& operator[](int axis) { return byAxis_[axis]; }

  /// Ties go to the later axis. NaN anywhere accepts nothing.
  SplitCandidate choose(float qualityFactor) const {
    int axis = byAxis_[1].cost > byAxis_[0].cost ? 0 : 1;
    axis = byAxis_[axis].cost < byAxis_[2].cost ? axis : 2;

    SplitCandidate best = byAxis_[axis];
    const double threshold = std::max(qualityFactor * leafCost_, kThresholdFloor);
    if (count_ * (leafCost_ - best.cost) > threshold) best.axis = axis;
    return best;
  }

 private:
  int32_t count_;
  double leafCost_;
  std::array<SplitCandidate, kAxes> byAxis_;
};

SplitCandidate searchOnThisThread(const Node& node, const AxisArrays& arrays, float qualityFactor) {
  const SearchedAxes searched(node.box);
  Candidates candidates(node);
  for (const int axis : searched.list()) candidates[axis] = searchAxis(node, axis, arrays);
  return candidates.choose(qualityFactor);
}

SplitCandidate m6_localFindBestSplitSortSearch_MT(const Node& node,
                                                  const std::array<AxisArrays, kAxes>& axisArrays,
                                                  float qualityFactor) {
  const SearchedAxes searched(node.box);
  if (searched.count == 0) return {};

  Candidates candidates(node);
#pragma omp parallel for schedule(static) num_threads(searched.count) if (ownGetNumThreads() > 1)
  for (const int axis : searched.list()) candidates[axis] = searchAxis(node, axis, axisArrays[axis]);
  return candidates.choose(qualityFactor);
}

}  // namespace

float qualityFactorOf(float quality) {
  constexpr double kAtBestQuality = 0.50575697f;
  return static_cast<float>((10 - 9 * double{quality}) * kAtBestQuality);
}

SplitCandidate findBestSplit(std::span<const Patch> patches, const Box& box,
                             const std::array<AxisArrays, kAxes>& axisArrays, float qualityFactor) {
  const Node node{patches, box};
  if (patches.size() <= kMaxSerialSearch) return searchOnThisThread(node, axisArrays[0], qualityFactor);
  return m6_localFindBestSplitSortSearch_MT(node, axisArrays, qualityFactor);
}

}  // namespace zel
