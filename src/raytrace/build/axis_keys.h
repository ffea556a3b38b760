/// A node's pieces, reduced to where they start and end on one axis.
#pragma once

#include <cmath>
#include <span>

#include "raytrace/build/split_cost.h"
#include "raytrace/build/workspace.h"

namespace zel {

/// Finite coordinates, followed by room for one vector.
using Keys = std::span<float>;

inline int32_t countOf(Keys keys) { return static_cast<int32_t>(keys.size()); }

/// Lets `keys` be read in whole vectors.
inline void pad(Keys keys, float filler) { Float4(filler).store(keys.data() + keys.size()); }

struct AxisKeys {
  // The planes to try. Narrowing removes those that cannot win.
  Keys starts, ends;  ///< Of the pieces that have an extent on the axis.
  Keys planars;       ///< Of the others.

  // The pieces on each side of a plane just below the keys that remain.
  int32_t nLeft = 0, nRight = 0;

  // Of the whole node.
  int32_t count = 0;
  float lo = HUGE_VALF, hi = -HUGE_VALF;  ///< The space below and above is empty.
  float lastPlane = 0;                    ///< No key above it is tried.
  int32_t inLowFace = 0, inHighFace = 0;  ///< The planar pieces that a cut can peel off the box.
  bool hasPlanars = false;
};

/// The keys of one piece or more, unsorted, in `arrays`.
AxisKeys collectKeys(std::span<const Patch> patches, int axis, const SplitCost& model,
                     const AxisArrays& arrays);

}  // namespace zel
