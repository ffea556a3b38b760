// The queries in random trees, against models that follow the rules of the walks ray by ray and lane by lane.
//
// The trees split anywhere and put any triangles in their leaves, so a triangle is found only in the
// leaves that the walk visits: every choice of the walk shows in the hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>

#include "raytrace/intersect/walk_model.h"
#include "raytrace/tree_format.h"
#include "support/random.h"

namespace zel::test {
namespace {

constexpr int kSide = 8, kRays = kSide * kSide, kTriangles = 12, kTrees = 400;

/// Child pairs are appended, so that each starts on an even node as the format has it.
void growTree(std::vector<KDTreeNode>& tree, size_t at, int depth, Random& random) {
  if (depth == 9 || random.between(0, 9) < 2 + depth / 2) {
    std::vector<int32_t> triangles;
    for (int n = random.between(0, 3); n > 0; --n) {
      const int32_t index = random.between(0, kTriangles - 1);
      if (std::find(triangles.begin(), triangles.end(), index) == triangles.end()) triangles.push_back(index);
    }
    tree[at] = encodeInlineLeaf(triangles).value_or(encodeListLeaf(0, sizeof(KDTreeNode)));
    return;
  }
  const size_t pair = tree.size();
  tree.resize(pair + 2);
  const auto offset = static_cast<int32_t>((pair - at) * sizeof(KDTreeNode));
  tree[at] = encodeInnerNode(random.between(0, 2), random.between(-1.2f, 1.2f), offset);
  growTree(tree, pair, depth + 1, random);
  growTree(tree, pair + 1, depth + 1, random);
}

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  return bits;
}

void expectSameBits(const Hits& actual, const Hits& expected) {
  EXPECT_EQ(actual.triangle, expected.triangle);
  EXPECT_EQ(bitsOf(actual.distance), bitsOf(expected.distance));
  EXPECT_EQ(bitsOf(actual.u), bitsOf(expected.u));
  EXPECT_EQ(bitsOf(actual.v), bitsOf(expected.v));
}

/// A random tree over a scene's triangles, with a random box.
struct RandomTree {
  std::vector<KDTreeNode> nodes = std::vector<KDTreeNode>(2);
  BoundBox box;
  TraceContext context;

  RandomTree(const TraceContext& scene, Random& random) {
    growTree(nodes, 0, 0, random);
    float low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = random.between(-1.2f, 1.0f);
      high[a] = random.between(low[a] + 0.1f, 1.2f);
    }
    box = {low[0], low[1], low[2], high[0], high[1], high[2]};
    context = {&box, scene.triangleAccel, nodes.data()};
  }
};

/// From beyond a corner, every ray towards the triangles runs in the same octant; a few turned away make
/// tiles of two octants. Each ray's segment ends among the triangles.
std::vector<TestRay> raysFromACorner(Random& random, bool wild) {
  Vertex eye;
  for (float& x : eye) x = random.between(2.0f, 3.0f) * (random.between(0, 1) ? 1 : -1);
  std::vector<TestRay> rays(kRays);
  for (int tile = 0; tile < 4; ++tile) {
    const bool mixed = random.between(0, 1);
    for (int i = 0; i < 16; ++i) {
      TestRay& ray = rays[(tile / 2 * 4 + i / 4) * kSide + tile % 2 * 4 + i % 4];
      ray.origin = eye;
      for (int a = 0; a < 3; ++a) ray.direction[a] = random.between(-1.0f, 1.0f) - eye[a];
      if (mixed && random.between(0, 3) == 0) ray.direction[random.between(0, 2)] *= -1;
      if (random.between(0, 3) == 0) ray.bound = random.between(1.0f, 3.0f);
      if (!wild) continue;
      // Parallel to a plane, and from an origin of its own.
      if (random.between(0, 5) == 0) ray.direction[random.between(0, 2)] = random.between(-1, 1) * 1e-9f;
      for (float& x : ray.origin) x += random.between(-0.5f, 0.5f);
      const RayMask masks[] = {0, 0, 0, 7, -1, INT32_MIN};
      ray.mask = masks[random.between(0, 5)];
    }
  }
  return rays;
}

TEST(PacketWalk, FollowsTheRulesInRandomTrees) {
  Random random(7);
  const Scene scene(randomTriangles(kTriangles, 1.0f, 3), kOneLeaf);
  int hits = 0;
  for (int trial = 0; trial < kTrees; ++trial) {
    const RandomTree tree(*scene.context(), random);
    const auto rays = raysFromACorner(random, false);
    const Hits actual = Tracer(&tree.context, rays, Path::Packets, kSide).eye();
    const Hits expected = model::packetNearest(tree.context, rays, kSide, model::Query::Eye);
    SCOPED_TRACE(testing::Message() << "tree " << trial);
    expectSameBits(actual, expected);
    if (HasFailure()) return;
    hits += static_cast<int>(
        std::count_if(expected.triangle.begin(), expected.triangle.end(), [](int32_t t) { return t >= 0; }));
  }
  EXPECT_GT(hits, kTrees * kRays / 20);
}

// Rays of their own origins, rays parallel to planes, masked rays, and on both paths.
TEST(Walks, EveryQueryFollowsItsRulesInRandomTrees) {
  Random random(11);
  // Two large slanted sheets, three copies of each: a layer's origin lies on the sheet it hit, and rounding
  // can leave it on the side from which the other copies are hit again.
  Mesh mesh = randomTriangles(kTriangles - 6, 1.0f, 5);
  for (int copy = 0; copy < 3; ++copy) {
    mesh.addTriangle({-3, -3, -0.2f}, {3, -3, 0.3f}, {-3, 3, 0.1f});
    mesh.addTriangle({-3, -0.1f, -3}, {3, 0.2f, -3}, {-3, 0.3f, 3});
  }
  const Scene scene(mesh, kOneLeaf);
  constexpr int kLayers = 5;
  int hits = 0, blocked = 0, deep = 0;
  for (int trial = 0; trial < kTrees; ++trial) {
    const RandomTree tree(*scene.context(), random);
    const auto rays = raysFromACorner(random, true);
    SCOPED_TRACE(testing::Message() << "tree " << trial);
    for (const Path path : kBothPaths) {
      SCOPED_TRACE(path);
      const Tracer tracer(&tree.context, rays, path, kSide);
      const bool packets = path == Path::Packets;
      using model::Query;
      const auto nearest = [&](Query query) {
        return packets ? model::packetNearest(tree.context, rays, kSide, query)
                       : model::singleNearest(tree.context, rays, query);
      };
      const Hits own = nearest(Query::OwnOrigins), eye = nearest(Query::Eye);
      const Hits layers = packets ? model::packetLayers(tree.context, rays, kSide, kLayers)
                                  : model::singleLayers(tree.context, rays, kLayers);
      const Occlusion occlusion = packets ? model::packetOcclusion(tree.context, rays, kSide)
                                          : model::singleOcclusion(tree.context, rays);
      {
        SCOPED_TRACE("own origins");
        expectSameBits(tracer.ownOrigins(), own);
      }
      {
        SCOPED_TRACE("eye");
        expectSameBits(tracer.eye(), eye);
      }
      {
        SCOPED_TRACE("layers");
        expectSameBits(tracer.layers(kLayers), layers);
      }
      const Occlusion actual = tracer.occlusion();
      EXPECT_EQ(actual.occluder, occlusion.occluder);
      EXPECT_EQ(actual.mask, occlusion.mask);
      if (HasFailure()) return;
      for (int i = 0; i < kRays; ++i) {
        hits += own.triangle[i] >= 0;
        blocked += occlusion.occluder[i] >= 0;
        deep += layers.triangle[2 * kRays + i] >= 0;
      }
    }
  }
  EXPECT_GT(hits, kTrees * kRays / 20);
  EXPECT_GT(blocked, kTrees * kRays / 20);
  EXPECT_GT(deep, kTrees * kRays / 500);
}

}  // namespace
}  // namespace zel::test
