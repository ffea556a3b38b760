/// The two writers of the block that raytrace/tree_format.h describes. Each hands the block and its size
/// to the caller, or returns StatusMemoryShort when it cannot be had or its size does not fit 31 bits.
#pragma once

#include "raytrace/build/build_node.h"
#include "zelrt.h"

namespace zel {

/// A root that lists the triangles 0 to `triCount` - 1.
StatusCode m6_ownKDTBldSmpl_TL(int32_t triCount, KDTreeNode** ppTree, int32_t* pSize);

/// The compact form of an intermediate tree.
StatusCode m6_ownCompactTreeRepresentation(const BuildNode& root, KDTreeNode** ppTree, int32_t* pSize);

}  // namespace zel
