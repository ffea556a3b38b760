#pragma once

#include "raytrace/build/axis_keys.h"

namespace zel {

/// Removes most of the keys that need no sorting, because their planes certainly cost more than another
/// on this axis, or more than `costToBeat`. If the cheapest plane costs no more than that, a sweep of
/// what remains finds exactly what a sweep of all the keys would.
void narrow(AxisKeys& keys, const SplitCost& model, double costToBeat);

}  // namespace zel
