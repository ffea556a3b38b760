#pragma once

#include <span>

#include "raytrace/build/build_node.h"
#include "raytrace/build/workspace.h"

namespace zel {

/// Grows the intermediate tree below `root` from its pieces (one or more), which it uses up.
/// Fails as the workspace's budget does, or with StatusInternalMismatch.
StatusCode m6_ownOptimizationPSAH(BuildWorkspace& workspace, BuildNode& root, std::span<Patch> patches,
                                  float quality, uint32_t maxDepth, const Box& rootBox);

}  // namespace zel
