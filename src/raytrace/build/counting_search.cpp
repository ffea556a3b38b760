/*
 * Finds the lightest split plane by counting, for each candidate, the pieces that start below it
 * and those that end above it, so the work grows with the square of the number of keys.
 * searchByCounting takes one axis and tries its planes a vector at a time. SmallNodeSearch gives
 * each axis a lane and searches all three at once, and `candidate` then reads one of them. Both
 * keep only the best plane and recount its sides at the end.
 */
#include "raytrace/build/counting_search.h"

#include "raytrace/build/lanes.h"

namespace zel {
namespace {

/// In each lane, the lightest plane so far; among equals, the lowest.
struct LightestPlanes {
  Double4 weights = DBL_MAX;
  Float4 x = 0.0f;

  void consider(Float4 planes, Double4 theirWeights) {
    // Must come before `weights` is updated, as it compares with the old ones.
    x = select((theirWeights < weights) | ((theirWeights == weights) & (planes < x)), planes, x);
    weights = min(theirWeights, weights);
  }

  /// Leaves the best of all in every lane.
  void merge() {
    // Halves first, then neighbours: weights 5, 3, 4, 2 become 4, 2, 4, 2 and then 2 throughout.
    consider(x.shuffled<2, 3, 0, 1>(), {weights.high, weights.low});
    consider(x.shuffled<1, 0, 3, 2>(), {weights[1], weights[0], weights[1], weights[0]});
  }
};

/// The pieces on each side of four planes.
struct Tally {
  Float4 planes;
  Int4 nLeft = 0, nRight = 0;

  void addStart(Float4 start) { nLeft = countIf(start < planes, nLeft); }
  void addEnd(Float4 end) { nRight = countIf(end > planes, nRight); }

  template <class Float>
  Double4 weights(const PlaneScale<Float>& scale) const {
    return scale.weight(planes, toFloat(nLeft), toFloat(nRight));
  }
};

Tally tallyAt(Float4 planes, const AxisKeys& keys) {
  // `nRight` includes the pieces whose ends are still keys, so those are taken off, and added back
  // if they end above the plane: 10 on the right with 4 ends left, 3 of them above, makes 9.
  Tally tally{planes, keys.nLeft, keys.nRight - countOf(keys.ends)};
  for (const float start : keys.starts) tally.addStart(start);
  for (const float end : keys.ends) tally.addEnd(end);
  return tally;
}

/// The spare lane repeats z.
template <class OfAxis>
Float4 byAxis(const OfAxis& ofAxis) {
  const float z = ofAxis(2);
  return {ofAxis(0), ofAxis(1), z, z};
}

PlaneScale<Float4> scaleOf(const Box& box) {
  return {byAxis([&](int axis) { return box.min[axis]; }), byAxis([&](int axis) { return box.max[axis]; }),
          byAxis([&](int axis) { return box.extent(_next_idx[axis]); }),
          byAxis([&](int axis) { return box.extent(_next_idx[axis + 1]); })};
}

}  // namespace

SplitCandidate searchByCounting(const AxisKeys& keys, const SplitCost& model) {
  if (keys.starts.empty() && keys.ends.empty()) return {};

  LightestPlanes lightest;
  for (const Keys planes : {keys.starts, keys.ends}) {
    // Fills the last vector with a plane that is tried anyway, so the surplus lanes add no
    // candidate. Five keys make two vectors, the second holding the fifth key and three copies of
    // the first.
    if (!planes.empty()) pad(planes, planes.front());
    for (size_t i = 0; i < planes.size(); i += kLanes) {
      const Tally tally = tallyAt(Float4::load(&planes[i]), keys);
      lightest.consider(tally.planes, tally.weights(model));
    }
  }
  lightest.merge();
  const Tally best = tallyAt(lightest.x, keys);
  return model.priced(model.weigh(best.planes[0], best.nLeft[0], best.nRight[0], Side::Right));
}

SmallNodeSearch::SmallNodeSearch(std::span<const Patch> patches, const Box& box) : count_(patches.size()) {
  const PlaneScale<Float4> scale = scaleOf(box);
  Float4 lo = HUGE_VALF, hi = -HUGE_VALF;
  Mask4 spans = Mask4::full();
  Extent* next = extents_.data();
  for (const Patch& patch : patches) {
    const Extent extent = {byAxis([&](int axis) { return patch.lowest(axis); }),
                           byAxis([&](int axis) { return patch.highest(axis); })};
    lo = min(lo, extent.start);
    hi = max(hi, extent.end);
    spans = spans & (extent.start < extent.end);
    *next++ = extent;
  }
  // Marks the axes on which some piece has no extent. The strict tests below count a piece that
  // lies in the plane on neither side.
  planarAxes_ = ~spans.bits();

  // The lanes are different axes, so they are never merged.
  LightestPlanes lightest;
  for (const Extent& planes : extents()) {
    Tally atStart{planes.start}, atEnd{planes.end};
    for (const Extent& piece : extents()) {
      atStart.addStart(piece.start);
      atStart.addEnd(piece.end);
      atEnd.addStart(piece.start);
      atEnd.addEnd(piece.end);
    }
    lightest.consider(planes.start, atStart.weights(scale));
    lightest.consider(planes.end, atEnd.weights(scale));
  }

  // A cut through empty space takes the place of all that.
  const Float4 all = static_cast<float>(count_), none = 0.0f;
  const Mask4 gapBelow = scale.isWideGap(lo - scale.low), gapAbove = scale.isWideGap(scale.high - hi);
  const Double4 cutBelow = scale.weight(lo, none, all), cutAbove = scale.weight(hi, all, none);
  // Above wins if its gap is the only wide one or its cut is lighter; equal cuts go below.
  const Mask4 cutsAbove = gapAbove & (~gapBelow | (cutAbove < cutBelow)), cuts = gapBelow | gapAbove;
  planes_ = select(cuts, select(cutsAbove, hi, lo), lightest.x);
  const Double4 costs = select(cuts, select(cutsAbove, cutAbove, cutBelow) * (kCutBonus * scale.girth),
                               lightest.weights * scale.girth);
  costs_ = {costs[0], costs[1], costs[2]};
}

SplitCandidate SmallNodeSearch::candidate(int axis) const {
  Tally tally{planes_};
  for (const Extent& piece : extents()) {
    tally.addStart(piece.start);
    tally.addEnd(piece.end);
  }
  return {
      .cost = costs_[axis], .split = planes_[axis], .nLeft = tally.nLeft[axis], .nRight = tally.nRight[axis]};
}

}  // namespace zel
