/// Finds the planes that m6_localLeftRightSearch_NS would, without sorting: the pieces on each side of
/// every key are simply counted. That is quadratic, yet free of branches, and so faster for a few keys.
#pragma once

#include "raytrace/build/axis_keys.h"

namespace zel {

/// For an axis that has neither planar pieces nor empty space to cut off. The keys may be in any order.
SplitCandidate searchByCounting(const AxisKeys& keys, const SplitCost& model);

/// Searches the three axes of a small node at once, one in each lane.
class SmallNodeSearch {
 public:
  static constexpr size_t kMaxPieces = 16;

  SmallNodeSearch(std::span<const Patch> patches, const Box& box);

  /// False if the axis has planar pieces, which only the sweep can weigh.
  bool covers(int axis) const { return (planarAxes_ >> axis & 1) == 0; }

  double cost(int axis) const { return costs_[axis]; }
  SplitCandidate candidate(int axis) const;

 private:
  struct Extent {
    Float4 start, end;
  };

  std::span<const Extent> extents() const { return {extents_.data(), count_}; }

  std::array<Extent, kMaxPieces> extents_;
  size_t count_;
  int planarAxes_;
  Float4 planes_;
  std::array<double, kAxes> costs_;
};

}  // namespace zel
