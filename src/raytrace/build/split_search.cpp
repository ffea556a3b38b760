/*
 * Chooses the plane that divides a node, or none if a leaf is as good. The number of pieces and
 * threads decides whether the axes are searched together in vector lanes, one after another, or in
 * parallel. Each full search of an axis collects its keys, tries to cut off empty space, narrows
 * the keys and then counts or sweeps them. The cheapest candidate must finally gain enough over
 * the cost of a leaf.
 */
#include "raytrace/build/split_search.h"

#include <algorithm>
#include <cmath>

#include "core/services.h"
#include "frame/sort.h"
#include "raytrace/build/counting_search.h"
#include "raytrace/build/narrowing.h"
#include "raytrace/build/radix_sort.h"
#include "raytrace/build/sweep.h"

namespace zel {
namespace {

constexpr double kThresholdFloor = 1e-5f;
constexpr float kExtentFloor = 1e-5f;
constexpr int32_t kMaxSerialSearch = 75;
constexpr int32_t kMaxComparisonSort = 320;

// These two affect only the speed.
constexpr int32_t kMinNarrowed = 12;
constexpr int32_t kMaxCountedKeys = 160;

// Keeps a reference to the box, which must outlive it. The leaf cost has the unit of
// SplitCandidate::cost, count times half the surface area: 5 pieces in a box of 2 by 3 by 4 cost 5
// * (2 * 7 + 12) = 130.
struct Node {
  std::span<const Patch> patches;
  const Box& box;
  double leafCost;

  Node(std::span<const Patch> itsPatches, const Box& itsBox) : patches(itsPatches), box(itsBox) {
    const double dx = box.extent(0), dy = box.extent(1), dz = box.extent(2);
    leafCost = count() * (dx * (dy + dz) + dy * dz);
  }

  int32_t count() const { return static_cast<int32_t>(patches.size()); }
  bool isWideAlong(int axis) const { return box.extent(axis) > kExtentFloor; }
  int wideAxisCount() const { return isWideAlong(0) + isWideAlong(1) + isWideAlong(2); }

  /// False for NaN.
  bool isWorthSplitting(double cost, float qualityFactor) const {
    // The gain is multiplied by the count, so large nodes are split for a smaller relative gain.
    // With 10 pieces, a leaf cost of 100 and a factor of 0.50575697, a split must cost less than
    // about 94.94.
    return count() * (leafCost - cost) > std::max(qualityFactor * leafCost, kThresholdFloor);
  }
};

/// Ties go to the later axis.
void keepCheaper(SplitCandidate& best, const SplitCandidate& candidate, int axis) {
  // The tie rule makes the result independent of the order in which the axes are compared. Since
  // kNoAxis is -1, a plane that costs the same as a leaf also replaces the initial value.
  if (candidate.cost < best.cost || (candidate.cost == best.cost && axis > best.axis)) {
    best = candidate;
    best.axis = axis;
  }
}

// The scratch array is used only by the radix sort, and must then hold as many keys as the list.
void sort(Keys keys, float* scratch) {
  if (countOf(keys) > kMaxComparisonSort) {
    m6_ownRadixSortAccend_32f_k3(keys.data(), scratch, countOf(keys));
  } else if (countOf(keys) > 1) {
    m6_zelsSortAscend_32f_I(keys.data(), countOf(keys));
  }
}

/// The best plane of an axis; if that costs more than `costToBeat`, any candidate that does too.
SplitCandidate searchAxis(const Node& node, int axis, const AxisArrays& arrays, double costToBeat) {
  const Box& box = node.box;
  // The other two axes, for example 2 and 0 when the axis is 1.
  const SplitCost model(box.min[axis], box.max[axis], box.extent(_next_idx[axis]),
                        box.extent(_next_idx[axis + 1]));
  AxisKeys keys = collectKeys(node.patches, axis, model, arrays);
  // The sweeps would find this cut too, but it needs no sorting.
  if (const auto cut = model.cutEmptySpace(keys.lo, keys.hi, keys.count)) return *cut;

  if (keys.count >= kMinNarrowed) narrow(keys, model, costToBeat);
  // The limit applies to the keys that narrowing has left, so a node with many pieces may still be
  // counted.
  if (!keys.hasPlanars && countOf(keys.starts) + countOf(keys.ends) <= kMaxCountedKeys) {
    return searchByCounting(keys, model);
  }
  for (const Keys list : {keys.starts, keys.ends, keys.planars}) sort(list, arrays.scratch);
  return keys.hasPlanars ? m6_localLeftRightSearch(keys, model) : m6_localLeftRightSearch_NS(keys, model);
}

// The vector search prices all axes at once but cannot weigh planar pieces. Axes that have some
// are searched singly afterwards, against the best cost so far.
SplitCandidate searchSmallNode(const Node& node, const AxisArrays& arrays, float qualityFactor) {
  const SmallNodeSearch search(node.patches, node.box);
  SplitCandidate best{.cost = node.leafCost};
  for (int axis = 0; axis < kAxes; ++axis) {
    // Accepting an equal cost gives ties to the later axis, as keepCheaper does.
    const bool isCheaper = node.isWideAlong(axis) && search.covers(axis) && search.cost(axis) <= best.cost;
    best.cost = isCheaper ? search.cost(axis) : best.cost;
    best.axis = isCheaper ? axis : best.axis;
  }
  // Otherwise `best` may hold an axis and a cost without a plane. That never gets out, because
  // findBestSplit applies the same test to the final cost and rejects it.
  if (node.isWorthSplitting(best.cost, qualityFactor)) {
    const int axis = best.axis;
    best = search.candidate(axis);
    best.axis = axis;
  }
  for (int axis = 0; axis < kAxes; ++axis) {
    if (!search.covers(axis) && node.isWideAlong(axis))
      keepCheaper(best, searchAxis(node, axis, arrays, best.cost), axis);
  }
  return best;
}

SplitCandidate searchOnThisThread(const Node& node, const AxisArrays& arrays) {
  // The longest axis usually wins, and then leaves little to do on the others.
  int longest = node.box.extent(1) > node.box.extent(0) ? 1 : 0;
  if (node.box.extent(2) > node.box.extent(longest)) longest = 2;

  SplitCandidate best{.cost = node.leafCost};
  // Each search gets the best cost so far, so a good plane on the longest axis lets narrowing drop
  // more keys on the others. One set of arrays serves all three, as they run in turn.
  for (const int axis : {longest, _next_idx[longest], _next_idx[longest + 1]}) {
    if (node.isWideAlong(axis)) keepCheaper(best, searchAxis(node, axis, arrays, best.cost), axis);
  }
  return best;
}

SplitCandidate m6_localFindBestSplitSortSearch_MT(const Node& node,
                                                  const std::array<AxisArrays, kAxes>& axisArrays) {
  std::array<int, kAxes> axes{};
  int axisCount = 0;
  for (int axis = 0; axis < kAxes; ++axis) {
    if (node.isWideAlong(axis)) axes[axisCount++] = axis;
  }

  // Each axis has its own arrays and result slot, since the searches run at the same time. None
  // knows the others' results, so all must beat the leaf cost. The thread count is at least 2,
  // because findBestSplit turns away nodes with fewer wide axes.
  std::array<SplitCandidate, kAxes> candidates;
#pragma omp parallel for schedule(static) num_threads(axisCount)
  for (int i = 0; i < axisCount; ++i)
    candidates[i] = searchAxis(node, axes[i], axisArrays[axes[i]], node.leafCost);

  SplitCandidate best{.cost = node.leafCost};
  for (int i = 0; i < axisCount; ++i) keepCheaper(best, candidates[i], axes[i]);
  return best;
}

/// Whether the pieces reach both -0 and +0 on `axis`. The searches take the two as equal, so which sign a
/// plane found at zero among both carries depends on the search, and so on the threads: it is made +0.
/// Every other plane keeps the bits of the coordinate that it was found at, which the tree stores.
bool holdsBothZeros(std::span<const Patch> patches, int axis) {
  bool negative = false, positive = false;
  for (const Patch& patch : patches) {
    for (const float x : {patch.lowest(axis), patch.highest(axis)}) {
      // Both zeros compare equal to 0, so only the sign bit tells them apart.
      negative |= x == 0 && std::signbit(x);
      positive |= x == 0 && !std::signbit(x);
    }
  }
  return negative && positive;
}

SplitCandidate search(const Node& node, const std::array<AxisArrays, kAxes>& axisArrays,
                      float qualityFactor) {
  if (node.patches.size() <= SmallNodeSearch::kMaxPieces)
    return searchSmallNode(node, axisArrays[0], qualityFactor);
  if (node.count() <= kMaxSerialSearch || ownGetNumThreads() == 1)
    return searchOnThisThread(node, axisArrays[0]);
  return m6_localFindBestSplitSortSearch_MT(node, axisArrays);
}

}  // namespace

// Falls linearly from about 5.06 at quality 0 to about 0.506 at quality 1, so higher quality
// accepts splits with smaller gains.
float qualityFactorOf(float quality) {
  constexpr double kAtBestQuality = 0.50575697f;
  return static_cast<float>((10 - 9 * double{quality}) * kAtBestQuality);
}

SplitCandidate findBestSplit(std::span<const Patch> patches, const Box& box,
                             const std::array<AxisArrays, kAxes>& axisArrays, float qualityFactor) {
  const Node node(patches, box);
  // With two wide axes, at least one of the two across any searched axis is wide. That keeps the
  // girth, by which PlaneScale divides, above zero.
  if (node.wideAxisCount() < 2) return {};
  SplitCandidate best = search(node, axisArrays, qualityFactor);
  if (!node.isWorthSplitting(best.cost, qualityFactor)) return {};
  if (best.split == 0 && holdsBothZeros(patches, best.axis)) best.split = 0.0f;
  return best;
}

}  // namespace zel
