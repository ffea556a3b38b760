/// The entry to both KD-tree builds. zelrt.h has the contracts.
#pragma once

#include "zelrt.h"

namespace zel {

StatusCode m6_zelrKDTreeBuildAlloc(KDTreeNode** ppTree, const float* vertices, const int32_t* triangles,
                                   int32_t vertCount, int32_t triCount, int32_t* pSize, const void* params);
void m6_zelrKDTreeFree(KDTreeNode* pTree);

}  // namespace zel
