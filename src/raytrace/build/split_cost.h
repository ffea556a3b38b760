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

/// Favours planes that cut off empty space, or pieces lying in a face of the box.
inline constexpr double kCutBonus = 0.7f;

inline double toDouble(float value) { return value; }

/// Weighs planes across a box that runs from `low` to `high` and measures e1 by e2 on the other axes.
/// A weight is a cost without the factor e1 + e2, which all these planes share.
/// `Float` is float, or Float4 with an axis in each lane.
template <class Float>
struct PlaneScale {
  using Double = decltype(toDouble(Float{}));

  Float low, high;
  Double girth;
  Double cap;  ///< The area of a child's end face, over the girth.

  PlaneScale(Float from, Float to, Float e1, Float e2)
      : low(from), high(to), girth(toDouble(e1 + e2)), cap(toDouble(unlessNegligible(e1 * e2)) / girth) {}

  /// Counts are floats, which is how they are rounded.
  template <class Planes>
  auto weight(Planes x, Planes nLeft, Planes nRight) const {
    return toDouble(nLeft) * (toDouble(x - low) + cap) + toDouble(nRight) * (toDouble(high - x) + cap);
  }

  /// Whether so much empty space at one end of the box is to be cut off.
  auto isWideGap(Float gap) const { return gap > (high - low) * kGapFraction; }

 private:
  static constexpr float kGapFraction = 0.1f;
  static constexpr float kNegligibleArea = 1e-9f;  // The last float below 1e-9.

  static float unlessNegligible(float area) { return area > kNegligibleArea ? area : 0; }
  static Float4 unlessNegligible(Float4 area) { return keep(area > kNegligibleArea, area); }
};

/// Makes the candidates of one axis.
struct SplitCost : PlaneScale<float> {
  using PlaneScale::PlaneScale;

  /// A candidate whose `cost` is still a weight.
  SplitCandidate weigh(float x, int32_t nLeft, int32_t nRight, Side planarSide) const {
    return {.cost = weight(x, static_cast<float>(nLeft), static_cast<float>(nRight)),
            .split = x,
            .nLeft = nLeft,
            .nRight = nRight,
            .planarSide = planarSide};
  }

  SplitCandidate priced(SplitCandidate weighed, double factor = 1) const {
    weighed.cost *= factor * girth;
    return weighed;
  }

  /// The cut that removes a wide gap beside `count` pieces reaching from `lo` to `hi`, if there is one.
  std::optional<SplitCandidate> cutEmptySpace(float lo, float hi, int32_t count) const {
    const bool gapBelow = isWideGap(lo - low), gapAbove = isWideGap(high - hi);
    if (!gapBelow && !gapAbove) return std::nullopt;

    const SplitCandidate below = weigh(lo, 0, count, Side::Right), above = weigh(hi, count, 0, Side::Left);
    return priced(!gapBelow || (gapAbove && above.cost < below.cost) ? above : below, kCutBonus);
  }
};

}  // namespace zel
