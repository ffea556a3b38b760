#pragma once

#include <array>
#include <cstring>

#include "frame/memory.h"
#include "raytrace/build/patch.h"
#include "raytrace/build/pools.h"

namespace zel {

/// The keys of one axis of a split search. Each array has room for every triangle, in whole vectors.
struct AxisArrays {
  float* starts;
  float* ends;
  float* planars;
  float* scratch;
};

/// Owns all the working memory of one surface-area build.
class BuildWorkspace {
 public:
  explicit BuildWorkspace(int64_t budgetBytes) : budget(budgetBytes) {}

  /// Obtains what is sized by the mesh. False on failure: see Budget::failure.
  bool reserve(int32_t vertCount, int32_t triCount);

  /// Leaves only the intermediate tree.
  void releasePieces();

  /// An array for a piece's vertices, or null.
  VertexRef* takeRefArray(int length) {
    VertexRef* const recycled = freeRefArrays_[length];
    if (recycled == nullptr) return refBlocks_.take<VertexRef>(length);
    std::memcpy(&freeRefArrays_[length], recycled, sizeof(VertexRef*));
    return recycled;
  }

  void recycleRefArray(const Patch& patch) {
    std::memcpy(patch.vertexRefs, &freeRefArrays_[patch.vertexCount()], sizeof(VertexRef*));
    freeRefArrays_[patch.vertexCount()] = patch.vertexRefs;
  }

  Budget budget;
  Arena patchArena{budget};
  Arena newVertexArena{budget};
  BlockPool nodeBlocks{budget};
  BlockPool leafBlocks{budget};
  std::array<AxisArrays, kAxes> axisArrays{};

 private:
  bool reserveAxisArrays(int32_t triCount);

  std::array<Block<float>, size_t{kAxes} * 4> axisBlocks_;
  BlockPool refBlocks_{budget};
  /// One list per length, linked through the first entry of each array.
  std::array<VertexRef*, Patch::kMaxVertices + 1> freeRefArrays_{};
};

/// What the budget is charged for the workspace itself; on 32-bit x86 the size documented in zelrt.h.
inline constexpr int64_t kWorkspaceCharge = kIs32Bit ? 204 : sizeof(BuildWorkspace);

}  // namespace zel
