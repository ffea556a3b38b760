#include "raytrace/build/workspace.h"

#include "common/simd.h"

namespace zel {
namespace {

// What most meshes stay within. The arenas grow for those that do not.
constexpr uint64_t kPiecesPerTriangle = 3;
constexpr uint64_t kNewVerticesPerVertex = 4;

// The keys are read in whole vectors, past their end; on 32-bit x86 only the keys themselves are charged.
constexpr int64_t kAxisArrayPadding = kLanes * int64_t{sizeof(float)};
constexpr int64_t kChargedAxisArrayPadding = kIs32Bit ? 0 : kAxisArrayPadding;

}  // namespace

bool BuildWorkspace::reserve(int32_t vertCount, int32_t triCount) {
  return reserveAxisArrays(triCount) && patchArena.reserve(kPiecesPerTriangle * sizeof(Patch) * triCount) &&
         newVertexArena.reserve(kNewVerticesPerVertex * sizeof(float[kAxes]) * vertCount);
}

bool BuildWorkspace::reserveAxisArrays(int32_t triCount) {
  if (triCount == 0) return true;
  const int64_t keyBytes = int64_t{triCount} * int64_t{sizeof(float)};
  auto block = axisBlocks_.begin();
  for (AxisArrays& arrays : axisArrays) {
    for (float** array : {&arrays.starts, &arrays.ends, &arrays.planars, &arrays.scratch}) {
      *array = static_cast<float*>(
          budget.allocate(keyBytes + kAxisArrayPadding, keyBytes + kChargedAxisArrayPadding));
      if (*array == nullptr) return false;
      block++->reset(*array);
    }
  }
  return true;
}

void BuildWorkspace::releasePieces() {
  freeRefArrays_ = {};
  refBlocks_.release();
  patchArena.release();
  newVertexArena.release();
  axisBlocks_ = {};
}

}  // namespace zel
