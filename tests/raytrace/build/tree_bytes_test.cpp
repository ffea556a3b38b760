#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "raytrace/build/clipping.h"
#include "raytrace/build/radix_sort.h"
#include "raytrace/build/split_search.h"
#include "raytrace/build/surface_area.h"
#include "support/guarded.h"
#include "support/random.h"
#include "support/test_core.h"
#include "tree_model.h"

namespace zel::test {
namespace {

using Words = std::vector<int32_t>;

struct Built {
  StatusCode status;
  Words words;
};

Built libraryTree(const Mesh& mesh, float quality, uint32_t maxDepth,
                  const std::optional<model::Box>& box = {}) {
  const BoundBox sceneBox =
      box ? BoundBox{box->min[0], box->min[1], box->min[2], box->max[0], box->max[1], box->max[2]}
          : BoundBox{};
  const KDTreeBuildParamsPSAH params = {KDTreeTagPSAH, maxDepth, quality, 512, box ? &sceneBox : nullptr};
  const GuardedArray<float> vertices(mesh.vertices);
  const GuardedArray<int32_t> triangles(mesh.triangles);
  KDTreeNode* root = nullptr;
  int32_t size = 0;
  const StatusCode status = zelrKDTreeBuildAlloc(&root, vertices.data(), triangles.data(), mesh.vertCount(),
                                                 mesh.triCount(), &size, &params);
  if (status != StatusOk) return {status, {}};
  const Tree owner(root, zelrKDTreeFree);
  const auto* const words = reinterpret_cast<const int32_t*>(root);
  return {status, {words, words + size / 4}};
}

/// Triangles with corners on a coarse grid, so that planes, costs and gaps tie: some lie in a plane of
/// the grid, some are slivers, some are points or lines.
Mesh gridSoup(int count, uint32_t seed, float step = 0.25f, int cells = 12) {
  Random random(seed);
  Mesh mesh;
  for (int i = 0; i < count; ++i) {
    Vertex corners[3];
    const int kind = random.between(0, 9);
    for (int a = 0; a < 3; ++a) {
      const int base = random.between(0, cells);
      for (Vertex& corner : corners) {
        const int offset = kind == a ? 0 : random.between(-3, 3);
        corner[a] = step * static_cast<float>(std::clamp(base + offset, 0, cells));
      }
    }
    if (kind == 9) corners[2] = corners[1];
    mesh.addTriangle(corners[0], corners[1], corners[2]);
  }
  return mesh;
}

int depthOf(const Words& words, int32_t at = 0) {
  const int32_t link = words[at / 4];
  if (link < 0) return 0;
  const int32_t pair = at + (link & ~7);
  return 1 + std::max(depthOf(words, pair), depthOf(words, pair + 8));
}

struct SceneCase {
  const char* name;
  Mesh mesh;
  std::optional<model::Box> box;
};

std::vector<SceneCase> modelScenes() {
  std::vector<SceneCase> scenes;
  // Node sizes on both sides of each change of method: 12, 16, 75, 160 keys and 320.
  for (const int count : {1, 2, 3, 5, 11, 12, 16, 17, 40, 75, 76, 81, 170, 400}) {
    scenes.push_back({"soup", gridSoup(count, count), std::nullopt});
  }
  scenes.push_back({"fine soup", gridSoup(700, 7, 1.0f / 64, 512), std::nullopt});
  scenes.push_back({"clipped", gridSoup(90, 3), model::Box{{0.3f, 0.6f, -1}, {2.2f, 2.9f, 2.5f}}});
  scenes.push_back({"clipped wide", gridSoup(30, 4), model::Box{{-1, 0.5f, 0.5f}, {1.1f, 9, 9}}});
  Mesh room;
  room.addWalls({0, 0, 0, 4, 2, 2});
  room.append(gridSoup(20, 5));
  scenes.push_back({"room", room, std::nullopt});
  return scenes;
}

TEST(TreeBytes, MatchAPlainModelOfTheBuild) {
  for (const SceneCase& scene : modelScenes()) {
    for (const float quality : {0.0f, 0.4f, 1.0f}) {
      const Words expected = model::buildTree(scene.mesh, quality, 50, scene.box);
      for (const int threads : {1, 3}) {
        const ScopedThreadCount team(threads);
        const Built built = libraryTree(scene.mesh, quality, 50, scene.box);
        ASSERT_EQ(built.status, StatusOk);
        EXPECT_EQ(built.words, expected)
            << scene.name << ' ' << scene.mesh.triCount() << ' ' << quality << ' ' << threads;
      }
    }
  }
}

TEST(TreeBytes, StopAtTheDepthLimit) {
  const Mesh mesh = gridSoup(120, 9);
  const int deepest = depthOf(model::buildTree(mesh, 1, 50));
  ASSERT_GT(deepest, 4);
  for (const uint32_t maxDepth : {0u, 1u, 2u, 3u, static_cast<uint32_t>(deepest - 1),
                                  static_cast<uint32_t>(deepest), static_cast<uint32_t>(deepest + 1)}) {
    const Words expected = model::buildTree(mesh, 1, maxDepth);
    EXPECT_EQ(depthOf(expected), std::min<int>(maxDepth, deepest));
    EXPECT_EQ(libraryTree(mesh, 1, maxDepth).words, expected) << maxDepth;
  }
}

}  // namespace
}  // namespace zel::test
