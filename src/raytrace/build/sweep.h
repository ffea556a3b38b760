/// Finds the cheapest plane on one axis from keys in ascending order; among equals, the lowest.
#pragma once

#include "raytrace/build/axis_keys.h"

namespace zel {

SplitCandidate m6_localLeftRightSearch(const AxisKeys& keys, const SplitCost& model);

/// The same for an axis without planar pieces.
SplitCandidate m6_localLeftRightSearch_NS(const AxisKeys& keys, const SplitCost& model);

}  // namespace zel
