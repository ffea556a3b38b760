#pragma once

#include "zelrt.h"

namespace zel {

/// The surface-area build, for arguments that zelrKDTreeBuildAlloc has checked. `sceneBox` may be null.
StatusCode m6_ownKDTBldPSAH_ML(const float* vertices, const int32_t* triangles, int32_t vertCount,
                               int32_t triCount, KDTreeNode** ppTree, int32_t* pSize, float quality,
                               uint32_t maxDepth, int64_t budgetBytes, const BoundBox* sceneBox);

}  // namespace zel
