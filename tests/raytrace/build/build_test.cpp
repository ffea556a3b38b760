#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "common/abi.h"
#include "raytrace/build/pools.h"
#include "raytrace/build/surface_area.h"
#include "raytrace/tree_format.h"
#include "support/guarded.h"
#include "support/meshes.h"
#include "support/random.h"
#include "support/test_core.h"
#include "tree_model.h"

namespace zel::test {
namespace {

using testing::ElementsAre;

struct Built {
  StatusCode status;
  std::vector<int32_t> words;

  TreeNode root() const { return TreeNode(reinterpret_cast<const KDTreeNode*>(words.data())); }
};

template <class Params = KDTreeBuildParamsPSAH>
Built build(const Mesh& mesh, const Params& params = kBestTree) {
  const GuardedArray<float> vertices(mesh.vertices);
  const GuardedArray<int32_t> triangles(mesh.triangles);
  KDTreeNode untouched{};
  KDTreeNode* root = &untouched;
  int32_t size = -1;
  const StatusCode status = zelrKDTreeBuildAlloc(&root, vertices.data(), triangles.data(), mesh.vertCount(),
                                                 mesh.triCount(), &size, &params);
  if (status != StatusOk) {
    EXPECT_TRUE(root == &untouched && size == -1) << "a failure wrote an output";
    return {status, {}};
  }
  const Tree owner(root, zelrKDTreeFree);
  const auto* const words = reinterpret_cast<const int32_t*>(root);
  return {status, {words, words + size / 4}};
}

KDTreeBuildParamsPSAH psah(uint32_t maxDepth, float quality = 1, uint32_t limitMB = 512,
                           const BoundBox* box = nullptr) {
  return {KDTreeTagPSAH, maxDepth, quality, limitMB, box};
}

std::vector<int32_t> trianglesOf(TreeNode leaf) {
  InlineIndexes room;
  const auto triangles = leaf.triangles(room);
  return {triangles.begin(), triangles.end()};
}

int depthOf(TreeNode node) {
  return node.isLeaf() ? 0 : 1 + std::max(depthOf(node.left()), depthOf(node.right()));
}

/// The length of the shortest list with `triangle` among the leaves that touch `point`, or INT_MAX.
int listedAt(TreeNode node, Vertex point, int32_t triangle) {
  constexpr float kRounding = 1e-6f;
  if (node.isLeaf()) {
    const auto listed = trianglesOf(node);
    return std::ranges::count(listed, triangle) == 1 ? static_cast<int>(listed.size()) : INT_MAX;
  }
  const float offset = point[node.axis()] - node.split();
  return std::min(offset <= kRounding ? listedAt(node.left(), point, triangle) : INT_MAX,
                  offset >= -kRounding ? listedAt(node.right(), point, triangle) : INT_MAX);
}

/// Expects a random point of each triangle to lead to a leaf that lists it; returns their mean length.
double expectEveryTriangleFound(const Mesh& mesh, const Built& tree,
                                BoundBox within = {-9, -9, -9, 9, 9, 9}) {
  Random random;
  double listed = 0;
  for (int32_t triangle = 0; triangle < mesh.triCount(); ++triangle) {
    const double a = random.between(0.0, 1.0), b = random.between(0.0, 1 - a);
    Vertex p;
    for (int i = 0; i < 3; ++i) {
      p[i] = static_cast<float>(a * mesh.corner(triangle, 0)[i] + b * mesh.corner(triangle, 1)[i] +
                                (1 - a - b) * mesh.corner(triangle, 2)[i]);
    }
    if (!(p[0] >= within.xMin && p[1] >= within.yMin && p[2] >= within.zMin && p[0] <= within.xMax &&
          p[1] <= within.yMax && p[2] <= within.zMax)) {
      continue;
    }
    const int length = listedAt(tree.root(), p, triangle);
    if (length == INT_MAX) {
      ADD_FAILURE() << "triangle " << triangle << " is missing from a leaf";
      break;
    }
    listed += length;
  }
  return listed / mesh.triCount();
}

Mesh soupInRoom(int count) {
  Mesh mesh = randomTriangles(count, 0.1f);
  mesh.addWalls(kRoom);
  return mesh;
}

TEST(TreeBuild, ChecksItsArgumentsInOrder) {
  const Mesh mesh = randomTriangles(1, 1);
  const float* const v = mesh.vertices.data();
  const int32_t* const t = mesh.triangles.data();
  KDTreeNode* root = nullptr;
  int32_t size = 0;
  EXPECT_EQ(zelrKDTreeBuildAlloc(nullptr, v, t, -1, 1, &size, &kOneLeaf), StatusNullPointer);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, nullptr, t, -1, 1, &size, &kOneLeaf), StatusNullPointer);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, nullptr, -1, 1, &size, &kOneLeaf), StatusNullPointer);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, -1, 1, nullptr, &kOneLeaf), StatusNullPointer);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, -1, 1, &size, nullptr), StatusBadSize);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, 3, -1, &size, nullptr), StatusBadSize);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, 3, 1, &size, nullptr), StatusNullPointer);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, 3, 1 << 30, &size, &kOneLeaf), StatusMemoryShort);
  // More triangles than a piece can number, refused before any is read, though the limit would cover them.
  const KDTreeBuildParamsPSAH wide = psah(50, 1, 8192);
  EXPECT_EQ(zelrKDTreeBuildAlloc(&root, v, t, 3, (1 << 26) + 1, &size, &wide), StatusMemoryShort);
  zelrKDTreeFree(nullptr);

  EXPECT_EQ(build(mesh, KDTreeBuildParamsSimple{7, 51}).status, StatusUnknownBuildTag);
  EXPECT_EQ(build(mesh, KDTreeBuildParamsSimple{KDTreeTagSimple, 51}).status, StatusBadBuildParameter);
  EXPECT_EQ(build(mesh, KDTreeBuildParamsSimple{KDTreeTagSimple, 50}).status, StatusOk);
  EXPECT_EQ(build(mesh, psah(50, 1, 512)).status, StatusOk);
  for (const auto& params : {psah(51, 1, 0), psah(~0u, 1, 0), psah(50, -0.01f, 0), psah(50, 1.01f, 0)}) {
    EXPECT_EQ(build(mesh, params).status, StatusBadBuildParameter);
  }
  for (const int32_t index : {-1, 3}) {
    EXPECT_EQ(build(Mesh{mesh.vertices, {0, 1, index, 0}}).status, StatusBadSize);
  }
}

TEST(TreeBuild, WritesOneLeafWhenNothingMayBeSplit) {
  // The block holds a whole word of 8 bytes more than the size, rounded down: 24 bytes for 16, 32 for 28.
  for (const auto& [triangles, blockBytes] : {std::pair{0, 24}, {3, 32}}) {
    const AllocationWatch watch;
    build(randomTriangles(triangles, 1), kOneLeaf);
    EXPECT_EQ(watch.peakBytes(), blockBytes) << triangles;
  }
  EXPECT_THAT(build(Mesh{}, kOneLeaf).words, ElementsAre(-16, 0, 0, 0));
  EXPECT_THAT(build(randomTriangles(3, 1), kOneLeaf).words, ElementsAre(-16, 3, 0, 0, 0, 1, 2));

  const Mesh mesh = randomTriangles(100, 0.1f);
  const BoundBox elsewhere = {5, 5, 5, 6, 6, 6};
  EXPECT_THAT(build(Mesh{}).words, ElementsAre(-16, 0, 0, 0));
  EXPECT_THAT(build(mesh, psah(50, 1, 512, &elsewhere)).words, ElementsAre(-16, 0, 0, 0));
  EXPECT_EQ(build(mesh, psah(0)).words, build(mesh, kOneLeaf).words);
  EXPECT_EQ(build(mesh, psah(50, kNaN)).words, build(mesh, kOneLeaf).words);

  Mesh speck = mesh;
  for (size_t i = 0; i < speck.vertices.size(); ++i) speck.vertices[i] *= i % 3 == 0 ? 1000 : 4e-6f;
  EXPECT_EQ(build(speck).words, build(mesh, kOneLeaf).words);
}

TEST(TreeBuild, LeadsFromEveryTriangleToAShortListThatHoldsIt) {
  Mesh lattice;
  for (const float size : {0.25f, 0.5f, 1.0f, 2.0f}) lattice.addWalls({0, 0, -size, size, size, size});
  for (const Mesh& mesh : {bunnyInRoom(), soupInRoom(2000), lattice}) {
    const Built tree = build(mesh);
    ASSERT_EQ(tree.status, StatusOk);
    EXPECT_LT(expectEveryTriangleFound(mesh, tree), 6);
  }
}

/// Clips `polygon` down the tree, and counts the leaves that it reaches into but that omit `triangle`.
int leavesMissing(TreeNode node, const std::vector<std::array<double, 3>>& polygon, int32_t triangle) {
  constexpr double kRounding = 1e-5;
  if (polygon.empty()) return 0;
  if (node.isLeaf()) return std::ranges::count(trianglesOf(node), triangle) != 1;

  int missing = 0;
  for (const int side : {0, 1}) {
    const auto depth = [&](const auto& p) {
      return (p[node.axis()] - node.split()) * (2 * side - 1) - kRounding;
    };
    std::vector<std::array<double, 3>> part;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const auto &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
      if (depth(p) > 0) part.push_back(p);
      if ((depth(p) > 0) == (depth(q) > 0)) continue;
      const double t = depth(p) / (depth(p) - depth(q));
      part.push_back({std::lerp(p[0], q[0], t), std::lerp(p[1], q[1], t), std::lerp(p[2], q[2], t)});
    }
    missing += leavesMissing(node.child(side), part, triangle);
  }
  return missing;
}

TEST(TreeBuild, ListsATriangleInEveryLeafThatItCrosses) {
  Mesh mesh = soupInRoom(1000);
  mesh.append(randomTriangles(30, 1, 2));
  const Built tree = build(mesh);
  ASSERT_EQ(tree.status, StatusOk);
  for (int32_t triangle = 0; triangle < mesh.triCount(); ++triangle) {
    std::vector<std::array<double, 3>> corners;
    for (int corner = 0; corner < 3; ++corner) {
      const auto [x, y, z] = mesh.corner(triangle, corner);
      corners.push_back({x, y, z});
    }
    ASSERT_EQ(leavesMissing(tree.root(), corners, triangle), 0) << triangle;
  }
}

TEST(TreeBuild, HonoursDepthQualityAndSceneBox) {
  const Mesh mesh = soupInRoom(1000);
  EXPECT_EQ(depthOf(build(mesh, psah(7)).root()), 7);
  EXPECT_LT(build(mesh, psah(50, 0)).words.size(), build(mesh).words.size() / 2);

  const BoundBox box = {-0.5f, -1, -0.3f, 0.5f, 0.2f, 4};
  const Built clipped = build(mesh, psah(50, 1, 512, &box));
  ASSERT_EQ(clipped.status, StatusOk);
  expectEveryTriangleFound(mesh, clipped, box);
  EXPECT_LT(clipped.words.size(), build(mesh).words.size() / 2);
}

TEST(TreeBuild, PrefersTheLaterOfEquallyGoodAxes) {
  for (const float z : {0.0f, 0.9f}) {
    Mesh mesh;
    for (int i = 0; i < 2; ++i) mesh.addTriangle({1, 0.9f, z}, {0.9f, 1, z}, {0.9f, 0.9f, 1});
    const BoundBox cube = {0, 0, 0, 1, 1, 1};
    const Built tree = build(mesh, psah(1, 1, 512, &cube));
    ASSERT_FALSE(tree.root().isLeaf());
    EXPECT_EQ(tree.root().axis(), z == 0 ? 1 : 2);
    EXPECT_EQ(tree.root().split(), 0.9f);
    EXPECT_TRUE(tree.root().left().isEmpty());
  }
}

TEST(TreeBuild, StoresASplitAtZeroWithTheSignOfItsCoordinates) {
  // Two groups of triangles that meet at x = -0, where some also lie; for every search of a node's
  // planes, on one thread and on several. Where a single +0 joins them the plane is +0 on every path.
  for (const int perGroup : {2, 30, 200}) {
    for (const bool inPlane : {false, true}) {
      Mesh mesh;
      Random random;
      for (int i = 0; i < perGroup; ++i) {
        const float y = random.between(1.0f, 2.0f), z = random.between(1.0f, 2.0f);
        mesh.addTriangle({-1, y, z}, {-0.0f, y + 0.5f, z}, {-0.5f, y, z + 0.5f});
        mesh.addTriangle({-0.0f, y, z}, {1, y + 0.5f, z}, {0.5f, y, z + 0.5f});
        if (inPlane) mesh.addTriangle({-0.0f, y, z}, {-0.0f, y + 0.5f, z}, {-0.0f, y, z + 0.5f});
      }
      Mesh mixed = mesh;
      mixed.vertices[3] = 0.0f;
      for (const int threads : {1, 4}) {
        const ScopedThreadCount team(threads);
        for (const auto& [scene, payload] : {std::pair{&mesh, INT32_MIN}, std::pair{&mixed, 0}}) {
          const Built tree = build(*scene);
          ASSERT_FALSE(tree.root().isLeaf());
          EXPECT_EQ(tree.root().axis(), 0);
          EXPECT_EQ(tree.words[1], payload) << perGroup << ' ' << inPlane << ' ' << threads;
        }
      }
    }
  }
}

TEST(TreeBuild, GivesTheSameTreeOnAnyNumberOfThreads) {
  const Mesh mesh = soupInRoom(1000);
  const Built serial = build(mesh);
  const ScopedThreadCount threads(4);
  EXPECT_EQ(build(mesh).words, serial.words);
}

TEST(TreeBuild, SetsAsideTrianglesThatAreNotFinite) {
  for (const float wild : {kNaN, kInfinity, -kInfinity, 3e38f}) {
    Mesh mesh = soupInRoom(200);
    for (const int coordinate : {0, 40, 41, 500}) mesh.vertices[coordinate] = coordinate == 41 ? -wild : wild;
    const BoundBox wildBox = {-1, -wild, -1, 1, 1, wild};
    EXPECT_EQ(build(mesh, psah(50, 1, 512, &wildBox)).status, StatusOk) << wild;

    const Built tree = build(mesh);
    ASSERT_EQ(tree.status, StatusOk) << wild;
    const double meanLength = expectEveryTriangleFound(mesh, tree);
    EXPECT_TRUE(std::isfinite(wild) || meanLength < 6) << wild;
  }
}

TEST(TreeBuild, StaysWithinItsLimit) {
  const std::pair<uint32_t, StatusCode> kCases[] = {{31, StatusMemoryShort},
                                                    {32, StatusMemoryShort},
                                                    {33, StatusBudgetExhausted},
                                                    {80, StatusBudgetExhausted},
                                                    {81, StatusOk},
                                                    {4096, StatusOk},
                                                    {8192, StatusOk},
                                                    {~0u, StatusOk}};
  for (const auto& [limit, status] : kCases) {
    const AllocationWatch watch;
    EXPECT_EQ(build(randomTriangles(1, 1), psah(50, 1, limit)).status, status) << limit;
    EXPECT_LE(watch.peakBytes(), int64_t{limit} << 20);
    EXPECT_EQ(watch.liveBlocks(), 0);
  }
}

TEST(TreeBuild, ChargesItsLimitWhatTheHeaderStates) {
  // These meshes take five blocks of 16 MiB, and their sort keys just under 1 MiB more. On 32-bit x86
  // 21,839 triangles leave 40 bytes of 81 MiB to spare, and the 48 bytes of one more triangle are too many.
  struct Case {
    int triangles;
    uint32_t limitMB;
    StatusCode status;
  };
  constexpr Case k32Bit[] = {{21836, 80, StatusBudgetExhausted},
                             {21836, 81, StatusOk},
                             {21839, 81, StatusOk},
                             {21840, 81, StatusBudgetExhausted}};
  // On x86-64 the records take more room: 21,825 triangles leave 40 bytes of 81 MiB, one more is 8 too many.
  constexpr Case k64Bit[] = {{21836, 81, StatusBudgetExhausted},
                             {21836, 82, StatusOk},
                             {21825, 81, StatusOk},
                             {21826, 81, StatusBudgetExhausted}};
  for (const auto& [triangles, limitMB, status] : kIs32Bit ? std::span<const Case>(k32Bit) : k64Bit) {
    const AllocationWatch watch;
    EXPECT_EQ(build(randomTriangles(triangles, 0.1f), psah(50, 1, limitMB)).status, status)
        << triangles << ' ' << limitMB;
    EXPECT_LE(watch.peakBytes(), int64_t{limitMB} << 20);
  }
}

/// What a build charges before it takes a block from any pool. On 32-bit x86 these are the documented
/// sizes; x86-64 charges its wider workspace and pieces, a descriptor of 16 bytes with each arena, and the
/// axis arrays' padding.
int64_t fixedCharges(int64_t vertCount, int64_t triCount) {
  const int64_t descriptor = kIs32Bit ? 0 : 16;
  const auto arena = [&](int64_t bytes) { return (bytes / kBlockBytes + 1) * kBlockBytes + descriptor; };
  const int64_t axisArrays = triCount == 0 ? 0 : 12 * (4 * triCount + (kIs32Bit ? 0 : 16));
  return (kIs32Bit ? 204 : 664) + axisArrays + arena((kIs32Bit ? 36 : 48) * triCount) + arena(48 * vertCount);
}

constexpr int64_t kPoolBlockCharge = kBlockBytes + (kIs32Bit ? 20 : 16);

StatusCode buildWithin(const Mesh& mesh, int64_t budgetBytes, uint32_t maxDepth = 50,
                       const BoundBox* sceneBox = nullptr) {
  const AllocationWatch watch;
  KDTreeNode untouched{};
  KDTreeNode* root = &untouched;
  int32_t size = -1;
  const StatusCode status =
      m6_ownKDTBldPSAH_ML(mesh.vertices.data(), mesh.triangles.data(), mesh.vertCount(), mesh.triCount(),
                          &root, &size, 1, maxDepth, budgetBytes, sceneBox);
  if (status == StatusOk) {
    zelrKDTreeFree(root);
  } else {
    EXPECT_TRUE(root == &untouched && size == -1) << "a failure wrote an output";
  }
  EXPECT_EQ(watch.liveBlocks(), 0);
  return status;
}

TEST(TreeBuild, ChargesEachByteOfItsBudget) {
  // Every build below takes one block from each of the three pools: vertex lists, nodes, leaf lists.
  Mesh tallMesh = randomTriangles(1, 1);  // 48 bytes a vertex fill the vertices' first arena exactly.
  tallMesh.vertices.resize(3 * (kBlockBytes / 48), 0.0f);
  Mesh tallerMesh = tallMesh;
  tallerMesh.vertices.resize(tallerMesh.vertices.size() + 3, 0.0f);
  Mesh wideMesh = randomTriangles(1, 1);  // Likewise for the pieces' arena.
  const int32_t fullArena = static_cast<int32_t>(kBlockBytes / (kIs32Bit ? 36 : 48));
  while (wideMesh.triCount() < fullArena) wideMesh.triangles.insert(wideMesh.triangles.end(), {0, 1, 2, 0});
  Mesh largePiecesInRoom = randomTriangles(12000, 0.4f);
  largePiecesInRoom.addWalls(kRoom);
  Mesh widerMesh = wideMesh;
  widerMesh.triangles.insert(widerMesh.triangles.end(), {0, 1, 2, 0});

  const struct {
    const char* name;
    const Mesh& mesh;
    uint32_t maxDepth;
    int blocks = 3;
  } kCases[] = {{"one triangle", randomTriangles(1, 1), 50},
                // No sort keys, and only the root's block of nodes.
                {"no triangle", Mesh{{0, 0, 0, 1, 2, 3}, {}}, 50, 1},
                {"soup", soupInRoom(300), 50},
                // Large pieces, cut many times: the lists of waiting nodes and the vertices made for them
                // fit their first arenas only because each node taken up rolls them back.
                {"large pieces", largePiecesInRoom, 50},
                {"tall", tallMesh, 50},
                {"taller", tallerMesh, 50},
                {"wide", wideMesh, 0},
                {"wider", widerMesh, 0}};
  for (const auto& [name, mesh, maxDepth, blocks] : kCases) {
    const int64_t minimum = 12 * int64_t{mesh.vertCount()} + 84 * int64_t{mesh.triCount()} + 0x20000f4;
    const int64_t enough = fixedCharges(mesh.vertCount(), mesh.triCount()) + blocks * kPoolBlockCharge;
    EXPECT_EQ(buildWithin(mesh, enough, maxDepth), StatusOk) << name;
    EXPECT_EQ(buildWithin(mesh, enough - 1, maxDepth), StatusBudgetExhausted) << name;
    if (mesh.triCount() < 1000) {
      // Short by a byte at the first and at the second block, unless that is short of the minimum.
      for (const int missing : {1, 2}) {
        const int64_t budget = enough - missing * kPoolBlockCharge - 1;
        const StatusCode status = budget < minimum ? StatusMemoryShort : StatusBudgetExhausted;
        EXPECT_EQ(buildWithin(mesh, budget, maxDepth), status) << name << ' ' << missing;
      }
    }

    EXPECT_EQ(buildWithin(mesh, minimum, maxDepth), StatusBudgetExhausted) << name;
    EXPECT_EQ(buildWithin(mesh, minimum - 1, maxDepth), StatusMemoryShort) << name;
  }
  EXPECT_EQ(fixedCharges(tallerMesh.vertCount(), 1), fixedCharges(tallMesh.vertCount(), 1) + kBlockBytes);
  EXPECT_EQ(fixedCharges(0, widerMesh.triCount()) - fixedCharges(0, wideMesh.triCount()), kBlockBytes + 48);
}

TEST(TreeBuild, TakesANewBlockForARequestThatWouldFillTheLastByte) {
  // Clipped to the unit cube, the first triangle keeps nine corners, all new, the second four (two new)
  // and the third its own three. Their vertex lists fill the first block of 16 MiB exactly, and so the
  // last of them takes a second block.
  Mesh mesh;
  mesh.addTriangle({-0.25f, 0.5f, 1.25f}, {0.5f, 1.25f, -0.25f}, {1.25f, -0.25f, 0.5f});
  mesh.addTriangle({0.25f, 0.25f, 0.5f}, {0.75f, 0.25f, 0.5f}, {0.5f, 1.5f, 0.5f});
  mesh.addTriangle({0.25f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.25f}, {0.5f, 0.75f, 0.25f});
  const model::Box cube = {{0, 0, 0}, {1, 1, 1}};
  for (int32_t t = 0; t < 3; ++t) {
    EXPECT_EQ(model::clipToBox({mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2)}, cube).size(),
              size_t{9} - 5 * (t > 0) - (t > 1));
  }
  const int64_t refBytes = sizeof(const float*);  // Each entry of a vertex list.
  const int64_t nonagons = (kBlockBytes - (kIs32Bit ? 7 : 8) * refBytes) / (9 * refBytes);
  ASSERT_EQ(9 * nonagons + (kIs32Bit ? 7 : 8), kBlockBytes / refBytes);
  const std::vector<int32_t> nonagon(mesh.triangles.begin(), mesh.triangles.begin() + 4);
  std::vector<int32_t> triangles;
  for (int64_t i = 0; i < nonagons; ++i) triangles.insert(triangles.end(), nonagon.begin(), nonagon.end());
  // x86-64 closes the block with two quadrangles, 32-bit x86 with one and a triangle.
  triangles.insert(triangles.end(), mesh.triangles.begin() + 4, mesh.triangles.begin() + (kIs32Bit ? 12 : 8));
  if (!kIs32Bit) triangles.insert(triangles.end(), mesh.triangles.begin() + 4, mesh.triangles.begin() + 8);
  mesh.triangles = triangles;

  // 12 bytes a new vertex: 1,398,101 of them fit a block.
  const int64_t newVertices = 9 * nonagons + (kIs32Bit ? 2 : 4);
  const int64_t vertexBlocks = (newVertices + 1398100) / 1398101;
  const BoundBox box = {0, 0, 0, 1, 1, 1};
  const int64_t enough =
      fixedCharges(mesh.vertCount(), mesh.triCount()) + (vertexBlocks - 1 + 4) * kPoolBlockCharge;
  EXPECT_EQ(buildWithin(mesh, enough, 0, &box), StatusOk);
  EXPECT_EQ(buildWithin(mesh, enough - 1, 0, &box), StatusBudgetExhausted);
}

TEST(TreeBuild, GrowsItsArenasWhileTheBudgetLasts) {
  // Three vertices earn the smallest arena for new ones, and clipping to this box makes six per triangle.
  Mesh mesh;
  mesh.addTriangle({1.5f, 0, 0}, {0, 1.5f, 0}, {0, 0, 1.5f});
  while (mesh.triCount() < 240'000) mesh.triangles.insert(mesh.triangles.end(), {0, 1, 2, 0});
  const BoundBox cube = {0, 0, 0, 1, 1, 1};
  EXPECT_EQ(build(mesh, psah(0, 1, 128, &cube)).words, build(mesh, kOneLeaf).words);
  EXPECT_EQ(build(mesh, psah(0, 1, 100, &cube)).status, StatusBudgetExhausted);
}

TEST(TreeBuild, SurvivesTheRefusalOfAnyAllocation) {
  const Mesh mesh = soupInRoom(20);
  const auto refuseEachInTurn = [&](const auto& params) {
    for (int64_t request = 0;; ++request) {
      const AllocationWatch watch(request);
      const StatusCode status = build(mesh, params).status;
      EXPECT_EQ(status, watch.refused() ? StatusMemoryShort : StatusOk) << request;
      EXPECT_EQ(watch.liveBlocks(), 0) << request;
      if (!watch.refused()) return;
    }
  };
  refuseEachInTurn(kOneLeaf);
  refuseEachInTurn(kBestTree);
  refuseEachInTurn(psah(50, 1, 512, &kRoom));
}

}  // namespace
}  // namespace zel::test
