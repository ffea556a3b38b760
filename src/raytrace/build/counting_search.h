#pragma once

#include "raytrace/build/split_cost.h"

namespace zel {

inline constexpr int32_t kMaxCountingSearch = 160;

/// The plane that the event walk of m6_localLeftRightSearch_NS finds, but from unsorted keys: it counts
/// the pieces on each side of every key. That is quadratic, yet free of branches, and so beats sorting
/// for 1 to kMaxCountingSearch pieces. Both arrays are overwritten from `count` up to a whole vector.
SplitCandidate searchByCounting(float* starts, float* ends, int32_t count, const SplitCost& model);

}  // namespace zel
