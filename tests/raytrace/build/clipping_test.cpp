#include "raytrace/build/clipping.h"

#include <gmock/gmock.h>

#include <bit>
#include <functional>

#include "support/meshes.h"
#include "support/random.h"
#include "support/test_core.h"
#include "tree_model.h"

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
  // Clipping copies only the corners that it makes; those within the box stay the caller's.
  std::vector<bool> callers;
  for (const VertexRef vertex : std::span(patches[0].vertexRefs, patches[0].vertexCount())) {
    callers.push_back(!std::less<>()(vertex, mesh.vertices.data()) &&
                      std::less<>()(vertex, mesh.vertices.data() + mesh.vertices.size()));
  }
  EXPECT_THAT(callers, ElementsAre(true, false, false, false, false));

  // An edge from -2^30 to 2^-30 meets x = 0 at its end as doubles round it, where y would come out at
  // 2^-22, beyond the edge's end at 0.75 * 2^-22: the crossing stays on the edge.
  mesh = {};
  mesh.addTriangle({-0x1p30f, -0x1p30f, 0}, {0x1p-30f, 0x1.8p-23f, 0}, {1, 0, 1});
  const auto kept = clipTo({{0, -0x1p31f, -9}, {9, 9, 9}});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(cornersOf(kept[0])[0], (Vertex{0, 0x1.8p-23f, 0}));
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

  // A crossing is measured along the edge in the order of the walk, from the vertex before it: here that
  // leaves y at 2^-50, where the reverse order would give 0.
  mesh.addTriangle({1, 7.5f, 0}, {5.875f, -7.125f, 0}, {6, 8, 0});
  const Patch triangle = clipTo({{-9, -9, -9}, {9, 9, 9}})[1];
  ASSERT_EQ(m6_localPatchCut(triangle, left, right, 3.5f, 0, workspace), StatusOk);
  EXPECT_EQ(cornersOf(left)[1], (Vertex{3.5f, 0x1p-50f, 0}));
  EXPECT_EQ(cornersOf(right)[0], (Vertex{3.5f, 0x1p-50f, 0}));

  // The edge from (2.25, -0.625) to (6.5, 1.5) meets x = 3.5 at y = 0 exactly, and so it comes out, measured
  // from its start; stepped back from its end by the remaining fraction, it would miss by 2^-52.
  mesh.addTriangle({2.25f, -0.625f, 0}, {6.5f, 1.5f, 0}, {4, 6, 0});
  ASSERT_EQ(m6_localPatchCut(clipTo({{-9, -9, -9}, {9, 9, 9}})[2], left, right, 3.5f, 0, workspace),
            StatusOk);
  EXPECT_EQ(cornersOf(left)[1], (Vertex{3.5f, 0, 0}));
  EXPECT_EQ(cornersOf(right)[0], (Vertex{3.5f, 0, 0}));

  // Both crossings lie in the plane itself: measured from -6.625 to 5, x = 0 would come out at 2^-50.
  mesh.addTriangle({-6.625f, 0, 0}, {5, 1, 0}, {0.5f, 3, 0});
  ASSERT_EQ(m6_localPatchCut(clipTo({{-9, -9, -9}, {9, 9, 9}})[3], left, right, 0, 0, workspace), StatusOk);
  ASSERT_EQ(left.vertexCount(), 3);
  EXPECT_EQ(std::bit_cast<uint32_t>(cornersOf(left)[1][0]), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(cornersOf(left)[2][0]), 0u);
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

using CornerBits = std::vector<std::array<uint32_t, 3>>;

CornerBits bitsOf(const std::vector<Vertex>& corners) {
  CornerBits bits;
  for (const Vertex& corner : corners) bits.push_back(std::bit_cast<std::array<uint32_t, 3>>(corner));
  return bits;
}

int32_t extremeSlotsOf(const model::Piece& piece) {
  int32_t slots = 0;
  for (int axis = 0; axis < 3; ++axis)
    slots |= piece.highSlot[axis] << 5 * axis | piece.lowSlot[axis] << 5 * (axis + 3);
  return slots;
}

void expectSamePiece(const Patch& patch, const model::Piece& piece) {
  EXPECT_EQ(patch.triangle(), piece.triangle);
  EXPECT_EQ(bitsOf(cornersOf(patch)), bitsOf(piece.corners));
  EXPECT_EQ(patch.extremeSlots, extremeSlotsOf(piece));
}

TEST_F(Pieces, AreClippedAndCutAsThePlainModelDoes) {
  Random random;
  // Half on a grid, so that corners lie on the box's faces and the cuts' planes; half anywhere.
  bool onGrid = false;
  const auto coordinate = [&] {
    return onGrid ? 0.5f * static_cast<float>(random.between(-8, 8)) : random.between(-4.0f, 4.0f);
  };
  for (int i = 0; i < 200; ++i) {
    onGrid = i % 2 == 0;
    Vertex corners[3];
    for (Vertex& corner : corners) corner = {coordinate(), coordinate(), coordinate()};
    mesh.addTriangle(corners[0], corners[1], corners[2]);
  }
  // Faces on the grid and between its points.
  const model::Box box = {{-2.5f, -1.3f, -3}, {1.7f, 3, 2.2f}};
  const auto patches = clipTo({box.min, box.max});
  std::vector<model::Piece> pieces;
  for (int32_t t = 0; t < mesh.triCount(); ++t) {
    const model::Polygon clipped =
        model::clipToBox({mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2)}, box);
    if (clipped.size() >= 3) pieces.emplace_back(t, clipped);
  }
  ASSERT_EQ(patches.size(), pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    expectSamePiece(patches[i], pieces[i]);
    // Through a corner, or between corners, on every axis that the piece crosses; then the upper part again.
    Patch part = patches[i];
    model::Piece modelPart = pieces[i];
    for (int axis = 0; axis < 3; ++axis) {
      const float low = modelPart.lowest(axis), high = modelPart.highest(axis);
      if (!(low < high)) continue;
      const float onCorner =
          modelPart.corners[random.between(0, static_cast<int>(modelPart.corners.size()) - 1)][axis];
      const float split = low < onCorner && onCorner < high ? onCorner : low + (high - low) * 0.3f;
      Patch left, right;
      ASSERT_EQ(m6_localPatchCut(part, left, right, split, axis, workspace), StatusOk);
      const auto [modelLeft, modelRight] = model::cut(modelPart, split, axis);
      expectSamePiece(left, modelLeft);
      expectSamePiece(right, modelRight);
      part = right;
      modelPart = modelRight;
    }
  }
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

  // A later block serves only what leaves room to spare, as a new block would.
  arena.rollBack(early);
  EXPECT_EQ(arena.take<char>(2 * kBlockBytes), nullptr);
  arena.rollBack(early);
  EXPECT_TRUE(arena.take<char>(kBlockBytes) == large);
  EXPECT_EQ(watch.requests(), 2);
}

}  // namespace
}  // namespace zel::test
