#include "raytrace/build/clipping.h"

#include <gmock/gmock.h>

#include "support/meshes.h"
#include "support/test_core.h"

namespace zel::test {
namespace {

using testing::ElementsAre;

std::vector<Vertex> cornersOf(const Patch& patch) {
  std::vector<Vertex> corners;
  for (const VertexRef vertex : std::span(patch.vertexRefs, patch.vertexCount())) {
    corners.push_back({vertex[0], vertex[1], vertex[2]});
  }
  return corners;
}

class Pieces : public testing::Test {
 protected:
  std::span<Patch> clipTo(const Box& box) {
    std::span<Patch> patches;
    EXPECT_EQ(m6_localInitPatchesFromTrianglesBB(patches, {mesh.vertices.data(), mesh.triangles.data()},
                                                 mesh.triCount(), box, workspace),
              StatusOk);
    return patches;
  }

  Mesh mesh;
  BuildWorkspace workspace{4 * kBlockBytes};
};

TEST_F(Pieces, AreClippedToTheSceneBox) {
  mesh.addTriangle({1, 0, 0}, {1, 1, 0}, {2, 0, 0});  // Touches the box along an edge.
  mesh.addTriangle({0.5f, 0, 0}, {2, 1, 0}, {-1, 1, 0});
  mesh.addTriangle({1, 0, 0}, {1, 1, 0}, {1, 0, 1});  // Lies in a face.
  const auto patches = clipTo({{0, -9, -9}, {1, 9, 9}});
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0].triangle(), 1);
  EXPECT_THAT(cornersOf(patches[0]), ElementsAre(Vertex{0.5f, 0, 0}, Vertex{1, 1 / 3.0f, 0}, Vertex{1, 1, 0},
                                                 Vertex{0, 1, 0}, Vertex{0, 1 / 3.0f, 0}));
  EXPECT_EQ(patches[0].extremeSlots, 1 | 2 << 5 | 3 << 15);
  EXPECT_EQ(patches[1].header, 2 << 5 | 3);
}

TEST_F(Pieces, ShareTheVerticesOnACut) {
  mesh.addTriangle({4, 0, 0}, {2, 2, 4}, {0, 0, 0});
  Patch left, right;
  ASSERT_EQ(m6_localPatchCut(clipTo({{-9, -9, -9}, {9, 9, 9}})[0], left, right, 2, 0, workspace), StatusOk);
  EXPECT_THAT(cornersOf(left), ElementsAre(Vertex{0, 0, 0}, Vertex{2, 0, 0}, Vertex{2, 2, 4}));
  EXPECT_THAT(cornersOf(right), ElementsAre(Vertex{2, 0, 0}, Vertex{4, 0, 0}, Vertex{2, 2, 4}));

  ASSERT_EQ(m6_localPatchCut(right, left, right, 1, 1, workspace), StatusOk);
  EXPECT_THAT(cornersOf(left),
              ElementsAre(Vertex{2, 0, 0}, Vertex{4, 0, 0}, Vertex{3, 1, 2}, Vertex{2, 1, 2}));
  EXPECT_THAT(cornersOf(right), ElementsAre(Vertex{3, 1, 2}, Vertex{2, 2, 4}, Vertex{2, 1, 2}));
}

TEST_F(Pieces, MayHaveFarMoreThanNineVertices) {
  // A parabola, closed by its chord. Cutting off the lowest vertex adds one.
  std::vector<Vertex> corners;
  for (float y = -15; y <= 14; ++y) corners.push_back({y * y, y, 0});
  std::vector<VertexRef> refs;
  for (const Vertex& corner : corners) refs.push_back(corner.data());
  Patch left, right;
  ASSERT_EQ(m6_localPatchCut({30, 15 << 15, refs.data()}, left, right, 0.5f, 0, workspace), StatusOk);
  EXPECT_EQ(left.vertexCount(), 3);
  EXPECT_EQ(right.vertexCount(), 31);
  EXPECT_EQ(right.highest(0), 225);
  EXPECT_EQ(m6_localPatchCut(right, left, right, 0.75f, 0, workspace), StatusInternalMismatch);
}

TEST(Pools, GrowForAnyRequestAndUseBlocksAgainAfterARollBack) {
  const AllocationWatch watch;
  Budget budget(4 * kBlockBytes);
  Arena arena(budget);
  ASSERT_NE(arena.take<char>(1), nullptr);
  const Arena::Position early = arena.position();
  char* const large = arena.take<char>(kBlockBytes + 1);
  ASSERT_NE(large, nullptr);
  large[kBlockBytes] = 0;
  EXPECT_EQ(arena.take<char>(kBlockBytes), nullptr);
  EXPECT_EQ(budget.failure(), StatusBudgetExhausted);

  arena.rollBack(early);
  EXPECT_TRUE(arena.take<char>(kBlockBytes) == large);
  EXPECT_EQ(watch.requests(), 2);
}

}  // namespace
}  // namespace zel::test
