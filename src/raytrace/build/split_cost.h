/// The surface-area heuristic along one axis of a node.
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>

#include "common/simd_double.h"

namespace zel {

/// The child that receives the pieces lying in the split plane.
enum class Side : int32_t { Left, Right };

struct SplitCandidate {
  static constexpr int32_t kNoAxis = -1;

  double cost = DBL_MAX;  ///< Over both children, the count times half the surface area.
  float split = 0;
  int32_t axis = kNoAxis;
  int32_t nLeft = 0, nRight = 0;  ///< A piece that straddles the plane counts on both sides.
  Side planarSide = Side::Right;
};

/// Prices planes across a box that runs from `low` to `high` and measures e1 by e2 on the other axes.
/// A weight is a cost without the factor e1 + e2, which all these planes share.
class SplitCost {
 public:
  /// Favours planes that cut off empty space, or pieces lying in a face of the box.
  static constexpr double kBonus = 0.7f;

  SplitCost(float low, float high, float e1, float e2)
      : low_(low),
        high_(high),
        girth_(e1 + e2),
        cap_(e1 * e2 < kMinCrossSection ? 0 : double{e1 * e2} / girth_) {}

  float low() const { return low_; }
  float high() const { return high_; }

  /// The weight of a plane, or of four. Counts are floats, which is how they are rounded.
  template <class Float>
  auto weight(Float x, Float nLeft, Float nRight) const {
    return widen(nLeft) * (widen(x - low_) + cap_) + widen(nRight) * (widen(high_ - x) + cap_);
  }

  /// A candidate whose `cost` is still a weight.
  SplitCandidate weigh(float x, int32_t nLeft, int32_t nRight, Side planarSide) const {
    return {.cost = weight(x, static_cast<float>(nLeft), static_cast<float>(nRight)),
            .split = x,
            .nLeft = nLeft,
            .nRight = nRight,
            .planarSide = planarSide};
  }

  SplitCandidate priced(SplitCandidate weighed, double factor = 1) const {
    weighed.cost *= factor * girth_;
    return weighed;
  }

  /// The cut that removes a wide gap beside `count` pieces reaching from `lo` to `hi`, if there is one.
  std::optional<SplitCandidate> cutEmptySpace(float lo, float hi, int32_t count) const {
    const float minGap = (high_ - low_) * kGapFraction;
    const bool gapBelow = lo - low_ > minGap, gapAbove = high_ - hi > minGap;
    if (!gapBelow && !gapAbove) return std::nullopt;

    const SplitCandidate below = weigh(lo, 0, count, Side::Right), above = weigh(hi, count, 0, Side::Left);
    return priced(!gapBelow || (gapAbove && above.cost < below.cost) ? above : below, kBonus);
  }

 private:
  static constexpr double kMinCrossSection = 1e-9;
  static constexpr float kGapFraction = 0.1f;

  static double widen(float value) { return value; }
  static Double4 widen(Float4 values) { return toDouble(values); }

  float low_, high_;
  double girth_;
  double cap_;  ///< The area of a child's end face, over the girth.
};

}  // namespace zel
