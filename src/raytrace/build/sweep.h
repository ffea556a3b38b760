/// Finds the cheapest plane on one axis; among equals, the lowest. `starts` and `ends` bound the pieces
/// that have an extent on the axis, and `planars` places the others. Every key is finite.
#pragma once

#include <span>

#include "raytrace/build/split_cost.h"

namespace zel {

using Keys = std::span<const float>;

/// Each array is ascending, and there is at least one planar piece.
SplitCandidate m6_localLeftRightSearch(Keys starts, Keys ends, Keys planars, const SplitCost& model);

/// The same without planar pieces.
SplitCandidate m6_localLeftRightSearch_NS(Keys starts, Keys ends, const SplitCost& model);

}  // namespace zel
