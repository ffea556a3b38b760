// The rules of the four queries, on scenes small enough to work out by hand.
#include <gmock/gmock.h>

#include "raytrace/intersect/tracing.h"
#include "raytrace/tree_format.h"
#include "support/random.h"

namespace zel::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;

// At length 1, a ray's t is the height it has dropped: from z = 1 it meets a sheet at z = 0 at t =
// 1.
constexpr Vertex kDown = {0, 0, -1};

// An int does not convert to a TestRay, so the braces choose the vector's count constructor:
// sixteen copies, one tile of four by four.
std::vector<TestRay> tileOf(const TestRay& ray) { return {16, ray}; }

/// One triangle (0, 0), (1, 0), (0, 1) at each height.
Mesh sheets(const std::vector<float>& heights) {
  Mesh mesh;
  // Triangles are numbered in the order of the heights, so a test can read a hit's index as an
  // index into its list.
  for (const float z : heights) mesh.addTriangle({0, 0, z}, {1, 0, z}, {0, 1, z});
  return mesh;
}

// Swaps in a hand-made tree while keeping the scene's box and triangle records. The context only
// borrows all three, so the scene and the node vector must outlive it, and the vector must not
// grow afterwards.
TraceContext withTree(const Scene& scene, const std::vector<KDTreeNode>& nodes) {
  return {scene.context()->boundBox, scene.context()->triangleAccel, nodes.data()};
}

// Where the inline encoding gives no value, the leaf becomes a list of zero triangles. That suits
// an empty leaf, but triangles passed in would be dropped, so the tests here pass none or one.
KDTreeNode leafOf(const std::vector<int32_t>& triangles) {
  return encodeInlineLeaf(triangles).value_or(encodeListLeaf(0, sizeof(KDTreeNode)));
}

// Triangle 0 has no area, so every hit must name triangle 1, the sheet at z = 0. Each case fills a
// whole tile with one ray and asks the three nearest-hit queries, which must agree when only one
// layer is wanted.
TEST(NearestHit, FindsDistanceAndWeightsWithinTheBound) {
  Mesh mesh;
  mesh.addTriangle({0, 0, 0.5f}, {1, 1, 0.5f}, {1, 1, 0.5f});  // Without area.
  mesh.append(sheets({0}));
  const Scene scene(mesh, kOneLeaf);
  // Here u weighs the sheet's first vertex and v its second. At (0.25, 0.5) both are 0.25, which
  // leaves 0.5 for the third; a direction of 4 from one unit away gives t = 1 / 4. A miss leaves
  // the bound in the distance and the weights unwritten.
  const struct {
    const char* name;
    TestRay ray;
    int32_t triangle;
    float distance, u, v;
  } cases[] = {
      {"inside", {{0.25f, 0.25f, 1}, kDown, 2}, 1, 1, 0.5f, 0.25f},
      {"from behind, not normalised", {{0.25f, 0.5f, -1}, {0, 0, 4}}, 1, 0.25f, 0.25f, 0.25f},
      {"edge", {{0.5f, 0.5f, 1}, kDown}, 1, 1, 0, 0.5f},
      {"vertex", {{0, 0, 1}, kDown}, 1, 1, 1, 0},
      {"beyond the bound", {{0.25f, 0.25f, 1}, kDown, 0.25f}, -1, 0.25f, kUntouched, kUntouched},
      {"negative bound", {{0.25f, 0.25f, 1}, kDown, -1}, -1, -1, kUntouched, kUntouched},
      {"pointing away", {{0.25f, 0.25f, -1}, kDown, 9}, -1, 9, kUntouched, kUntouched},
      {"beside the box", {{3, 0.25f, 1}, kDown, 9}, -1, 9, kUntouched, kUntouched},
  };
  for (const auto& c : cases) {
    for (const Path path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << path);
      const Tracer tracer(scene.context(), tileOf(c.ray), path);
      for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
        // Single rays must give these values exactly. Packets multiply by a refined reciprocal, so
        // their results may be off by a few float steps.
        const float tolerance = path == Path::Packets ? 3e-7f : 0;
        EXPECT_THAT(hits.triangle, Each(c.triangle));
        EXPECT_THAT(hits.distance, Each(FloatNear(c.distance, tolerance)));
        EXPECT_THAT(hits.u, Each(FloatNear(c.u, tolerance)));
        EXPECT_THAT(hits.v, Each(FloatNear(c.v, tolerance)));
      }
    }
  }
}

// The packets pass over a tile only when none of its sixteen bounds is above 0.
TEST(NearestHit, TracesEveryTileWithOnePositiveBound) {
  const Scene scene(sheets({0}), kOneLeaf);
  // These are the first and last rays of each half of the tile, so a test of the bounds that left
  // out a half or an end would show.
  for (const int positive : {0, 7, 8, 15}) {
    auto rays = tileOf({{0.25f, 0.25f, 1}, kDown, 0});
    // The other bounds mix 0 and -1, neither of which lets a ray hit. The positive bound has to be
    // written after this loop, which would otherwise overwrite it for rays 7 and 15.
    for (int i = 1; i < 16; i += 2) rays[i].bound = -1;
    rays[positive].bound = 2;
    for (const Path path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << ", ray " << positive);
      const Tracer tracer(scene.context(), rays, path);
      for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(hits.triangle[i], i == positive ? 0 : -1) << "ray " << i;
      }
    }
  }
}

// Own-origin single rays replace a hit only with one nearer by more than 1e-5, and pass over
// triangles seen nearly edge-on. The eye query and the packets do neither, so both rules show as a
// different triangle.
TEST(NearestHit, OnlySingleRaysWithOwnOriginsPassOverCloseAndEdgeOnHits) {
  const Scene scene(sheets({-5e-6f, 0, 0}), kOneLeaf);
  // Sheet 0 is met at about t = 2.000005 and sheets 1 and 2 at t = 2. The gain of 5e-6 is below
  // the margin, so a ray that applies it keeps 0.
  const auto close = tileOf({{0.25f, 0.25f, 2}, kDown});
  // The ray sinks 2.5e-7 at 1e-6 per unit, so it meets z = 0 at t = 0.25, at x = 0.25 inside the
  // triangle. The lowest sheet comes only at t = 5.25, far beside it.
  const auto edgeOn = tileOf({{0, 0.25f, 2.5e-7f}, {1, 0, -1e-6f}});
  for (const Path path : kBothPaths) {
    const bool single = path == Path::SingleRays;
    EXPECT_THAT(Tracer(scene.context(), close, path).eye().triangle, Each(1)) << path;
    EXPECT_THAT(Tracer(scene.context(), close, path).ownOrigins().triangle, Each(single ? 0 : 1)) << path;
    EXPECT_THAT(Tracer(scene.context(), edgeOn, path).eye().triangle, Each(1)) << path;
    EXPECT_THAT(Tracer(scene.context(), edgeOn, path).ownOrigins().triangle, Each(single ? -1 : 1)) << path;
  }
}

TEST(NearestHit, APacketThatRunsClearsTheWeightsOfItsMisses) {
  const Scene scene(sheets({0}), kOneLeaf);
  // All but ray 0 land at x = 5.25 and miss the box. Ray 0 alone makes the first packet of eight
  // run, which zeroes the weights of ray 7 too; the second packet, from ray 8 on, has no ray in
  // the box and writes nothing.
  auto rays = tileOf({{0.25f, 0.25f, 1}, {5, 0, -1}});
  rays[0].direction = kDown;
  const auto weights = [&](Path path) { return Tracer(scene.context(), rays, path).eye().u; };
  EXPECT_EQ(weights(Path::SingleRays)[7], kUntouched);
  EXPECT_EQ(weights(Path::Packets)[7], 0);
  EXPECT_EQ(weights(Path::Packets)[8], kUntouched);

  rays[1].direction[0] = -5;  // With a second octant, a packet is one octant's part of one row.
  const auto mixed = weights(Path::Packets);
  // The range holds rays 1 to 4. Ray 1 is now a packet of its own that misses the box, rays 2 and
  // 3 still run with ray 0, and ray 4 belongs to the next row.
  EXPECT_THAT(std::vector(&mixed[1], &mixed[5]), ElementsAre(kUntouched, 0, 0, kUntouched));
}

// Two layers more than there are sheets, so that ray 0 shows both what the first layer without a
// hit writes and that the one after it is left alone.
TEST(Layers, CountDistancesFromTheOriginAndLeaveTheRestAlone) {
  constexpr int kSheets = 11, kLayers = 13;
  std::vector<float> heights;
  for (int i = 1; i <= kSheets; ++i) heights.push_back(-0.7f * i);
  const Scene scene(sheets(heights), kOneLeaf);

  for (const float drift : {0.1f, -0.1f}) {  // One octant, and two.
    // The bound of 1 limits the first layer only: it admits the sheet at 0.7, and the later layers
    // still find those at 1.4 and beyond. Ray 2's bound of 0.5 ends before the first sheet, so it
    // has no layers at all.
    auto rays = tileOf({{0.25f, 0.25f, 0}, kDown, 1});
    rays[1].direction[0] = drift;
    rays[2].bound = 0.5f;
    // Ray 1 is at x = 0.25 + drift * 0.7 * i on sheet i, and a hit needs x from 0 to 0.75.
    // Drifting by 0.1 it reaches 0.74 on the seventh sheet and 0.81 on the eighth; by -0.1 it
    // reaches 0.04 on the third and -0.03 on the fourth.
    const int depths[] = {kSheets, drift > 0 ? 7 : 3, 0};
    for (const Path path : kBothPaths) {
      const Hits hits = Tracer(scene.context(), rays, path).layers(kLayers);
      for (int ray = 0; ray < 3; ++ray) {
        for (int layer = 0; layer < kLayers; ++layer) {
          SCOPED_TRACE(testing::Message() << path << ", ray " << ray << ", layer " << layer);
          const int i = layer * 16 + ray;
          const bool hit = layer < depths[ray];
          // A miss in the first layer keeps the caller's bound. The layer after the last hit was
          // searched without a bound and so holds FLT_MAX; layers after a miss are not written.
          // The order of the tests matters for ray 2, whose depth is 0.
          const float withoutHit = layer == 0 ? rays[ray].bound : layer == depths[ray] ? FLT_MAX : kUntouched;
          EXPECT_EQ(hits.triangle[i], hit ? layer : -1);
          EXPECT_NEAR(hits.distance[i], hit ? -heights[layer] : withoutHit, 1e-5);
          EXPECT_EQ(hits.u[i] == kUntouched, !hit);
        }
      }
    }
  }
}

// Far from the triangle, only the products of the edge test overflow: the distance stays finite, and a
// NaN from the edge test must count as outside.
TEST(Crossings, OverflowingEdgeProductsMissOnEveryPath) {
  Mesh mesh;
  mesh.addTriangle({2, 0, -1}, {2, -2, 2}, {2, -2, 0});
  const Scene scene(mesh, kOneLeaf);
  // The other rays of the tile share ray 0's octant and hit, so that its packet runs.
  const auto tileWith = [](TestRay wild, TestRay hitting) {
    auto rays = tileOf(hitting);
    rays[0] = wild;
    return rays;
  };
  // The triangle lies in the plane x = 2 and both origins at x = -3, so t is 5 divided by the x
  // component, an ordinary number whatever z holds.
  const Vertex high = {-3, -1.5f, FLT_MAX}, eye = {-3, -1, 0.5f};
  const auto ownOrigins =
      tileWith({high, {1.3258412f, 1.5f, 1.9450424f}, 11}, {{-3, -1.5f, -0.5f}, {5, 0.3f, 0.5f}, 11});
  // Eye rays share one origin, so here the huge value has to sit in the direction instead.
  const auto fromEye = tileWith({eye, {1, 0, 3e38f}, 11}, {eye, {1, 0, -1e-7f}, 11});
  const auto shadows = tileOf({high, {6, 1.5f, 1.945f}});

  for (const Path path : kBothPaths) {
    SCOPED_TRACE(path);
    const Hits own = Tracer(scene.context(), ownOrigins, path).ownOrigins();
    const Tracer eyeRays(scene.context(), fromEye, path);
    for (const Hits& hits : {own, eyeRays.eye(), eyeRays.layers(1)}) {
      EXPECT_EQ(hits.triangle[0], -1);
      EXPECT_EQ(hits.distance[0], 11);
      EXPECT_THAT(std::vector(hits.triangle.begin() + 1, hits.triangle.end()), Each(0));
    }
    EXPECT_THAT(Tracer(scene.context(), shadows, path).occlusion().occluder, Each(-1));
  }
}

// The sheet is met at t = height / -reach, and only 0 < t < 1 blocks: 1 / 2 does, 41 / 41 and 0 /
// 1 do not, while 0.99999994 and 2^-30 lie just inside the two ends. A negative mask makes a ray
// inactive; 0 and any positive one leave it active.
TEST(Occlusion, BlocksActiveRaysStrictlyWithinTheirSegments) {
  const Scene scene(sheets({0}), kOneLeaf);
  const struct {
    float height, reach;
    RayMask mask;
    bool blocked;
  } cases[] = {{1, -2, 0, true},     {1, -2, 1 << 30, true},     {1, -2, -7, false},
               {1, -0.5f, 5, false}, {1, -1, 5, false},          {41, -41, 5, false},
               {0, -1, 5, false},    {1, 2, 5, false},           {-1, 2, 5, true},
               {1, kNaN, 5, false},  {0.99999994f, -1, 5, true}, {0x1p-30f, -1, 5, true}};
  for (const auto& c : cases) {
    for (const Path path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << ", case " << &c - cases);
      // The bound is 0 even in the blocked cases: the direction's length alone sets an occlusion
      // segment.
      const TestRay ray = {{0.25f, 0.25f, c.height}, {0, 0, c.reach}, 0, c.mask};
      const Occlusion result = Tracer(scene.context(), tileOf(ray), path).occlusion();
      EXPECT_THAT(result.occluder, Each(c.blocked ? 0 : -1));
      // A blocked ray's mask becomes -1; an open or inactive ray keeps the one it came with, -7
      // included.
      EXPECT_THAT(result.mask, Each(c.blocked ? -1 : c.mask));
    }
  }
}

// Rays straight down cross all three sheets. A walk names the first, 0, and only the seed can name another.
TEST(Occlusion, PacketsTryTheSeedBeforeTheTree) {
  Mesh mesh = sheets({-2, -1});
  mesh.addTriangle({-9, -9, -3}, {30, -9, -3}, {-9, 30, -3});
  const Scene scene(mesh, kOneLeaf);
  const TestRay down = {{0.25f, 0.25f, 0}, {0, 0, -4}};
  // A ray down meets the sheets 1, 0 and 2 at t = 0.25, 0.5 and 0.75. One onto the floor is
  // already at x = 2.25 at z = -1, beside both small sheets, and meets the floor at x = 6.25. The
  // short one ends at z = -0.5, above everything.
  const Vertex ontoFloor = {8, 0, -4}, tooShort = {0, 0, -0.5f};

  // Fills the second of three tiles, but for its last ray, and tells what blocks the third.
  const auto occluderAfter = [&](Vertex direction, Vertex last) {
    std::vector<TestRay> rays(48, down);
    for (int i = 16; i < 32; ++i) rays[i].direction = i < 31 ? direction : last;
    return Tracer(scene.context(), rays, Path::Packets).occlusion().occluder[32];
  };
  EXPECT_EQ(occluderAfter(down.direction, down.direction), 1) << "the first seed is the nearest occluder";
  EXPECT_EQ(occluderAfter(ontoFloor, ontoFloor), 2) << "a blocked last row gives the next";
  EXPECT_EQ(occluderAfter(ontoFloor, tooShort), 0) << "an open last row clears it";
  EXPECT_EQ(occluderAfter(ontoFloor, {-8, 0, -4}), 1) << "a tile of two octants keeps it";
  std::vector<TestRay> openThirdRow(48, down);
  // Ray 24 is the first of the second tile's third row, so that row is open while the last one is
  // blocked by the floor.
  for (int i = 16; i < 32; ++i) openThirdRow[i].direction = i == 24 ? tooShort : ontoFloor;
  EXPECT_EQ(Tracer(scene.context(), openThirdRow, Path::Packets).occlusion().occluder[32], 2)
      << "an open third row leaves the last row's";
  auto lastActive = tileOf(down);
  for (int i = 12; i < 15; ++i) lastActive[i].mask = -1;
  EXPECT_EQ(Tracer(scene.context(), lastActive, Path::Packets).occlusion().occluder[0], 1)
      << "the first seed comes from the last row's first active ray";
  EXPECT_THAT(Tracer(scene.context(), tileOf(down), Path::SingleRays).occlusion().occluder, Each(0));
}

TEST(Traversal, AParallelRayStaysOnItsOwnSideOfASplit) {
  Mesh mesh;
  for (const float x : {-1.0f, 1.0f}) mesh.addTriangle({0, -1, 0}, {0, 1, 0}, {x, 0, 0});
  const Scene scene(mesh, kOneLeaf);
  // A child offset counts bytes from its own node. The empty node 1 is padding, so that the pair
  // starts on an even node; the side below the plane comes first.
  const std::vector<KDTreeNode> tree = {encodeInnerNode(0, 0, kNodePairBytes), {}, leafOf({0}), leafOf({1})};
  const TraceContext context = withTree(scene, tree);

  // Over the 100 units down to the triangles the largest drift moves a ray by 1e-9, less than the
  // smallest distance from the plane, 1e-8. So the start alone decides the side, and x > 0 is also
  // the number of the triangle there. The drift of -0 checks that a sign bit without a slope
  // changes nothing.
  for (const float x : {-2e-6f, 2e-6f, -1e-8f, 1e-8f}) {
    for (const float drift : {0.0f, -0.0f, 1e-11f, -1e-11f}) {
      for (const Path path : kBothPaths) {
        SCOPED_TRACE(testing::Message() << path << ", x " << x << ", drift " << drift);
        const Tracer tracer(&context, tileOf({{x, 0, 100}, {drift, 0, -1}}), path);
        for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)})
          EXPECT_THAT(hits.triangle, Each(x > 0));
        // The longer direction puts the triangles at t = 100 / 101, just within the segment.
        const Tracer segments(&context, tileOf({{x, 0, 100}, {drift, 0, -101}}), path);
        EXPECT_THAT(segments.occlusion().occluder, Each(x > 0));
      }
    }
  }
}

// Every split is crossed before the first leaf is reached, and the triangle lies in the one deferred first.
TEST(Traversal, DefersAChildAtEveryLevelOfTheDeepestTree) {
  Mesh mesh = sheets({0});
  // Out of the rays' way: it lifts the scene's box to z = 60, above their start at z = 55.
  mesh.addTriangle({2, 2, 60}, {3, 2, 60}, {2, 3, 60});
  const Scene scene(mesh, kOneLeaf);
  std::vector<KDTreeNode> tree = {encodeInnerNode(2, 1, kNodePairBytes), {}, leafOf({0})};
  // Each step adds the pair of the last upper child: the next split, one unit higher, and the
  // empty leaf below it. The loop ends with the top split's upper child still to come, which the
  // leaf after it supplies. A walk that lost its earliest deferred child would miss sheet 0, at t
  // = 55 / 60.
  for (int depth = 1; depth < kMaxTreeDepth; ++depth)
    tree.insert(tree.end(), {encodeInnerNode(2, 1.0f + depth, sizeof(KDTreeNode)), leafOf({})});
  tree.push_back(leafOf({1}));
  const TraceContext context = withTree(scene, tree);

  for (const Path path : kBothPaths) {
    const Tracer tracer(&context, tileOf({{0.25f, 0.25f, 55}, {0, 0, -60}}), path);
    for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)})
      EXPECT_THAT(hits.triangle, Each(0)) << path;
    EXPECT_THAT(tracer.occlusion().occluder, Each(0)) << path;
  }
}

// The rays from the origin along (1, 1, 1) cross the box [1, 4]^3 from t = 1 to 4. At the root they reach
// both children; of the second, first the child above y = 3; then they start above z = 1.5, so only the
// child above that plane is theirs, and its triangle at t = 3.5 their hit. The nearer triangle at t = 2.5
// lies in the child below it, where only a ray that steered the walk would find it. Ray 1 leaves the box
// on x before it enters it on y and z, and so must not steer.
TEST(Traversal, ARayThatMissesTheBoxDoesNotSteerItsPacket) {
  Mesh mesh;
  mesh.addTriangle({2, 2, 2.5f}, {3.5f, 2, 2.5f}, {2, 3.5f, 2.5f});
  mesh.addTriangle({3, 3, 3.5f}, {4.5f, 3, 3.5f}, {3, 4.5f, 3.5f});
  const Scene scene(mesh, kOneLeaf);
  // The pairs lie at nodes 2, 4 and 6. Node 3 is odd, so its children start one node on; nodes 0
  // and 4 are even and need the offset of a whole pair.
  const std::vector<KDTreeNode> tree = {encodeInnerNode(0, 2, kNodePairBytes),
                                        {},
                                        leafOf({}),
                                        encodeInnerNode(1, 3, sizeof(KDTreeNode)),
                                        encodeInnerNode(2, 1.5f, kNodePairBytes),
                                        leafOf({}),
                                        leafOf({0}),
                                        leafOf({1})};
  const BoundBox box = {1, 1, 1, 4, 4, 4};
  const TraceContext context = {&box, scene.context()->triangleAccel, tree.data()};

  auto rays = tileOf({{0, 0, 0}, {1, 1, 1}});
  // It leaves the box at x = 4 at t = 0.4, but reaches y = 1 and z = 1 only at t = 1.
  rays[1].direction = {10, 1, 1};
  for (const Path path : kBothPaths) {
    const Tracer tracer(&context, rays, path);
    for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
      EXPECT_EQ(hits.triangle[1], -1) << path;
      for (int ray : {0, 2, 15}) EXPECT_EQ(hits.triangle[ray], 1) << path << ", ray " << ray;
    }
  }
}

TEST(Queries, WriteNothingForAnEmptyBlock) {
  const Scene scene(sheets({0}), kOneLeaf);
  Tracer tracer(scene.context(), tileOf({{0.25f, 0.25f, 1}, kDown}), Path::Packets);
  for (const int32_t layers : {0, -1}) EXPECT_THAT(tracer.layers(layers).triangle, Each(kUntouched));
  // Two negative sides have a positive product, 16 or 15 here, so a check of the pixel count alone
  // would let them through.
  for (const ImageSize size : {ImageSize{-4, -4}, {-3, -5}, {0, 4}, {4, 0}, {4, -4}}) {
    tracer.size = size;
    for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(2), tracer.layers(-1)})
      EXPECT_THAT(hits.triangle, Each(kUntouched)) << size.width << " x " << size.height;
    EXPECT_THAT(tracer.occlusion().occluder, Each(kUntouched)) << size.width << " x " << size.height;
  }
}

// Wider and taller than the squares of tiles in which the packets visit a block, by part of one.
TEST(Queries, PacketsReachEveryTileOfALargeBlock) {
  constexpr int kSide = 4 * 17;
  Mesh mesh;
  mesh.addTriangle({-1, -1, 0}, {3, -1, 0}, {-1, 3, 0});
  const Scene scene(mesh, kOneLeaf);
  std::vector<TestRay> rays;
  // Every ray meets z = 0 at t = 1, between -0.09 and 0.58 on x and y, well inside the triangle,
  // so a tile passed over cannot look like a miss. The directions change sign at column and row
  // 34, inside a tile, so some tiles hold more than one octant.
  for (int i = 0; i < kSide * kSide; ++i)
    rays.push_back({{0.25f, 0.25f, 1}, {0.01f * (i % kSide - 34), 0.01f * (i / kSide - 34), -1}, 9});
  const Tracer tracer(scene.context(), rays, Path::Packets, kSide);
  ASSERT_EQ(tracer.size.height, kSide);
  for (const Hits& hits : {tracer.eye(), tracer.ownOrigins(), tracer.layers(1)}) {
    EXPECT_THAT(hits.triangle, Each(0));
    EXPECT_THAT(hits.distance, Each(FloatNear(1, 1e-6f)));
  }
}

TEST(Queries, AMisalignedPlaneSendsTheBlockToSingleRays) {
  const Scene scene(sheets({-5e-6f, 0}), kOneLeaf);  // Single rays keep the first, packets find the second.
  constexpr int kPlanes = 10;
  // Each round shifts one plane by a single float; the last round shifts none and is the only one
  // in which packets may run.
  for (int misaligned = 0; misaligned <= kPlanes; ++misaligned) {
    // Twenty floats are 80 bytes, a multiple of 16, so every row starts aligned and has room for
    // sixteen values shifted by one.
    alignas(16) float storage[kPlanes - 1][20];
    alignas(16) int32_t indexes[20];
    // Origin, direction, bound and the two weights, one value per plane. The distance plane
    // carries the bound in and the hit distance out.
    const float values[] = {0.25f, 0.25f, 2, 0, 0, -1, 9, 0, 0};
    float* planes[kPlanes - 1];
    for (int i = 0; i < kPlanes - 1; ++i)
      std::fill_n(planes[i] = storage[i] + (i == misaligned), 16, values[i]);
    int32_t* const triangle = indexes + (misaligned == kPlanes - 1);
    zelrIntersectMO_32f(planes, planes + 3, planes[6], planes + 7, triangle, scene.context(), {4, 4});
    EXPECT_EQ(triangle[15], misaligned == kPlanes ? 1 : 0) << "plane " << misaligned;
  }

  // Single rays report the first occluder in the leaf, the packets' seed the nearest.
  constexpr int kOcclusionPlanes = 5;
  // The five planes are the three directions, the occluders and the masks. The sheets are met at
  // about t = 0.50000125 and 0.5, a gap wide enough for the seed search to prefer the nearer, 1.
  for (int misaligned = 0; misaligned <= kOcclusionPlanes; ++misaligned) {
    alignas(16) float storage[3][20];
    alignas(16) int32_t occluder[20], mask[20] = {};
    const float values[] = {0, 0, -4};
    float* directions[3];
    for (int i = 0; i < 3; ++i) std::fill_n(directions[i] = storage[i] + (i == misaligned), 16, values[i]);
    const float origin[] = {0.25f, 0.25f, 2};
    zelrIntersectAnySO_32f(origin, directions, occluder + (misaligned == 3), mask + (misaligned == 4), {4, 4},
                           scene.context());
    // The index follows the shift of the occluder plane, so that it is the last ray that is read
    // in every round.
    EXPECT_EQ(occluder[15 + (misaligned == 3)], misaligned == kOcclusionPlanes ? 1 : 0)
        << "plane " << misaligned;
  }
}

}  // namespace
}  // namespace zel::test
