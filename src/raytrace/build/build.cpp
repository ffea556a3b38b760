#include "raytrace/build/build.h"

#include "common/abi.h"
#include "common/arguments.h"
#include "frame/memory.h"
#include "raytrace/build/tree_buffer.h"
#include "raytrace/tree_format.h"

namespace zel {

static_assert(sizeof(KDTreeBuildParamsSimple) == 8);
static_assert(!kIs32Bit || sizeof(KDTreeBuildParamsPSAH) == 20);

StatusCode m6_zelrKDTreeBuildAlloc(KDTreeNode** ppTree, const float* vertices, const int32_t* triangles,
                                   int32_t vertCount, int32_t triCount, int32_t* pSize, const void* params) {
  if (anyNull(ppTree, vertices, triangles, pSize)) return StatusNullPointer;
  if (vertCount < 0 || triCount < 0) return StatusBadSize;
  if (params == nullptr) return StatusNullPointer;

  switch (*static_cast<const uint32_t*>(params)) {
    case KDTreeTagSimple:
      if (static_cast<const KDTreeBuildParamsSimple*>(params)->maxDepth > kMaxTreeDepth) {
        return StatusBadBuildParameter;
      }
      return m6_ownKDTBldSmpl_TL(triCount, ppTree, pSize);
    default:
      return StatusUnknownBuildTag;
  }
}

void m6_zelrKDTreeFree(KDTreeNode* pTree) { m6_zelsFree(pTree); }

}  // namespace zel
