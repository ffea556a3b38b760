/*
 * Builds a surface-area tree in stages, each of which can end the build with its own status. The
 * arguments are checked first, then the working memory is reserved, the triangles become pieces,
 * an intermediate tree is grown from them, and that tree is written out as one compact block. A
 * single BuildWorkspace owns everything in between, so each early return frees it.
 */
#include "raytrace/build/surface_area.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "raytrace/build/clipping.h"
#include "raytrace/build/optimization.h"
#include "raytrace/build/tree_buffer.h"

namespace zel {
namespace {

/// Below this the build is not even tried.
int64_t minimumBudget(int64_t vertCount, int64_t triCount) {
  // The arguments arrive as 64-bit values, so these products cannot overflow for 32-bit counts.
  constexpr int64_t kPerVertex = 12, kPerTriangle = 84, kBookkeeping = 244;
  return kPerVertex * vertCount + kPerTriangle * triCount + 2 * kBlockBytes + kBookkeeping;
}

// Has to pass before the mesh is used, since later steps look up vertices by these indexes without
// a caller's guarantee.
bool indexesAreValid(MeshView mesh, int32_t vertCount, int32_t triCount) {
  for (int32_t triangle = 0; triangle < triCount; ++triangle) {
    for (int corner = 0; corner < kTriangleCorners; ++corner) {
      const int32_t index = mesh.vertexIndex(triangle, corner);
      if (index < 0 || index >= vertCount) return false;
    }
  }
  return true;
}

// Coordinates are judged one by one: a vertex (NaN, 2, 3) still widens the box in y and z. An axis
// without a finite value keeps min at FLT_MAX and max at -FLT_MAX, an inverted range.
Box boxOfFiniteCoordinates(const float* vertices, int32_t vertCount) {
  Box box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (int32_t i = 0; i < vertCount; ++i, vertices += kAxes) {
    for (int axis = 0; axis < kAxes; ++axis) {
      if (!std::isfinite(vertices[axis])) continue;
      box.min[axis] = std::min(box.min[axis], vertices[axis]);
      box.max[axis] = std::max(box.max[axis], vertices[axis]);
    }
  }
  return box;
}

Box toBox(const BoundBox& box) { return {{box.xMin, box.yMin, box.zMin}, {box.xMax, box.yMax, box.zMax}}; }

}  // namespace

StatusCode m6_ownKDTBldPSAH_ML(const float* vertices, const int32_t* triangles, int32_t vertCount,
                               int32_t triCount, KDTreeNode** ppTree, int32_t* pSize, float quality,
                               uint32_t maxDepth, int64_t budgetBytes, const BoundBox* sceneBox) {
  if (budgetBytes < minimumBudget(vertCount, triCount) || triCount > Patch::kMaxTriangles)
    return StatusMemoryShort;
  const MeshView mesh{vertices, triangles};
  if (!indexesAreValid(mesh, vertCount, triCount)) return StatusBadSize;

  BuildWorkspace workspace(budgetBytes - kWorkspaceCharge);
  if (!workspace.reserve(vertCount, triCount)) return workspace.budget.failure();

  const Box box = sceneBox != nullptr ? toBox(*sceneBox) : boxOfFiniteCoordinates(vertices, vertCount);
  std::span<Patch> patches;
  StatusCode status = sceneBox != nullptr
                          ? m6_localInitPatchesFromTrianglesBB(patches, mesh, triCount, box, workspace)
                          : initPatchesFromTriangles(patches, mesh, triCount, workspace);
  if (status != StatusOk) return status;

  // Starting as an empty leaf gives a mesh without pieces a valid root, which is still written out
  // below.
  auto* const root = workspace.nodeBlocks.take<BuildNode>(1);
  if (root == nullptr) return workspace.budget.failure();
  *root = BuildNode::leaf({});
  if (!patches.empty()) status = m6_ownOptimizationPSAH(workspace, *root, patches, quality, maxDepth, box);
  if (status != StatusOk) return status;

  // Frees the pieces and keys before the final block is allocated, which lowers the peak. The
  // nodes must survive, as the compaction reads them, but `patches` must not be used from here on.
  workspace.releasePieces();
  return m6_ownCompactTreeRepresentation(*root, ppTree, pSize);
}

}  // namespace zel
