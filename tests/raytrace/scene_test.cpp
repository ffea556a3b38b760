#include "raytrace/scene.h"

#include <gmock/gmock.h>

#include <bit>
#include <cfloat>
#include <cmath>

#include "support/guarded.h"
#include "support/meshes.h"
#include "support/random.h"
#include "support/test_core.h"

namespace zel::test {
namespace {

using testing::Each;
using testing::ElementsAre;

std::array<float, 6> boxOf(const std::vector<float>& coordinates) {
  const GuardedArray<float> vertices(coordinates);
  BoundBox box{};
  EXPECT_EQ(zelrSetBoundBox_32f(vertices.data(), static_cast<int32_t>(coordinates.size() / 3), &box),
            StatusOk);
  return std::bit_cast<std::array<float, 6>>(box);
}

TriangleAccel accelOf(Vertex a, Vertex b, Vertex c) {
  Mesh mesh;
  mesh.addTriangle(a, b, c);
  TriangleAccel accel{};
  EXPECT_EQ(zelrTriangleAccelInit(&accel, mesh.vertices.data(), mesh.triangles.data(), 1), StatusOk);
  return accel;
}

TEST(SceneRecords, RefuseNullPointers) {
  float floats[3] = {};
  int32_t words[4] = {};
  BoundBox box;
  EXPECT_THAT(
      (std::array{zelrSetBoundBox_32f(nullptr, 1, &box), zelrSetBoundBox_32f(floats, 1, nullptr),
                  zelrTriangleAccelGetSize(nullptr), zelrTriangleNormal_32f(nullptr, words, floats, 1),
                  zelrTriangleNormal_32f(floats, nullptr, floats, 1),
                  zelrTriangleNormal_32f(floats, words, nullptr, 1)}),
      Each(StatusNullPointer));
  EXPECT_EQ(zelrTriangleAccelGetSize(words), StatusOk);
  EXPECT_EQ(words[0], 40);
}

TEST(SceneRecords, BoxHoldsTheExtremesWhereverTheyAreAndPassesOverNaN) {
  constexpr float kMargin = 3 * 1e-4f;
  for (int low = 0; low < 11; ++low) {
    std::vector<float> coordinates(33, kNaN);
    std::ranges::copy(Vertex{-1, -2, -3}, &coordinates[3 * low]);
    std::ranges::copy(Vertex{0.5f, 1, 2}, &coordinates[3 * ((low + 4) % 11)]);
    EXPECT_THAT(boxOf(coordinates), ElementsAre(-1 - kMargin, -2 - kMargin, -3 - kMargin, 0.5f + kMargin,
                                                1 + kMargin, 2 + kMargin));
  }
  EXPECT_EQ(boxOf({})[0], FLT_MAX - FLT_MAX * 1e-4f);
  EXPECT_EQ(boxOf({0, 0, 0})[3], FLT_MIN * 1e-4f);
}

TEST(SceneRecords, AccelGivesThePlaneAndTheBarycentricsOfEachCorner) {
  const Mesh mesh = randomTriangles(60, 1);
  const GuardedArray<TriangleAccel> accels(mesh.triCount());
  zelrTriangleAccelInit(accels.data(), mesh.vertices.data(), mesh.triangles.data(), mesh.triCount());
  for (int32_t triangle = 0; triangle < mesh.triCount(); ++triangle) {
    const TriangleAccel& accel = accels[triangle];
    const TriangleAxes axes{accel.axes};
    EXPECT_LE(std::max(std::abs(accel.normalU), std::abs(accel.normalV)), 1);
    for (int corner = 0; corner < 3; ++corner) {
      const Vertex p = mesh.corner(triangle, corner);
      const float u = p[axes.u()] - accel.vertexU, v = p[axes.v()] - accel.vertexV;
      EXPECT_NEAR(p[axes.k()] - accel.vertexK + u * accel.normalU + v * accel.normalV, 0, 1e-5);
      EXPECT_NEAR(u * accel.edgeBV - v * accel.edgeBU, corner == 0, 1e-4);
      EXPECT_NEAR(v * accel.edgeAU - u * accel.edgeAV, corner == 1, 1e-4);
    }
  }
}

TEST(SceneRecords, AccelMarksTiesAlignedTrianglesAndThoseWithoutArea) {
  EXPECT_EQ(accelOf({1, 0, 0}, {0, 1, 0}, {0, 0, 1}).axes, 6);
  EXPECT_EQ(accelOf({1, 0, 1}, {0, 1, 0}, {0, 0, 1}).axes, 18);
  EXPECT_EQ(accelOf({1, 0, 5}, {0, 1, 5}, {0, 0, 5}).axes, INT32_MIN | 33);
  using Words = std::array<int32_t, 10>;
  EXPECT_THAT(std::bit_cast<Words>(accelOf({1, 2, 3}, {1, 2, 3}, {4, 5, 6})), Each(0));
}

TEST(SceneRecords, NormalsAreUnitOrZeroOnAnyNumberOfThreads) {
  Mesh mesh;
  mesh.addTriangle({2, 0, 0}, {0, 2, 0}, {0, 0, 0});
  mesh.addTriangle({1e-4f, 0, 0}, {0, 1e-4f, 0}, {0, 0, 0});
  mesh.addTriangle({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  mesh.addTriangle({0, 4, -3}, {1, 0, 0}, {0, 0, 0});
  mesh.addTriangle({0, 1, 0}, {0, 0, 1}, {0, 0, 0});
  const GuardedArray<int32_t> triangles(mesh.triangles);
  for (const int32_t count : {1, 4}) {
    const ScopedThreadCount threads(count);
    const GuardedArray<float> normals(std::vector<float>(15, kNaN));
    EXPECT_EQ(zelrTriangleNormal_32f(mesh.vertices.data(), triangles.data(), normals.end(), -1), StatusOk);
    EXPECT_EQ(zelrTriangleNormal_32f(mesh.vertices.data(), triangles.data(), normals.data(), 5), StatusOk);
    EXPECT_THAT(normals.values(), ElementsAre(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -0.6f, -0.8f, 1, 0, 0));
  }
}

}  // namespace
}  // namespace zel::test
