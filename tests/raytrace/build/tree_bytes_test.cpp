#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "raytrace/build/split_search.h"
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

/// Triangles anywhere, or on a grid of 1/64, of any size up to `size`; a fifth of them lie in a plane of an
/// axis.
Mesh looseSoup(uint32_t seed, bool onGrid) {
  Random random(seed);
  Mesh mesh;
  const int count = random.between(17, 120);
  const float size = random.between(0.01f, 2.0f);
  for (int i = 0; i < count; ++i) {
    Vertex corners[3];
    const Vertex base = {random.between(-1.0f, 1.0f), random.between(-1.0f, 1.0f),
                         random.between(-1.0f, 1.0f)};
    for (Vertex& corner : corners) {
      for (int a = 0; a < 3; ++a) {
        corner[a] = base[a] + random.between(0.0f, size);
        if (onGrid) corner[a] = std::round(corner[a] * 64) / 64;
      }
    }
    if (random.between(0, 4) == 0) {
      const int a = random.between(0, 2);
      corners[1][a] = corners[2][a] = corners[0][a];
    }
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
  // Off the grid; in one of these the margin by which the narrowing widens its bins decides the tree.
  for (const auto& [seed, onGrid] : {std::pair{101u, false}, {102u, false}, {103u, true}})
    scenes.push_back({"loose soup", looseSoup(seed, onGrid), std::nullopt});
  scenes.push_back({"clipped", gridSoup(90, 3), model::Box{{0.3f, 0.6f, -1}, {2.2f, 2.9f, 2.5f}}});
  scenes.push_back({"clipped wide", gridSoup(30, 4), model::Box{{-1, 0.5f, 0.5f}, {1.1f, 9, 9}}});
  Mesh room;
  room.addWalls({0, 0, 0, 4, 2, 2});
  room.append(gridSoup(20, 5));
  scenes.push_back({"room", room, std::nullopt});
  // Wholly below zero on every axis, so that the box of the mesh owes nothing to the origin.
  Mesh belowZero = gridSoup(40, 9);
  for (float& coordinate : belowZero.vertices) coordinate -= 5;
  scenes.push_back({"soup below zero", belowZero, std::nullopt});
  // The best plane is the last end of all, just short of the box's face.
  Mesh bars;
  for (int i = 0; i < 20; ++i) bars.addTriangle({0, 0, 0}, {9.5f, 2, 0}, {9.5f, 0, 2});
  bars.vertices.insert(bars.vertices.end(), {10, 0, 0});
  scenes.push_back({"bars", bars, std::nullopt});
  // Stretched along x until its weights pass the range of floats.
  Mesh stretched = looseSoup(104, false);
  for (size_t i = 0; i < stretched.vertices.size(); i += 3) stretched.vertices[i] *= 1e36f;
  scenes.push_back({"stretched loose soup", stretched, std::nullopt});
  // Bars along x that start and end a few floats apart near 1000, where the planes that bound the bins
  // round to one another. Thin ones, whose ends weigh little, leave few bins in the running.
  for (const float thickness : {2.0f, 0x1p-13f}) {
    for (const int count : {20, 40, 90, 200}) {
      for (const int floats : {5, 9, 24}) {
        Mesh nearThousand;
        Random random(count + floats);
        for (int i = 0; i < count; ++i) {
          const int start = random.between(0, floats - 2), end = random.between(start + 1, floats);
          const auto at = [](int steps) { return 1000 + 0x1p-14f * static_cast<float>(steps); };
          nearThousand.addTriangle({at(start), 0, 0}, {at(end), thickness, 0}, {at(end), 0, thickness});
        }
        scenes.push_back({"bars a few floats apart", nearThousand, std::nullopt});
      }
    }
  }
  // Empty space on every side, and a box whose extents add up to no power of two.
  scenes.push_back(
      {"loose soup in a box", looseSoup(105, false), model::Box{{-1.7f, -1.3f, -1.9f}, {2.3f, 3.1f, 2.9f}}});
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

TEST(TreeBytes, ScaleTheLeafCostByTheQuality) {
  EXPECT_EQ(std::bit_cast<uint32_t>(qualityFactorOf(0)), std::bit_cast<uint32_t>(5.0575695f));
  EXPECT_EQ(std::bit_cast<uint32_t>(qualityFactorOf(1)), std::bit_cast<uint32_t>(0.50575697f));
  Random random;
  for (int i = 0; i < 2000; ++i) {
    const float quality = random.between(0.0f, 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(qualityFactorOf(quality)),
              std::bit_cast<uint32_t>(model::qualityFactor(quality)))
        << quality;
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

/// `mesh` with each triangle repeated with two axes swapped, or with its axes turned once and twice.
Mesh symmetric(const Mesh& mesh, int first, int second, bool cyclic) {
  Mesh result = mesh;
  for (int32_t t = 0; t < mesh.triCount(); ++t) {
    Vertex corners[3];
    for (int corner = 0; corner < 3; ++corner) corners[corner] = mesh.corner(t, corner);
    const auto permuted = [&](int shift) {
      Vertex moved[3];
      for (int corner = 0; corner < 3; ++corner) {
        moved[corner] = corners[corner];
        if (cyclic) {
          for (int a = 0; a < 3; ++a) moved[corner][(a + shift) % 3] = corners[corner][a];
        } else {
          std::swap(moved[corner][first], moved[corner][second]);
        }
      }
      result.addTriangle(moved[0], moved[1], moved[2]);
    };
    permuted(1);
    if (cyclic) permuted(2);
  }
  return result;
}

TEST(TreeBytes, GiveATieBetweenAxesToTheLaterAxis) {
  // Pieces that look alike along two or three axes price those alike, bit for bit.
  const struct {
    int first, second;
    bool cyclic;
    int axis;
  } kCases[] = {{0, 1, false, 1}, {1, 2, false, 2}, {0, 2, false, 2}, {0, 0, true, 2}};
  int tiesWon[std::size(kCases)] = {};
  for (const int count : {6, 9, 30}) {
    const Mesh mesh = gridSoup(count, 20 + count, 0.5f, 6);
    for (size_t i = 0; i < std::size(kCases); ++i) {
      const auto& c = kCases[i];
      const Mesh scene = symmetric(mesh, c.first, c.second, c.cyclic);
      const Words expected = model::buildTree(scene, 1, 50);
      ASSERT_GE(expected[0], 0) << count;
      // Either the tied axes win, and then the later one, or the third axis is cheaper still.
      EXPECT_NE(expected[0] & 3, c.first) << count << ' ' << i;
      tiesWon[i] += (expected[0] & 3) == c.axis;
      for (const int threads : {1, 3}) {
        const ScopedThreadCount team(threads);
        EXPECT_EQ(libraryTree(scene, 1, 50).words, expected) << count << ' ' << i;
      }
    }
  }
  EXPECT_THAT(tiesWon, testing::Each(testing::Gt(0)));
}

/// Two scenes on either side of one of the build's thresholds, which the model must tell apart.
struct Edge {
  const char* name;
  Mesh at, across;
  std::optional<model::Box> box;
  float qualityAt = 1, qualityAcross = 1;
};

Mesh twoBars(float ey, float ez, float x0 = 0, float x1 = 1, float x2 = 9, float x3 = 10) {
  Mesh mesh;
  mesh.addTriangle({x0, 0, 0}, {x1, ey, 0}, {x1, 0, ez});
  mesh.addTriangle({x2, 0, ez}, {x3, ey, 0}, {x3, 0, 0});
  return mesh;
}

std::vector<Edge> thresholdEdges() {
  const auto up = [](float x) { return std::nextafter(x, HUGE_VALF); };
  const auto down = [](float x) { return std::nextafter(x, -HUGE_VALF); };
  const model::Box tenByTwo{{0, 0, 0}, {10, 2, 2}};
  std::vector<Edge> edges;
  // Axes of 1e-5 or less are not searched, and a node with one other axis is a leaf.
  edges.push_back({"extent", twoBars(1e-5f, 0), twoBars(up(1e-5f), 0), std::nullopt});
  // A gap of exactly a tenth of the box is not cut off, at either end.
  edges.push_back({"gap below", twoBars(2, 2, 1, 2, 5, 10), twoBars(2, 2, up(1), 2, 5, 10), tenByTwo});
  edges.push_back({"gap above", twoBars(2, 2, 0, 5, 8, 9), twoBars(2, 2, 0, 5, 8, down(9)), tenByTwo});
  // A tenth of 9 is 9 times 0.1f, rounded: 0.900000036, where 9 / 10 gives 0.899999976.
  constexpr float kTenthOfNine = 0x1.cccccep-1f;
  edges.push_back({"gap of 9 times 0.1f", twoBars(2, 2, kTenthOfNine, 2, 5, 9),
                   twoBars(2, 2, up(kTenthOfNine), 2, 5, 9), model::Box{{0, 0, 0}, {9, 2, 2}}});
  // Only the gap above is wide (1 + 2^-23), yet the cut below costs as much: rounded, both leave 9.
  edges.push_back({"gap above, cut below as cheap", twoBars(2, 2, -7, -6, 0, 0x1.fffffcp-1f),
                   twoBars(2, 2, -7, -6, 0, 1), model::Box{{-8, 0, 0}, {2, 2, 2}}});

  // With a cross-section of 1e-9 or less the ends of the children weigh nothing, and two planes tie.
  const auto slab = [](float thickness) {
    Mesh mesh;
    mesh.addTriangle({7, 1, 0}, {3, 0, thickness}, {3, 0, thickness});
    mesh.addTriangle({9, 1, 0}, {2, 0, 0}, {2, 0, thickness});
    mesh.addTriangle({3, 0, 0}, {8, 1, 0}, {8, 0, thickness});
    mesh.addTriangle({7, 0, 0}, {6, 1, thickness}, {6, 0, thickness});
    mesh.addTriangle({0, 0, 0}, {10, 1, 0}, {10, 0, 0});
    return mesh;
  };
  edges.push_back({"cross-section", slab(1e-9f), slab(up(1e-9f)), std::nullopt});
  // Four of each weigh four times as much, and too many for the search of small nodes.
  Mesh slabs, thickerSlabs;
  for (int i = 0; i < 4; ++i) {
    slabs.append(slab(1e-9f));
    thickerSlabs.append(slab(up(1e-9f)));
  }
  edges.push_back({"cross-section, large node", slabs, thickerSlabs, std::nullopt});

  // A split must save more than the quality's share of the leaf cost: here it saves exactly that.
  Mesh saving;
  saving.addTriangle({3, 1, 2}, {0, 3, 0}, {1, 1, 3});
  saving.addTriangle({0, 0, 3}, {2, 2, 4}, {0, 1, 2});
  saving.addTriangle({3, 1, 4}, {3, 2, 0}, {3, 1, 0});
  constexpr float kSavesItsShare = 0.815524578f;
  float cheaper = kSavesItsShare;
  while (model::qualityFactor(cheaper) == model::qualityFactor(kSavesItsShare)) cheaper = up(cheaper);
  edges.push_back({"saving", saving, saving, std::nullopt, kSavesItsShare, cheaper});

  // Below the quality's share, a split must save more than the float 1e-5. Two bars in the plane z = 0,
  // the box L by e long: the plane between them saves 2 L e, exactly 1e-5f here, and just over it (still
  // short of the double 1e-5) there.
  const float floorL = 1e-5f * 512, floorE = 0x1p-10f, overL = 0x1.4f8b4ep-8f, overE = 0x1.000008p-10f;
  EXPECT_EQ(2 * (double{floorL} * floorE), double{1e-5f});
  EXPECT_GT(2 * (double{overL} * overE), double{1e-5f});
  EXPECT_LE(2 * (double{overL} * overE), 1e-5);
  edges.push_back({"threshold floor", twoBars(floorE, 0, 0, floorL / 2, floorL / 2, floorL),
                   twoBars(overE, 0, 0, overL / 2, overL / 2, overL), std::nullopt});

  // Five bars below the plane and three above, in a box one float longer than 1e-5f, 2^-5 wide and just under
  // 2^-42 thick. Summed as dx (dy + dz) + dy dz, the leaf cost comes out one unit in the last place above
  // dx dy + dx dz + dy dz: the split saves 1e-5f + 2^-68 and is made, where the other sum saves just 1e-5f.
  const float barsX = 0x1.4f8b5ap-17f, barsPlane = 0x1.4f8b66p-18f, barsY = 0x1p-5f, barsZ = 0x1.ffd612p-43f;
  Mesh unevenBars = twoBars(barsY, barsZ, 0, barsPlane, barsPlane, barsX);
  for (int i = 0; i < 2; ++i) unevenBars.append(twoBars(barsY, barsZ, 0, barsPlane, barsPlane, barsX));
  for (int i = 0; i < 2; ++i) unevenBars.addTriangle({0, 0, 0}, {barsPlane, barsY, 0}, {barsPlane, 0, barsZ});
  const double barsCost = barsY * (5.0 * barsPlane + 3.0 * (barsX - barsPlane));
  const double x = barsX, y = barsY, z = barsZ;
  EXPECT_GT(8 * (8 * (x * (y + z) + y * z) - barsCost), double{1e-5f});
  EXPECT_EQ(8 * (8 * (x * y + x * z + y * z) - barsCost), double{1e-5f});
  edges.push_back({"threshold floor, uneven bars", unevenBars, unevenBars, std::nullopt, 1, 0});
  return edges;
}

TEST(TreeBytes, MeetTheModelOnEachSideOfEveryThreshold) {
  for (const Edge& edge : thresholdEdges()) {
    const Words at = model::buildTree(edge.at, edge.qualityAt, 50, edge.box),
                across = model::buildTree(edge.across, edge.qualityAcross, 50, edge.box);
    EXPECT_NE(at, across) << edge.name;
    EXPECT_EQ(libraryTree(edge.at, edge.qualityAt, 50, edge.box).words, at) << edge.name;
    EXPECT_EQ(libraryTree(edge.across, edge.qualityAcross, 50, edge.box).words, across) << edge.name;
  }
}

}  // namespace
}  // namespace zel::test
