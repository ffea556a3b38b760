/*
 * Checks the arguments of a KD-tree build and hands the work to one of two builders, chosen by the
 * tag at the head of the parameter block. A call that fails a check returns before either builder
 * runs, so `ppTree` and `pSize` are left as they were.
 */
#include "raytrace/build/build.h"

#include "common/abi.h"
#include "common/arguments.h"
#include "frame/memory.h"
#include "raytrace/build/surface_area.h"
#include "raytrace/build/tree_buffer.h"
#include "raytrace/tree_format.h"

namespace zel {
namespace {

constexpr uint32_t kMinMemoryLimitMB = 32;
constexpr int64_t kBytesPerMB = 1 << 20;

}  // namespace

static_assert(sizeof(KDTreeBuildParamsSimple) == 8);
static_assert(!kIs32Bit || sizeof(KDTreeBuildParamsPSAH) == 20);

StatusCode m6_zelrKDTreeBuildAlloc(KDTreeNode** ppTree, const float* vertices, const int32_t* triangles,
                                   int32_t vertCount, int32_t triCount, int32_t* pSize, const void* params) {
  if (anyNull(ppTree, vertices, triangles, pSize)) return StatusNullPointer;
  if (vertCount < 0 || triCount < 0) return StatusBadSize;
  if (params == nullptr) return StatusNullPointer;

  // Both parameter blocks must begin with the 32-bit tag, as it is read before the type of the
  // block is known.
  switch (*static_cast<const uint32_t*>(params)) {
    case KDTreeTagSimple: {
      const auto& simple = *static_cast<const KDTreeBuildParamsSimple*>(params);
      if (simple.maxDepth > kMaxTreeDepth) return StatusBadBuildParameter;
      return m6_ownKDTBldSmpl_TL(triCount, ppTree, pSize);
    }
    case KDTreeTagPSAH: {
      const auto& psah = *static_cast<const KDTreeBuildParamsPSAH*>(params);
      if (psah.maxDepth > kMaxTreeDepth || psah.quality < 0 || psah.quality > 1)
        return StatusBadBuildParameter;
      if (psah.memoryLimitMB < kMinMemoryLimitMB) return StatusMemoryShort;
      // The constant is 64-bit, so the product is too: 4096 MB gives 2^32 bytes, which 32 bits
      // could not hold.
      return m6_ownKDTBldPSAH_ML(vertices, triangles, vertCount, triCount, ppTree, pSize, psah.quality,
                                 psah.maxDepth, psah.memoryLimitMB * kBytesPerMB, psah.sceneBox);
    }
    default:
      return StatusUnknownBuildTag;
  }
}

void m6_zelrKDTreeFree(KDTreeNode* pTree) { m6_zelsFree(pTree); }

}  // namespace zel
