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

/// A float of random sign and mantissa, scaled by 2^low to 2^high.
float wideFloat(Random& random, int low, int high) {
  const float mantissa = random.between(1.0f, 2.0f) * (random.between(0, 1) != 0 ? -1.0f : 1.0f);
  return std::ldexp(mantissa, random.between(low, high));
}

/// The box by its definition: extremes that skip NaN, then a margin of 1e-4 of the largest magnitude.
std::array<float, 6> modelBox(const std::vector<float>& coordinates) {
  std::array<float, 6> box{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (size_t i = 0; i < coordinates.size(); ++i) {
    if (coordinates[i] < box[i % 3]) box[i % 3] = coordinates[i];
    if (coordinates[i] > box[3 + i % 3]) box[3 + i % 3] = coordinates[i];
  }
  float magnitude = FLT_MIN;
  for (const float extreme : box) magnitude = std::max(magnitude, std::abs(extreme));
  const float margin = magnitude * 1e-4f;
  for (int axis = 0; axis < 3; ++axis) box[axis] -= margin, box[3 + axis] += margin;
  return box;
}

using AccelWords = std::array<uint32_t, 10>;
using BoxWords = std::array<uint32_t, 6>;
using NormalWords = std::array<uint32_t, 3>;

/// The record by its definition, in double precision from the widened corners.
AccelWords modelAccel(Vertex v0, Vertex v1, Vertex v2) {
  constexpr double kTiny = 2.220446049250313e-16;
  double a[3], b[3];
  for (int c = 0; c < 3; ++c) a[c] = double{v0[c]} - v2[c], b[c] = double{v1[c]} - v2[c];
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  int k = 0;
  if (std::abs(n[1]) > std::abs(n[0])) k = 1;
  if (std::abs(n[2]) > std::abs(n[k])) k = 2;
  if (n[k] == 0) return {};
  const int u = k == 0 ? 1 : 0, v = k == 2 ? 1 : 2;
  const double r = 1 / n[k], rs = r * (k == 1 ? -1 : 1);
  const bool aligned = std::abs(n[u]) < kTiny && std::abs(n[v]) < kTiny;
  const auto word = [](double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); };
  return {(aligned ? 0x80000000u : 0) | (k * 16 + u * 4 + v),
          aligned ? 0 : word(n[u] * r),
          word(v2[k]),
          aligned ? 0 : word(n[v] * r),
          word(v2[u]),
          word(v2[v]),
          word(b[u] * rs),
          word(b[v] * rs),
          word(a[u] * rs),
          word(a[v] * rs)};
}

/// The unit normal by its definition, in double precision.
Vertex modelNormal(Vertex v0, Vertex v1, Vertex v2) {
  double a[3], b[3];
  for (int c = 0; c < 3; ++c) a[c] = double{v0[c]} - v2[c], b[c] = double{v1[c]} - v2[c];
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double squared = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
  if (squared < 2.220446049250313e-16) return {0, 0, 0};
  const double length = std::sqrt(squared);
  return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
          static_cast<float>(n[2] / length)};
}

/// Triangles whose corners span many magnitudes and often share a coordinate, so that the
/// cross product cancels, ties and comes out axis-aligned.
Mesh wideTriangles(int count, uint32_t seed) {
  Random random(seed);
  Mesh mesh;
  for (int t = 0; t < count; ++t) {
    const int scale = random.between(-40, 40);
    std::array<Vertex, 3> corners;
    for (Vertex& corner : corners) {
      for (float& c : corner) c = wideFloat(random, scale - 12, scale);
    }
    if (t % 5 == 1) corners[1][t % 3] = corners[0][t % 3] = corners[2][t % 3];
    mesh.addTriangle(corners[0], corners[1], corners[2]);
    mesh.triangles.back() = random.value<int32_t>();  // A word that nothing reads.
  }
  return mesh;
}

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
  // The records' fill tests nothing; no count of 0 or less writes a record, even past a faulting page.
  const GuardedArray<TriangleAccel> none(0);
  for (const int32_t count : {0, -1, INT32_MIN}) {
    EXPECT_EQ(zelrTriangleAccelInit(none.data(), floats, words, count), StatusOk);
    EXPECT_EQ(zelrTriangleAccelInit(nullptr, nullptr, nullptr, count), StatusOk);
  }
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

  // A negative count reads no vertex and leaves the box inverted.
  const GuardedArray<float> vertex(std::vector<float>{1, 2, 3});
  BoundBox box{};
  EXPECT_EQ(zelrSetBoundBox_32f(vertex.data(), -1, &box), StatusOk);
  EXPECT_EQ(std::bit_cast<BoxWords>(box), std::bit_cast<BoxWords>(modelBox({})));
}

TEST(SceneRecords, BoxMatchesItsDefinitionOverAnyMagnitudeAndNaN) {
  Random random(7);
  for (int count = 0; count < 40; ++count) {
    std::vector<float> coordinates(3 * (count < 20 ? count : random.between(20, 200)));
    for (float& c : coordinates) {
      const int kind = random.between(0, 9);
      c = kind == 0   ? kNaN
          : kind == 1 ? (random.between(0, 1) != 0 ? -0.0f : 0.0f)
                      : wideFloat(random, count % 4 == 0 ? -149 : -20, count % 4 == 1 ? 127 : 20);
    }
    const auto box = boxOf(coordinates), expected = modelBox(coordinates);
    EXPECT_EQ(std::bit_cast<BoxWords>(box), std::bit_cast<BoxWords>(expected))
        << coordinates.size() / 3 << " vertices";
  }
}

TEST(SceneRecords, AccelMatchesItsDefinitionBitForBit) {
  const Mesh mesh = wideTriangles(400, 3);
  const GuardedArray<TriangleAccel> accels(mesh.triCount());
  EXPECT_EQ(
      zelrTriangleAccelInit(accels.data(), mesh.vertices.data(), mesh.triangles.data(), mesh.triCount()),
      StatusOk);
  for (int32_t t = 0; t < mesh.triCount(); ++t) {
    ASSERT_EQ(std::bit_cast<AccelWords>(accels[t]),
              modelAccel(mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2)))
        << "triangle " << t;
  }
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
  EXPECT_THAT(std::bit_cast<AccelWords>(accelOf({1, 2, 3}, {1, 2, 3}, {4, 5, 6})), Each(0));

  // A normal component of 2^-52 still counts; one float step less counts as none.
  const float edge = 0x1p-52f, below = std::nextafter(edge, 0.0f);
  const struct {
    Vertex v0, v1, v2;
    uint32_t axes;
  } cases[] = {
      {{1, 0, edge}, {0, 1, 0}, {0, 0, 0}, 33},                 // n = (-edge, 0, 1)
      {{1, 0, below}, {0, 1, 0}, {0, 0, 0}, 0x80000000u | 33},  // n = (-below, 0, 1)
      {{1, 0, 0}, {0, 1, edge}, {0, 0, 0}, 33},                 // n = (0, -edge, 1)
      {{1, 0, 0}, {0, 1, below}, {0, 0, 0}, 0x80000000u | 33},  // n = (0, -below, 1)
      {{edge, 1, 0}, {0, 0, 1}, {0, 0, 0}, 6},                  // n = (1, -edge, 0)
      {{0, 1, 0}, {-below, 0, 1}, {0, 0, 0}, 0x80000000u | 6},  // n = (1, 0, below)
      {{0, 5, 1}, {1, 5, 0}, {0, 5, 0}, 0x80000000u | 18},      // the plane y = 5
      {{1, 1, 0}, {0, 1, 1}, {0, 0, 0}, 6},                     // |n_x| = |n_y| = |n_z|
      {{1, 0, 0}, {0, 1, 0}, {kNaN, kNaN, 1}, 6},               // NaN is not 0 and goes on
      {{1, 0, 0}, {0, 1, 0}, {0, 0, kInfinity}, 6},             // so does NaN from 0 x infinity
      {{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0},                  // n = (0, NaN, NaN): n_x is the largest, 0
      // n = (1 - 2^-53, 0, 2^-52 - 2^-105) and (1 - 2^-53, 2^-52 - 2^-105, 0), negated: the largest
      // double below 2^-52 still counts as none.
      {{0x1p-26f, 0x1p-53f, -0x1p26f}, {0x1p-52f, 0x1p-26f, -1}, {0, 0, 0}, 0x80000000u | 6},
      {{0x1p-26f, -0x1p26f, 0x1p-53f}, {0x1p-52f, -1, 0x1p-26f}, {0, 0, 0}, 0x80000000u | 6},
      // Edges of 49 m over n_k = 49, where m lies halfway between two floats: m times the reciprocal
      // of 49 rounds to the other float, in each of the four edge fields and with k = y.
      {{0x1.570002p+6f, 0x1.800006p+23f, 0}, {0x1.ep-20f, 1, 0}, {-0x1.3p-20f, 0, 0}, 0x80000000u | 33},
      {{0x1.ep-20f, 1, 0}, {0x1.570002p+6f, 0x1.800006p+23f, 0}, {-0x1.3p-20f, 0, 0}, 0x80000000u | 33},
      {{0x1.800006p+23f, 0x1.570002p+6f, 0}, {1, 0x1.ep-20f, 0}, {0, -0x1.3p-20f, 0}, 0x80000000u | 33},
      {{1, 0x1.ep-20f, 0}, {0x1.800006p+23f, 0x1.570002p+6f, 0}, {0, -0x1.3p-20f, 0}, 0x80000000u | 33},
      {{0x1.570002p+6f, 0, 0x1.800006p+23f}, {0x1.ep-20f, 0, 1}, {-0x1.3p-20f, 0, 0}, 0x80000000u | 18},
      // So does n_v = 49 m over n_k = 49.
      {{1, 0, 0x1.3p-21f}, {0, 49, -0x1.260002p+5f}, {0, 0, 0x1.3p-21f}, 33},
      // n_x times the reciprocal of n_z rounds to another float than n_x / n_z would.
      {{0x1.61969ap+0f, 0x1.f5e644p+0f, -0x1.6dacc0p-31f},
       {0, 0x1.37730ep+0f, 0x1.94a794p-1f},
       {0, 0, 0},
       33},
  };
  for (const auto& c : cases) {
    const AccelWords words = std::bit_cast<AccelWords>(accelOf(c.v0, c.v1, c.v2));
    EXPECT_EQ(words[0], c.axes) << c.v0[0] << ' ' << c.v0[2] << ' ' << c.v1[2];
    EXPECT_EQ(words, modelAccel(c.v0, c.v1, c.v2));
  }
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

TEST(SceneRecords, NormalsMatchTheirDefinitionForOddAndEvenCounts) {
  Mesh mesh = wideTriangles(60, 5);
  // n = (0, -c, b): b / |n| rounds to another float than b times the reciprocal of |n| would.
  const Vertex quotientTie = {0, 0x1.09769cp+0f, 0x1.5f802p+0f};
  mesh.addTriangle({1, 0, 0}, quotientTie, {0, 0, 0});
  // Legs of 2^-13 give a squared length of exactly 2^-52, the least that keeps a direction.
  const float leg = 0x1p-13f, shorter = std::nextafter(leg, 0.0f);
  mesh.addTriangle({0, leg, 0}, {0, 0, leg}, {0, 0, 0});
  mesh.addTriangle({0, shorter, 0}, {0, 0, leg}, {0, 0, 0});
  // n = (2^-26 - 2^-79, 1.25 x 2^-53, 0): the squared length rounds to the largest double below 2^-52.
  mesh.addTriangle({0, -0x1p-79f, 1}, {0x1.4p-53f, -0x1p-26f, 0}, {0, -0x1p-79f, 0});
  // n_x / |n| rounds to another float when the squares are summed from the other end.
  mesh.addTriangle({0x1.294366p+0f, 0x1.761e2ap+2f, -0x1.c13bbap-23f}, {0, 0x1.a1899ep+0f, 0x1.929e32p+0f},
                   {0, 0, 0});
  for (const int32_t count : {1, 2, 7, 8, mesh.triCount()}) {
    for (const int32_t threads : {1, 3}) {
      const ScopedThreadCount scoped(threads);
      const GuardedArray<float> normals(std::vector<float>(3 * count, kNaN));
      const int32_t first = mesh.triCount() - count;
      ASSERT_EQ(zelrTriangleNormal_32f(mesh.vertices.data(), mesh.triangles.data() + 4 * first,
                                       normals.data(), count),
                StatusOk);
      for (int32_t t = 0; t < count; ++t) {
        const Vertex expected =
            modelNormal(mesh.corner(first + t, 0), mesh.corner(first + t, 1), mesh.corner(first + t, 2));
        ASSERT_EQ(std::bit_cast<NormalWords>(Vertex{normals[3 * t], normals[3 * t + 1], normals[3 * t + 2]}),
                  std::bit_cast<NormalWords>(expected))
            << "triangle " << first + t << " of " << count;
      }
    }
  }
  EXPECT_EQ(modelNormal({0, leg, 0}, {0, 0, leg}, {0, 0, 0}), (Vertex{1, 0, 0}));
  EXPECT_EQ(modelNormal({1, 0, 0}, quotientTie, {0, 0, 0})[2], 0x1.3490cap-1f);
  EXPECT_EQ(modelNormal({0, shorter, 0}, {0, 0, leg}, {0, 0, 0}), (Vertex{0, 0, 0}));
  EXPECT_EQ(modelNormal({0, -0x1p-79f, 1}, {0x1.4p-53f, -0x1p-26f, 0}, {0, -0x1p-79f, 0}), (Vertex{0, 0, 0}));
}

}  // namespace
}  // namespace zel::test
