// Hand-made trees and triangles that put a ray exactly on the rules' edges: a split plane one epsilon away,
// a hit at the distance where a walk stops, two hits at one distance, a product of the edge test at zero.
//
// Most rays run down the z axis from z = 0 with direction (0, 0, -1), so that every distance is exact on
// single rays: a plane at z = -s lies at t = s. The trees list any triangle in any leaf, so that a
// triangle is found only if the walk visits its leaf.
#include <gmock/gmock.h>

#include <cmath>

#include "raytrace/intersect/walk_model.h"
#include "raytrace/tree_format.h"
#include "support/random.h"

namespace zel::test {
namespace {

using testing::Each;

constexpr Vertex kDown = {0, 0, -1};

/// One triangle (0, 0), (1, 0), (0, 1) at each height.
Mesh sheets(const std::vector<float>& heights) {
  Mesh mesh;
  for (const float z : heights) mesh.addTriangle({0, 0, z}, {1, 0, z}, {0, 1, z});
  return mesh;
}

KDTreeNode leafOf(const std::vector<int32_t>& triangles) {
  return encodeInlineLeaf(triangles).value_or(encodeListLeaf(0, sizeof(KDTreeNode)));
}

using Leaf = std::vector<int32_t>;

/// A split of z at `split`; a ray down visits `above` first.
std::vector<KDTreeNode> splitAt(float split, const Leaf& below, const Leaf& above) {
  return {encodeInnerNode(2, split, kNodePairBytes), {}, leafOf(below), leafOf(above)};
}

/// Splits of z at `split` and, above it, at `upperSplit`.
std::vector<KDTreeNode> splitAboveSplit(float split, const Leaf& below, float upperSplit, const Leaf& between,
                                        const Leaf& above) {
  return {encodeInnerNode(2, split, kNodePairBytes),
          {},
          leafOf(below),
          encodeInnerNode(2, upperSplit, sizeof(KDTreeNode)),
          leafOf(between),
          leafOf(above)};
}

/// Splits of z at `split` and, below it, at `lowerSplit`.
std::vector<KDTreeNode> splitBelowSplit(float split, float lowerSplit, const Leaf& below, const Leaf& between,
                                        const Leaf& above) {
  return {encodeInnerNode(2, split, kNodePairBytes),
          {},
          encodeInnerNode(2, lowerSplit, kNodePairBytes),
          leafOf(above),
          leafOf(below),
          leafOf(between)};
}

/// Owns what a TraceContext points to, with a tree and a box of its own.
struct HandScene {
  std::vector<TriangleAccel> records;
  std::vector<KDTreeNode> tree;
  BoundBox box;
  TraceContext context;

  HandScene(const Mesh& mesh, std::vector<KDTreeNode> nodes, BoundBox bounds)
      : records(mesh.triCount()), tree(std::move(nodes)), box(bounds) {
    zelrTriangleAccelInit(records.data(), mesh.vertices.data(), mesh.triangles.data(), mesh.triCount());
    context = {&box, records.data(), tree.data()};
  }
  HandScene(std::vector<TriangleAccel> accels, std::vector<KDTreeNode> nodes, BoundBox bounds)
      : records(std::move(accels)), tree(std::move(nodes)), box(bounds) {
    context = {&box, records.data(), tree.data()};
  }
  HandScene(const HandScene&) = delete;
};

constexpr BoundBox kColumn = {0, 0, -3, 1, 1, 1};

/// A list leaf at the root, for more than three triangles.
std::vector<KDTreeNode> oneList(int32_t count) {
  std::vector<KDTreeNode> tree = {encodeListLeaf(count, kNodePairBytes), {}};
  for (int32_t i = 0; i < count; i += 2) tree.push_back({i, i + 1});
  return tree;
}

std::vector<TestRay> tileOf(const TestRay& ray) { return {16, ray}; }

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  return bits;
}

/// The queries' answers on both paths agree with the models' bit for bit.
void expectModelsAgree(const TraceContext& scene, const std::vector<TestRay>& rays, int layers = 3) {
  using model::Query;
  const auto same = [](const Hits& actual, const Hits& expected) {
    EXPECT_EQ(actual.triangle, expected.triangle);
    EXPECT_EQ(bitsOf(actual.distance), bitsOf(expected.distance));
    EXPECT_EQ(bitsOf(actual.u), bitsOf(expected.u));
    EXPECT_EQ(bitsOf(actual.v), bitsOf(expected.v));
  };
  for (const Path path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path << ", as modelled");
    const Tracer tracer(&scene, rays, path);
    if (path == Path::Packets) {
      same(tracer.ownOrigins(), model::packetNearest(scene, rays, 4, Query::OwnOrigins));
      same(tracer.eye(), model::packetNearest(scene, rays, 4, Query::Eye));
      same(tracer.layers(layers), model::packetLayers(scene, rays, 4, layers));
    } else {
      same(tracer.ownOrigins(), model::singleNearest(scene, rays, Query::OwnOrigins));
      same(tracer.eye(), model::singleNearest(scene, rays, Query::Eye));
      same(tracer.layers(layers), model::singleLayers(scene, rays, layers));
    }
    const Occlusion expected =
        path == Path::Packets ? model::packetOcclusion(scene, rays, 4) : model::singleOcclusion(scene, rays);
    const Occlusion actual = tracer.occlusion();
    EXPECT_EQ(actual.occluder, expected.occluder);
    EXPECT_EQ(actual.mask, expected.mask);
  }
}

/// The triangle that every ray names for the eye and own-origin queries and for the first layer: `single`
/// and `singleLayer` on single rays, and `packets` for all three on the packets.
void expectNearest(const TraceContext& scene, const std::vector<TestRay>& rays, int32_t single,
                   int32_t singleLayer, int32_t packets) {
  for (const Path path : kBothPaths) {
    const bool singleRays = path == Path::SingleRays;
    const Tracer tracer(&scene, rays, path);
    EXPECT_THAT(tracer.eye().triangle, Each(singleRays ? single : packets)) << path;
    EXPECT_THAT(tracer.ownOrigins().triangle, Each(singleRays ? single : packets)) << path;
    EXPECT_THAT(tracer.layers(1).triangle, Each(singleRays ? singleLayer : packets)) << path;
  }
}

// Sheet 0 lies at t = 0.25 in the leaf above the plane and sheet 1 at t = 0.5 in the one below. A single
// ray also visits the side above when the plane lies behind its start by no more than the query's
// epsilon; a packet only when the plane lies at its start or ahead.
TEST(SplitPlanes, AreCrossedWithinEachQuerysEpsilonOfTheRayStart) {
  const struct {
    float split;
    int32_t eye, layers, packets;  // The triangle found; eye is also own origins and occlusion.
    float drift = 0;
  } cases[] = {
      {0, 0, 0, 0},
      {0x1p-30f, 0, 0, 1},
      {1e-5f, 0, 0, 1},
      {std::nextafter(1e-5f, 1.0f), 1, 0, 1},
      {1.5e-5f, 1, 0, 1},
      {0.00019f, 1, 0, 1},
      {std::nextafter(0.00019f, 1.0f), 1, 1, 1},
      // Along x and y too, the ray starts inside the box on every axis: its interval still starts at 0.
      {1e-4f, 1, 0, 1, 0.001f},
      {0.0003f, 1, 1, 1, 0.001f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "split at z = " << c.split << ", drift " << c.drift);
    const HandScene scene(sheets({-0.25f, -0.5f}), splitAt(c.split, {1}, {0}), kColumn);
    auto rays = tileOf({{0.25f, 0.25f, 0}, {c.drift, c.drift, -1}, 9});
    expectNearest(scene.context, rays, c.eye, c.layers, c.packets);
    // Without a seed, the packets walk for the occlusion rays too.
    for (int i = 12; i < 16; ++i) rays[i].mask = -1;
    const Occlusion single = Tracer(&scene.context, rays, Path::SingleRays).occlusion();
    const Occlusion packets = Tracer(&scene.context, rays, Path::Packets).occlusion();
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(single.occluder[i], c.eye);
      EXPECT_EQ(packets.occluder[i], c.packets);
    }
    expectModelsAgree(scene.context, rays);
  }
}

// The first split lies at t = 1e-5, and the second at t = 1e-5 beyond it, or one step further. Sheet 0
// lies in the leaf between them, sheet 1 in the one below both.
TEST(SplitPlanes, AreCrossedWithinEachQuerysEpsilonOfTheRayEnd) {
  const struct {
    float upperSplit;
    int32_t eye, layers, packets;
  } cases[] = {
      {-2e-5f, 0, 0, 1},   {-std::nextafter(2e-5f, 1.0f), 1, 0, 1},
      {-1e-5f, 0, 0, 0},  // On the end of the interval.
      {-0.0002f, 1, 0, 1}, {-0.00021f, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second split at z = " << c.upperSplit);
    const HandScene scene(sheets({-0.25f, -0.5f}), splitAboveSplit(-1e-5f, {1}, c.upperSplit, {0}, {}),
                          kColumn);
    auto rays = tileOf({{0.25f, 0.25f, 0}, kDown, 9});
    expectNearest(scene.context, rays, c.eye, c.layers, c.packets);
    expectModelsAgree(scene.context, rays);
  }
}

// The interval starts or ends at a first split, at t = 1, and a second split lies just over the eye's
// epsilon from it: behind its start, at 1 - 1e-5 rounded down, or beyond its end, at 1 + 1e-5 rounded up.
// The distance between the two planes is exact, so each side is judged by how far the planes lie apart,
// not by the epsilon added to or taken from the end, which rounds onto the second plane. Sheet 0 lies in
// the leaf that the walk leaves out, sheet 1 in the other.
TEST(SplitPlanes, AreJudgedByTheirExactDistanceFromAnEarlierPlane) {
  const auto splitsAt = [](float second) {
    return second < 1 ? splitBelowSplit(-1, -second, {1}, {0}, {})
                      : splitAboveSplit(-1, {1}, -second, {0}, {});
  };
  for (const float second : {0x1.fffeb0p-1f, 0x1.0000a8p+0f}) {
    SCOPED_TRACE(testing::Message() << "second split at t = " << second);
    EXPECT_GT(std::fabs(double{second} - 1), double{1e-5f});
    const HandScene scene(sheets({-0.5f, -2}), splitsAt(second), kColumn);
    const auto rays = tileOf({{0.25f, 0.25f, 0}, kDown, 9});
    expectNearest(scene.context, rays, 1, 0, 1);
    expectModelsAgree(scene.context, rays);
  }
}

// A plane that lies behind the ray, within the epsilon, ends the ray's interval where it starts, not
// before: beyond it, a second plane further behind is then more than the epsilon away.
TEST(SplitPlanes, NeverEndAnIntervalBeforeItStarts) {
  const HandScene scene(sheets({-0.25f, -0.5f}), splitBelowSplit(1e-5f, 1.5e-5f, {1}, {0}, {}), kColumn);
  const auto rays = tileOf({{0.25f, 0.25f, 0}, kDown, 9});
  const Tracer tracer(&scene.context, rays, Path::SingleRays);
  EXPECT_THAT(tracer.eye().triangle, Each(1));
  EXPECT_THAT(tracer.ownOrigins().triangle, Each(1));
  expectModelsAgree(scene.context, rays);
}

// Sheet 0 lies where the split is, in the leaf above; sheet 1 nearer, in the leaf below. A ray whose
// interval ends at its hit distance is done. From z = 0.0625 with a direction of -3, a packet's distance
// to the plane is its distance to the sheet only when both are (z - 0.0625) times the refined reciprocal.
TEST(Walks, StopAtAPlaneAtTheDistanceOfTheHit) {
  const struct {
    float height, direction, sheet, nearer;
  } cases[] = {{0, -1, -0.25f, -0.125f}, {0.0625f, -3, -0.5625f, -0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sheet at z = " << c.sheet);
    const HandScene scene(sheets({c.sheet, c.nearer}), splitAt(c.sheet, {1}, {0}), kColumn);
    const auto rays = tileOf({{0.25f, 0.25f, c.height}, {0, 0, c.direction}, 9});
    expectNearest(scene.context, rays, 0, 0, 0);
    expectModelsAgree(scene.context, rays);
  }
}

// Sheet 0 lies at t = 0.25 below a plane; above it there is nothing. A single occlusion ray is done where
// its interval reaches 1, the segment's end; a packet goes on to 1.0001.
TEST(Walks, SearchOcclusionSegmentsToTheirEnds) {
  const struct {
    float split;
    bool single, packets;
  } cases[] = {
      {-0.75f, true, true},    {-1, false, true},        {-1.00005f, false, true},
      {-1.0001f, false, true}, {-1.0002f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "split at z = " << c.split);
    const HandScene scene(sheets({-0.25f}), splitAt(c.split, {0}, {}), kColumn);
    auto rays = tileOf({{0.25f, 0.25f, 0}, kDown});
    for (int i = 12; i < 16; ++i) rays[i].mask = -1;  // No seed.
    for (const Path path : kBothPaths) {
      const Occlusion result = Tracer(&scene.context, rays, path).occlusion();
      const bool blocked = path == Path::Packets ? c.packets : c.single;
      for (int i = 0; i < 12; ++i) EXPECT_EQ(result.occluder[i], blocked ? 0 : -1) << path;
    }
    expectModelsAgree(scene.context, rays);
  }
}

// Copies of one triangle lie 2^-10 ahead of an origin that no step of that size can move: every layer finds
// them all again, and only the exclusion of the recent layers' hits decides which copy comes next. Single
// rays exclude the last hit and those since the eighth layer before; packets the last four.
TEST(Layers, ExcludeTheHitsOfRecentLayers) {
  constexpr int kCopies = 10, kLayers = 12;
  TriangleAccel copy = {};
  copy.axes = 2 << 4 | 0 << 2 | 1;  // k z, u x, v y
  copy.normalU = 1;
  copy.vertexK = 0x1p-10f;
  copy.vertexU = 0x1p24f;
  copy.edgeBV = 256, copy.edgeAV = -256;  // a and b are 0.25.
  const HandScene scene(std::vector<TriangleAccel>(kCopies, copy), oneList(kCopies),
                        {0x1p24f - 4, -1, -1, 0x1p24f + 4, 1, 1});
  const auto rays = tileOf({{0x1p24f, 0, 0}, {1, 0, 0}});
  const int32_t singleOrder[kLayers] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3};
  const int32_t packetOrder[kLayers] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1};
  for (const Path path : kBothPaths) {
    const Hits hits = Tracer(&scene.context, rays, path).layers(kLayers);
    for (int layer = 0; layer < kLayers; ++layer) {
      SCOPED_TRACE(testing::Message() << path << ", layer " << layer);
      const std::vector<int32_t> triangles(&hits.triangle[16 * layer], &hits.triangle[16 * layer + 16]);
      const std::vector<float> distances(&hits.distance[16 * layer], &hits.distance[16 * layer + 16]);
      EXPECT_THAT(triangles, Each(path == Path::Packets ? packetOrder[layer] : singleOrder[layer]));
      const float travelled = 0x1p-10f * (layer + 1);
      EXPECT_THAT(distances, Each(path == Path::Packets ? testing::FloatNear(travelled, 1e-9f)
                                                        : testing::FloatEq(travelled)));
    }
  }
  expectModelsAgree(scene.context, rays, kLayers);
}

// Eight sheets along a ray down with a direction of -11: the eighth layer's origin lands 2e-6 above the
// last sheet, when the single rays' ring has come round and only the rule for the last hit excludes it.
TEST(Layers, ExcludeTheLastHitWhenTheRingComesRound) {
  const HandScene scene(sheets({-1, -2, -3, -4, -5, -6, -7, -30.25f}), oneList(8), {0, 0, -40, 1, 1, 1});
  const auto rays = tileOf({{0.25f, 0.25f, 0}, {0, 0, -11}});
  const Hits hits = Tracer(&scene.context, rays, Path::SingleRays).layers(9);
  for (int layer = 0; layer < 9; ++layer)
    EXPECT_EQ(hits.triangle[16 * layer], layer < 8 ? layer : -1) << "layer " << layer;
  expectModelsAgree(scene.context, rays, 9);
}

// A record of zeros would be crossed at t = -x / dx, with every product of its edge test zero.
TEST(Crossings, NeverHitATriangleWithoutArea) {
  const HandScene scene(std::vector<TriangleAccel>(2), {leafOf({0, 1}), {}}, {-2, -2, -2, 2, 2, 2});
  const auto rays = tileOf({{-1, 0.25f, 0.5f}, {2, 0, -1}, 9});
  for (const Path path : kBothPaths) {
    const Tracer tracer(&scene.context, rays, path);
    for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)})
      EXPECT_THAT(hits.triangle, Each(-1)) << path;
    EXPECT_THAT(tracer.occlusion().occluder, Each(-1)) << path;
  }
  expectModelsAgree(scene.context, rays);
}

// Each record holds a triangle whose edge test gives a = `a` and b = `b` for the ray from (0, 0, 0.5) down,
// with Dn = -1 and t = 0.5: the weights are -a and -b.
TEST(Crossings, AreInsideWhenTheirThreeProductsAreNotNegative) {
  const struct {
    const char* name;
    float a, b;
    bool inside;
  } cases[] = {
      {"inside", -0.5f, -0.25f, true},
      {"on the third edge", -0.75f, -0.25f, true},
      {"on a vertex", -1, 0, true},
      {"beyond the first vertex", 0.25f, -0.25f, false},
      // a = 0, so only the product of b and g = -1.25 tells.
      {"beyond the second vertex on the line of an edge", 0, 0.25f, false},
      // Summed in order, g = (Dn - a) - b = 2^-25 > 0.
      {"just beyond the third edge", -0.75f, -0.25f - 0x1p-25f, false},
      // Dn - a rounds to -a, so g = 0 and only a b < 0 tells.
      {"far beside", 0x1p25f, -0x1p25f, false},
      {"NaN", kNaN, -0.25f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleAccel record = {};
    record.axes = 2 << 4 | 0 << 2 | 1;
    record.vertexU = 1;
    record.edgeBV = c.a, record.edgeAV = -c.b;
    const HandScene scene(std::vector<TriangleAccel>{record}, {leafOf({0}), {}}, {-1, -1, -1, 2, 2, 2});
    const auto rays = tileOf({{0, 0, 0.5f}, kDown, 9});
    for (const Path path : kBothPaths) {
      const Tracer tracer(&scene.context, rays, path);
      for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
        EXPECT_THAT(hits.triangle, Each(c.inside ? 0 : -1)) << path;
        if (!c.inside || path == Path::Packets) continue;
        EXPECT_THAT(hits.distance, Each(0.5f));
        EXPECT_THAT(hits.u, Each(-c.a));
        EXPECT_THAT(hits.v, Each(-c.b));
      }
      EXPECT_THAT(tracer.occlusion().occluder, Each(c.inside ? 0 : -1)) << path;
    }
    expectModelsAgree(scene.context, rays, 1);
  }
}

// The rays run along x from x = 0, and triangle 0 stands across them at t = 0.25, listed only in the leaf
// beyond the plane x = 0.5; their bound of 0.4 ends before it. Ray 5 runs along (1, 0, NaN) with no bound:
// a NaN distance to the faces of the box on the last axis leaves its interval as x and y clip it, so it
// steers its packet of eight across the plane, where its neighbours find the triangle. The packet below
// and single rays find nothing.
TEST(Traversal, ARayWithANaNComponentStillSteersItsPacket) {
  Mesh mesh;
  mesh.addTriangle({0.25f, 0, 0}, {0.25f, 1, 0}, {0.25f, 0, 1});
  const std::vector<KDTreeNode> tree = {
      encodeInnerNode(0, 0.5f, kNodePairBytes), {}, leafOf({}), leafOf({0})};
  const HandScene scene(mesh, tree, kColumn);
  auto rays = tileOf({{0, 0.25f, 0.25f}, {1, 0, 0}, 0.4f});
  rays[5].direction[2] = kNaN, rays[5].bound = 9;
  for (const Path path : kBothPaths) {
    const Tracer tracer(&scene.context, rays, path);
    for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
      for (int i = 0; i < 16; ++i) {
        const bool found = path == Path::Packets && i < 8 && i != 5;
        EXPECT_EQ(hits.triangle[i], found ? 0 : -1) << path << ", ray " << i;
      }
    }
  }
  expectModelsAgree(scene.context, rays, 1);
}

// Two triangles meet at the plane x = 0; the rays start 2^-20 to one side of it and run down from z = 100
// with a small x component. A component of at most 2^-23 is parallel: the ray stays in the leaf of its side
// and misses, though the point where it meets z = 0 lies on the other side. A larger one crosses.
TEST(Traversal, AComponentOfAtMost2ToTheMinus23IsParallel) {
  Mesh mesh;
  for (const float x : {-1.0f, 1.0f}) mesh.addTriangle({0, -1, 0}, {0, 1, 0}, {x, 0, 0});
  const std::vector<KDTreeNode> tree = {encodeInnerNode(0, 0, kNodePairBytes), {}, leafOf({0}), leafOf({1})};
  const HandScene scene(mesh, tree, {-1, -1, -1, 1, 1, 101});
  constexpr float kStart = 0x1p-20f;
  const struct {
    float x, drift;
    int32_t triangle;
  } cases[] = {
      {kStart, -0x1p-23f, -1},
      {-kStart, 0x1p-23f, -1},
      {kStart, -std::nextafter(0x1p-23f, 1.0f), 0},
      {-kStart, std::nextafter(0x1p-23f, 1.0f), 1},
      {kStart, -0x1p-22f, 0},
      {-kStart, 0x1p-22f, 1},
      {kStart, 0x1p-23f, 1},
      {-kStart, -0x1p-23f, 0},
  };
  for (const auto& c : cases) {
    for (const Path path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << ", x " << c.x << ", drift " << c.drift);
      const auto rays = tileOf({{c.x, 0, 100}, {c.drift, 0, -1}, 200});
      const Tracer tracer(&scene.context, rays, path);
      for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)})
        EXPECT_THAT(hits.triangle, Each(c.triangle));
      expectModelsAgree(scene.context, rays, 1);
    }
  }
}

// A ray straight down at x > 0 beside the split x = 0 meets the plane at t = -x * 1e30. The leaf beyond
// it, on the side x < 0, lists only a sheet at z = 50 that reaches across; the ray's own side the triangle
// at z = 0 beneath it. Single rays visit the other side when that distance lies within their epsilon;
// packets, which have none, stay on their own.
TEST(Traversal, AParallelRayVisitsTheOtherSideOnlyWithinTheEpsilonOfItsPlane) {
  Mesh mesh;
  mesh.addTriangle({0, -1, 0}, {0, 1, 0}, {1, 0, 0});
  mesh.addTriangle({-10, -10, 50}, {30, -10, 50}, {-10, 30, 50});
  const std::vector<KDTreeNode> tree = {encodeInnerNode(0, 0, kNodePairBytes), {}, leafOf({1}), leafOf({0})};
  const HandScene scene(mesh, tree, {-10, -10, -1, 10, 10, 101});
  const struct {
    float x;
    int32_t single, layers;  // Packets find 0 on every query but occlusion, whose seed is a single ray's.
  } cases[] = {{2e-34f, 0, 0}, {2e-35f, 0, 1}, {5e-36f, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    const auto rays = tileOf({{c.x, 0, 100}, {0, 0, -101}, 200});
    expectNearest(scene.context, rays, c.single, c.layers, 0);
    for (const Path path : kBothPaths)
      EXPECT_THAT(Tracer(&scene.context, rays, path).occlusion().occluder, Each(c.single)) << path;
    expectModelsAgree(scene.context, rays, 1);
  }
}

// The box's near face lies at t = `entry` and the ray's bound is where it enters: the interval is a single
// point. Single rays search it, packets do not, but the layered packets add the margin first, and search
// once the bound plus the margin lies beyond the entry. Sheet 0 lies at t = 1/3, outside the box but in
// its one leaf. With a direction of -3 and a face at z = -5, the distance by division is 1.6666666 and by
// the inverse 1.6666667: the queries of single rays with one origin each multiply, the others divide; from
// z = 0.125 with a face at z = -10, (-10 - 0.125) times the inverse is 3.375, but -10 times it less 0.125
// times it would be 3.3750002. Packets multiply by the refined reciprocal.
TEST(BoxClip, SearchesAnIntervalOfOnePointOnSingleRaysOnly) {
  constexpr int32_t kUnchecked = 9;
  const float packetEntry = -1 * model::refinedReciprocal(-1);
  // The largest bound from which the margin reaches no further than the entry.
  float shortByTheMargin = packetEntry;
  while (shortByTheMargin + 1e-4f > packetEntry) shortByTheMargin = std::nextafter(shortByTheMargin, 0.0f);
  ASSERT_EQ(shortByTheMargin + 1e-4f, packetEntry);
  const struct {
    float height, face, direction, bound;
    int32_t own, eye, ownPackets, eyePackets, layerPackets;
  } cases[] = {
      {0, -1, -1, 1, 0, 0, kUnchecked, kUnchecked, kUnchecked},
      {0, -1, -1, std::nextafter(1.0f, 0.0f), -1, -1, kUnchecked, kUnchecked, kUnchecked},
      {0, -1, -1, packetEntry, kUnchecked, kUnchecked, -1, -1, 0},
      {0, -1, -1, std::nextafter(packetEntry, 0.0f), kUnchecked, kUnchecked, -1, -1, 0},
      {0, -1, -1, shortByTheMargin, -1, -1, -1, -1, -1},
      {0, -1, -1, std::nextafter(shortByTheMargin, 1.0f), -1, -1, -1, -1, 0},
      {0, -5, -3, 1.6666666f, -1, 0, kUnchecked, kUnchecked, kUnchecked},
      {0, -5, -3, 1.6666667f, 0, 0, kUnchecked, kUnchecked, kUnchecked},
      {0.125f, -10, -3, 3.375f, 0, 0, kUnchecked, kUnchecked, kUnchecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.face << ", bound " << c.bound);
    const HandScene scene(sheets({c.height + c.direction / 3}), {leafOf({0}), {}}, {0, 0, -20, 1, 1, c.face});
    const auto rays = tileOf({{0.25f, 0.25f, c.height}, {0, 0, c.direction}, c.bound});
    const Tracer single(&scene.context, rays, Path::SingleRays), packets(&scene.context, rays, Path::Packets);
    const auto expect = [](const Hits& hits, int32_t triangle) {
      if (triangle != kUnchecked) {
        EXPECT_THAT(hits.triangle, Each(triangle));
      }
    };
    expect(single.ownOrigins(), c.own);
    expect(single.eye(), c.eye);
    expect(single.layers(1), c.eye);
    expect(packets.ownOrigins(), c.ownPackets);
    expect(packets.eye(), c.eyePackets);
    expect(packets.layers(1), c.layerPackets);
    expectModelsAgree(scene.context, rays, 1);
  }
}

// The rays start on the box's lower face, where their interval ends at once: it reaches the margin 1e-4
// beyond it. A plane at t = 1e-4 + k 2^-37 lies within 1e-5 of that end, the epsilon of the single rays'
// nearest hits, for k up to 1e-5 / 2^-37; every distance is exact. The leaf beyond it lists sheet 0. The
// layers' epsilon reaches further. Packets, whose interval is a point, do not start.
TEST(BoxClip, EndsTheIntervalByTheMarginBeyondTheExit) {
  const int32_t k = static_cast<int32_t>(1e-5f / 0x1p-37f);
  const struct { int32_t steps, single, layers; } cases[] = {{k, 0, 0}, {k + 1, -1, 0}};
  for (const auto& c : cases) {
    const float split = -(1e-4f + static_cast<float>(c.steps) * 0x1p-37f);
    SCOPED_TRACE(testing::Message() << "split at z = " << split);
    const HandScene scene(sheets({-0.5f}), splitAt(split, {0}, {}), {0, 0, 0, 1, 1, 1});
    const auto rays = tileOf({{0.25f, 0.25f, 0}, kDown, 9});
    expectNearest(scene.context, rays, c.single, c.layers, -1);
    expectModelsAgree(scene.context, rays, 1);
  }
}

// Single rays with one origin each: a later triangle replaces the hit only when it is nearer by more than
// 1e-5, a triangle seen at |Dn| below 1.1920929e-6 is passed over, and a ray parallel to an axis misses
// unless its origin lies strictly between the box's planes on that axis.
TEST(NearestHit, OwnOriginsPassOverCloseEdgeOnAndBesideHits) {
  const float closest = 2 - 1e-5f;  // As the bound is lowered for the test.
  const struct {
    const char* name;
    float secondHeight;
    TestRay ray;
    BoundBox box;
    int32_t own, eye;
  } cases[] = {
      {"by the margin", -closest, {{0.25f, 0.25f, 0}, kDown, 9}, kColumn, 0, 1},
      {"beyond it", -std::nextafter(closest, 0.0f), {{0.25f, 0.25f, 0}, kDown, 9}, kColumn, 1, 1},
      // The first at t = 2^-16, the second before it by one float step more than the margin: there every
      // distance and difference is exact.
      {"beyond it near the origin",
       -(2 - std::nextafter(1e-5f, 1.0f) * 0x1p17f),
       {{0.25f, 0.25f, 0}, {0, 0, -0x1p17f}, 9},
       kColumn,
       1,
       1},
      {"by the margin near the origin",
       -(2 - 1e-5f * 0x1p17f),
       {{0.25f, 0.25f, 0}, {0, 0, -0x1p17f}, 9},
       kColumn,
       0,
       1},
      {"edge-on", 9, {{0, 0.25f, 0.25f * 1.1920929e-6f}, {1, 0, -1.1920929e-6f}, 9}, kColumn, 0, 0},
      {"more edge-on",
       9,
       {{0, 0.25f, 0.25f * 1.1920929e-6f}, {1, 0, -std::nextafter(1.1920929e-6f, 0.0f)}, 9},
       kColumn,
       -1,
       0},
      {"on the low plane", 9, {{0, 0.25f, 1}, kDown, 9}, kColumn, -1, 0},
      {"just inside it", 9, {{0x1p-140f, 0.25f, 1}, kDown, 9}, kColumn, 0, 0},
      {"on the high plane", 9, {{0.5f, 0.25f, 1}, kDown, 9}, {0, 0, -3, 0.5f, 1, 1}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.addTriangle({0, 0, -2}, {1, 0, -2}, {0, 1, -2});
    if (c.secondHeight == 9)
      mesh = sheets({0});
    else
      mesh.addTriangle({0, 0, c.secondHeight}, {1, 0, c.secondHeight}, {0, 1, c.secondHeight});
    const Leaf all = c.secondHeight == 9 ? Leaf{0} : Leaf{1, 0};  // Of two, the last is tested first.
    const HandScene scene(mesh, {leafOf(all), {}}, c.box);
    const Tracer tracer(&scene.context, tileOf(c.ray), Path::SingleRays);
    EXPECT_THAT(tracer.ownOrigins().triangle, Each(c.own));
    EXPECT_THAT(tracer.eye().triangle, Each(c.eye));
    expectModelsAgree(scene.context, tileOf(c.ray), 1);
  }
}

// The second layer starts on sheet 0 at z = -1 and leaves the box at z = -2, t = 1 from there; sheet 1
// lies in the leaf below a plane just beyond that. Both paths search up to the exit plus 1e-4, and single
// rays also cross a plane within the epsilon of 0.00019 beyond that end.
TEST(Layers, SearchUpToTheBoxExitAndItsMargin) {
  const struct {
    float split;
    int32_t single, packets;
  } cases[] = {{-2.00005f, 1, 1}, {-2.00025f, 1, -1}, {-2.0003f, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "split at z = " << c.split);
    const HandScene scene(sheets({-1, -1.5f}), splitAt(c.split, {1}, {0}), {0, 0, -2, 1, 1, 1});
    const auto rays = tileOf({{0.25f, 0.25f, 0}, kDown});
    for (const Path path : kBothPaths) {
      const Hits hits = Tracer(&scene.context, rays, path).layers(2);
      EXPECT_EQ(hits.triangle[0], 0) << path;
      EXPECT_EQ(hits.triangle[16], path == Path::Packets ? c.packets : c.single) << path;
    }
    expectModelsAgree(scene.context, rays, 2);
  }
}

// The seed is the nearest occluder of the first active ray of the first tile's last row, found by a single
// ray that takes a later triangle only when it is nearer by more than 2^-23, and whose edge test wants a,
// b and g all negative or all not. Where the seed blocks every ray, the packets report it; a walk would
// name the triangle that it tests first, 0.
TEST(Occlusion, TheSeedIsTheNearestOccluderByAMargin) {
  const struct {
    const char* name;
    float secondHeight;
    float x, y;
    int32_t seed;
    // Near the origin, where the margin and one float step less differ: the first at t = 1.5 2^-23.
    float firstHeight = -0.5f, down = 1;
  } cases[] = {
      {"at the same distance", -0.5f, 0.25f, 0.25f, 0},
      {"nearer by the margin", -(0.5f - 0x1p-23f), 0.25f, 0.25f, 0},
      {"nearer by more", -std::nextafter(0.5f - 0x1p-23f, 0.0f), 0.25f, 0.25f, 1},
      {"nearer by the margin near the origin", -0.25f, 0.25f, 0.25f, 0, -0.75f, 0x1p22f},
      {"nearer by more near the origin", -std::nextafter(0.25f, 0.0f), 0.25f, 0.25f, 1, -0.75f, 0x1p22f},
      {"across the first's third edge", -0.75f, 0.5f, 0.5f, 1},
      {"across its first edge", -0.75f, 0, 0.5f, 1},
      {"across its second edge", -0.75f, 0.5f, 0, 1},
      {"on its third vertex", -0.75f, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = sheets({c.firstHeight});
    mesh.addTriangle({-9, -9, c.secondHeight}, {30, -9, c.secondHeight}, {-9, 30, c.secondHeight});
    const HandScene scene(mesh, {leafOf({1, 0}), {}}, kColumn);
    // With the first three rays of the last row masked, the seed is the fourth's.
    for (const int masked : {0, 3}) {
      auto rays = tileOf({{c.x, c.y, 0}, {0, 0, -c.down}});
      for (int i = 12; i < 12 + masked; ++i) rays[i].mask = -1;
      const Occlusion packets = Tracer(&scene.context, rays, Path::Packets).occlusion();
      const Occlusion single = Tracer(&scene.context, rays, Path::SingleRays).occlusion();
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(packets.occluder[i], rays[i].mask < 0 ? -1 : c.seed) << masked << " masked, ray " << i;
        EXPECT_EQ(single.occluder[i], rays[i].mask < 0 ? -1 : 0) << masked << " masked, ray " << i;
      }
      expectModelsAgree(scene.context, rays);
    }
  }
}

// Ray 12, the first of the last row, crosses only sheet 1, at t = 1 - 2^-24: within its segment, but not
// nearer than its end by the seed search's margin, so there is no seed. The other rays cross sheet 0 at
// t = 0.5 first; in the upper packet it blocks them all, in the lower all but ray 12, and then sheet 1
// blocks all eight again.
TEST(Occlusion, TheSeedSearchEndsAtTheSegmentsEnd) {
  const float far = -std::nextafter(1.0f, 0.0f);
  Mesh mesh = sheets({-0.5f});
  mesh.addTriangle({-9, -9, far}, {30, -9, far}, {-9, 30, far});
  const HandScene scene(mesh, {leafOf({1, 0}), {}}, kColumn);
  auto rays = tileOf({{0.25f, 0.25f, 0}, kDown});
  rays[12].direction = {2, 0, -1};
  const Occlusion packets = Tracer(&scene.context, rays, Path::Packets).occlusion();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(packets.occluder[i], i < 8 ? 0 : 1) << "ray " << i;
  expectModelsAgree(scene.context, rays);
}

// In the second tile, the floor, 1, blocks all rays but the last, which only 2 blocks. The seed for the
// third tile, whose rays cross both, is the occluder of the second tile's last row's third ray: the floor.
TEST(Occlusion, TheNextSeedIsTheOccluderOfTheLastRowsThirdRay) {
  Mesh mesh = sheets({-1});
  mesh.addTriangle({-9, -9, -3}, {30, -9, -3}, {-9, 30, -3});
  mesh.addTriangle({4, 0.4f, -1}, {5, 0.4f, -1}, {4, 1.2f, -1});
  const HandScene scene(mesh, oneList(3), kColumn);
  std::vector<TestRay> rays(48, {{0.25f, 0.25f, 0}, {0, 0, -1.5f}});
  for (int i = 16; i < 31; ++i) rays[i].direction = {8, 0, -4};
  rays[31].direction = {8, 1, -2};
  for (int i = 32; i < 48; ++i) rays[i].direction = {16, 2, -4};
  const Occlusion result = Tracer(&scene.context, rays, Path::Packets).occlusion();
  EXPECT_EQ(result.occluder[30], 1);
  EXPECT_EQ(result.occluder[31], 2);
  EXPECT_THAT(std::vector(&result.occluder[32], &result.occluder[48]), Each(1));
  expectModelsAgree(scene.context, rays);
}

// The roof, 1, at z = -0.5 and the floor, 0, at z = -0.8 share a list in which the floor comes first. Rays
// "roof" pass beside the floor and "floor" beside the roof; rays "both" cross the two, so that a walk names
// the floor and only a seed of 1 names the roof; rays "up" and "none" cross nothing, and all but "up" run
// in one octant. A seed passes from tile to tile along each row of tiles, however wide the block; a tile
// of mixed octants leaves it as it was; a tile walked in two packets of eight leaves the occluder of its
// last row's third ray. Masked rays keep their masks, -1 among them, wherever the seed blocks the others.
TEST(Occlusion, SeedsPassAlongEachRowOfTilesAndThroughMixedTiles) {
  enum Kind { kRoof, kFloor, kBoth, kUp, kNone };
  const Vertex directions[] = {{10, 0, -1}, {0, 2, -1}, {0, 0, -1}, {1, 0, 1}, {0, 100, -1}};
  const struct {
    const char* name;
    int32_t width, height;
    Kind (*kindOf)(int32_t tileX, int32_t tileY, int32_t row, int32_t lane);
    int32_t (*occluderOf)(int32_t tileX, int32_t tileY, Kind kind);
  } cases[] = {
      {"roof, mixed, both", 12, 4,
       [](int32_t x, int32_t, int32_t, int32_t lane) {
         return x == 0 ? kRoof : x == 2 || lane % 2 == 0 ? kBoth : kUp;
       },
       [](int32_t, int32_t, Kind kind) { return kind == kUp ? -1 : 1; }},
      {"seventeen tiles a row", 68, 8,
       [](int32_t x, int32_t y, int32_t, int32_t) { return y == 1 ? kBoth : (x == 16 ? kRoof : kFloor); },
       [](int32_t x, int32_t y, Kind) { return y == 1 || x == 16 ? 1 : 0; }},
      {"none, walked, both", 12, 4,
       [](int32_t x, int32_t, int32_t row, int32_t lane) {
         return x == 0 ? kNone : x == 2 ? kBoth : row == 3 && lane == 2 ? kRoof : kFloor;
       },
       [](int32_t x, int32_t, Kind kind) { return x == 0 ? -1 : (x == 2 || kind == kRoof ? 1 : 0); }},
  };
  Mesh mesh;
  mesh.addTriangle({-1, -3, -0.8f}, {3, -3, -0.8f}, {-1, 5, -0.8f});
  mesh.addTriangle({-1, -0.5f, -0.5f}, {40, -0.5f, -0.5f}, {-1, 0.5f, -0.5f});
  const HandScene scene(mesh, oneList(2), kColumn);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestRay> rays;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < c.width * c.height; ++i) {
      const int32_t x = i % c.width, y = i / c.width;
      const Kind kind = c.kindOf(x / 4, y / 4, y % 4, x % 4);
      rays.push_back({{0, 0, 0}, directions[kind]});
      expected.push_back(c.occluderOf(x / 4, y / 4, kind));
      if (kind != kBoth || x % 4 != 3) continue;
      rays.back().mask = y % 2 ? -1 : -7;
      expected.back() = -1;
    }
    const Occlusion result = Tracer(&scene.context, rays, Path::Packets, c.width).occlusion();
    EXPECT_EQ(result.occluder, expected);
    for (size_t i = 0; i < rays.size(); ++i)
      EXPECT_EQ(result.mask[i], expected[i] < 0 ? rays[i].mask : -1) << "ray " << i;
    const Occlusion modelled = model::packetOcclusion(scene.context, rays, c.width);
    EXPECT_EQ(result.occluder, modelled.occluder);
    EXPECT_EQ(result.mask, modelled.mask);
  }
}

// Rows 0 and 2 run along x and z, rows 1 and 3 straight down. Beyond the split of x, the rays down begin
// after the split of z and are inactive in the leaf above it, which lists a triangle that only they cross.
// An eight-ray packet tests it against them still; single rays down never reach that leaf.
TEST(Occlusion, EightRayPacketsTestTheirInactiveRaysToo) {
  Mesh mesh;
  mesh.addTriangle({-1, -1, -0.75f}, {0.6f, -1, -0.75f}, {-1, 3, -0.75f});
  const std::vector<KDTreeNode> tree = {
      encodeInnerNode(0, 0.25f, kNodePairBytes),     {},         leafOf({}),
      encodeInnerNode(2, -0.5f, sizeof(KDTreeNode)), leafOf({}), leafOf({0})};
  const HandScene scene(mesh, tree, {-1, -1, -1, 1, 1, 1});
  std::vector<TestRay> rays(16, {{0, 0, 0}, kDown});
  for (int i = 0; i < 16; ++i) rays[i].direction[0] = i / 4 % 2 ? 0.0f : 1.0f;
  const Occlusion packets = Tracer(&scene.context, rays, Path::Packets).occlusion();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(packets.occluder[i], i / 4 % 2 ? 0 : -1) << "ray " << i;
  EXPECT_THAT(Tracer(&scene.context, rays, Path::SingleRays).occlusion().occluder, Each(-1));
  expectModelsAgree(scene.context, rays);
}

// An inline leaf of three keeps the middle index and the distances to the others, up to 32767 below and
// 65535 above. Rays that meet z = -1 at x = 0.25, 2.25 and 4.25 cross one sheet each: those of the three
// indexes.
TEST(Leaves, DecodeThreeIndexesAsFarApartAsTheirFieldsAllow) {
  constexpr int32_t kLowest = 100, kMiddle = kLowest + 32767, kHighest = kMiddle + 65535;
  const KDTreeNode leaf = leafOf({kHighest, kLowest, kMiddle});
  ASSERT_LT(leaf.payload, 0) << "inline";
  Mesh mesh;
  for (const float x : {0.0f, 2.0f, 4.0f}) mesh.addTriangle({x, 0, -1}, {x + 1, 0, -1}, {x, 1, -1});
  std::vector<TriangleAccel> records(kHighest + 1), sheets(3);
  zelrTriangleAccelInit(sheets.data(), mesh.vertices.data(), mesh.triangles.data(), 3);
  records[kLowest] = sheets[0], records[kMiddle] = sheets[1], records[kHighest] = sheets[2];
  const HandScene scene(std::move(records), {leaf, {}}, {0, 0, -2, 5, 1, 1});
  std::vector<TestRay> rays;
  for (int i = 0; i < 16; ++i) rays.push_back({{0.25f, 0.25f, 0}, {2.0f * (i % 3), 0, -1}, 9});
  const int32_t crossed[] = {kLowest, kMiddle, kHighest};
  for (const Path path : kBothPaths) {
    const Hits hits = Tracer(&scene.context, rays, path).eye();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(hits.triangle[i], crossed[i % 3]) << path << ", ray " << i;
  }
  expectModelsAgree(scene.context, rays, 1);
}

}  // namespace
}  // namespace zel::test
