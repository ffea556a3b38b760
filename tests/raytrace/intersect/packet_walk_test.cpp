// The nearest-hit packets in random trees, against a model that follows the rules of the walk lane by lane.
//
// The trees split anywhere and put any triangles in their leaves, so a triangle is found only in the
// leaves that the walk visits: every choice of the walk shows in the hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "common/simd.h"
#include "raytrace/intersect/tracing.h"
#include "raytrace/tree_format.h"
#include "support/random.h"

namespace zel::test {
namespace {

constexpr int kSide = 8, kRays = kSide * kSide, kTriangles = 12, kTrees = 400;
constexpr float kParallel = 0x1p-23f;

/// The processor's estimate, refined by one step, as the packets take it.
float refinedReciprocal(float x) {
  const float estimate = Float4(_mm_rcp_ps(_mm_set1_ps(x)))[0];
  return 2 * estimate - estimate * estimate * x;
}

struct ModelLane {
  int ray;
  bool member;
  float inverse[3];
  float tmin, tmax, distance, u = 0, v = 0;
  int32_t triangle;
  bool active;
};

struct Expected {
  std::vector<float> distance, u, v;
  std::vector<int32_t> triangle;
};

class Model {
 public:
  Model(const TraceContext& scene, const std::vector<TestRay>& rays, Expected& out)
      : scene_(scene), rays_(rays), out_(out) {}

  /// Rows 0-1 and 2-3 of a tile whose rays share an octant, or some lanes of one row.
  void tracePacket(const std::vector<int>& rays, const std::vector<bool>& members, int octant) {
    const bool mailbox = rays.size() == 8;
    const Vertex& o = rays_[0].origin;
    const float low[] = {scene_.boundBox->xMin, scene_.boundBox->yMin, scene_.boundBox->zMin};
    const float high[] = {scene_.boundBox->xMax, scene_.boundBox->yMax, scene_.boundBox->zMax};
    std::vector<ModelLane> lanes;
    for (size_t l = 0; l < rays.size(); ++l) {
      ModelLane& lane = lanes.emplace_back();
      lane.ray = rays[l], lane.member = members[l];
      lane.distance = lane.member ? out_.distance[lane.ray] : 0;
      lane.triangle = out_.triangle[lane.ray];
      lane.tmin = 0, lane.tmax = lane.distance;
      for (int a = 0; a < 3; ++a) {
        const float d = rays_[lane.ray].direction[a];
        lane.inverse[a] = std::abs(d) <= kParallel ? 1677721600.0f : refinedReciprocal(d);
        const float t1 = (low[a] - o[a]) * lane.inverse[a], t2 = (high[a] - o[a]) * lane.inverse[a];
        lane.tmin = std::max(lane.tmin, std::min(t1, t2));
        lane.tmax = std::min(lane.tmax, std::max(t1, t2));
      }
      lane.active = lane.tmin < lane.tmax;
    }
    if (std::none_of(lanes.begin(), lanes.end(), [](auto& l) { return l.active; })) return;
    for (ModelLane& lane : lanes) lane.tmax += 1e-4f;

    walk(lanes, octant, mailbox);
    for (const ModelLane& lane : lanes) {
      if (!lane.member) continue;
      out_.distance[lane.ray] = lane.distance, out_.u[lane.ray] = lane.u, out_.v[lane.ray] = lane.v;
      out_.triangle[lane.ray] = lane.triangle;
    }
  }

 private:
  struct Deferred {
    TreeNode node;
    std::vector<float> tmax;
  };

  void walk(std::vector<ModelLane>& lanes, int octant, bool mailbox) {
    const Vertex& o = rays_[0].origin;
    std::vector<Deferred> stack;
    int32_t recent[4] = {-1, -1, -1, -1};
    int tested = 0;
    for (TreeNode node(scene_.kdTree);;) {
      while (!node.isLeaf()) {
        const int axis = node.axis(), down = octant >> axis & 1;
        std::vector<float> tsplit;
        bool before = false, after = false;
        for (const ModelLane& lane : lanes) {
          const float t = tsplit.emplace_back((node.split() - o[axis]) * lane.inverse[axis]);
          before |= lane.active && lane.tmin <= t;
          after |= lane.active && t <= lane.tmax;
        }
        const TreeNode near = node.child(down), far = node.child(1 - down);
        if (!before) {
          node = far;
        } else if (!after) {
          node = near;
        } else {
          Deferred& entry = stack.emplace_back(Deferred{far, {}});
          for (size_t l = 0; l < lanes.size(); ++l) {
            ModelLane& lane = lanes[l];
            entry.tmax.push_back(lane.tmax);
            lane.active = lane.active && lane.tmin <= std::min(lane.tmax, tsplit[l]);
            lane.tmax = std::max(std::min(lane.tmax, tsplit[l]), lane.tmin);
          }
          node = near;
        }
      }

      InlineIndexes room;
      for (const int32_t index : node.triangles(room)) {
        if (scene_.triangleAccel[index].axes == 0) continue;
        if (mailbox) {
          if (std::find(std::begin(recent), std::end(recent), index) != std::end(recent)) continue;
          recent[tested++ % 4] = index;
        }
        for (ModelLane& lane : lanes) test(lane, index);
      }

      if (stack.empty()) return;
      bool any = false;
      for (ModelLane& lane : lanes) any |= lane.active = lane.tmax < lane.distance;
      if (!any) return;
      for (size_t l = 0; l < lanes.size(); ++l)
        lanes[l].tmin = lanes[l].tmax, lanes[l].tmax = stack.back().tmax[l];
      node = stack.back().node;
      stack.pop_back();
    }
  }

  void test(ModelLane& lane, int32_t index) const {
    const TriangleAccel& tri = scene_.triangleAccel[index];
    const int k = tri.axes >> 4 & 3, u = tri.axes >> 2 & 3, v = tri.axes & 3;
    const Vertex &o = rays_[0].origin, &d = rays_[lane.ray].direction;
    const float dn = (tri.normalU * d[u] + d[k]) + tri.normalV * d[v];
    const float tn =
        ((tri.vertexK - o[k]) + tri.normalV * (tri.vertexV - o[v])) + tri.normalU * (tri.vertexU - o[u]);
    const float hu = d[u] * tn - (tri.vertexU - o[u]) * dn, hv = d[v] * tn - (tri.vertexV - o[v]) * dn;
    const float a = tri.edgeBV * hu - tri.edgeBU * hv, b = tri.edgeAU * hv - tri.edgeAV * hu,
                g = (dn - a) - b;
    const float r = refinedReciprocal(dn), t = tn * r;
    if (0 <= g * a && 0 <= g * b && 0 <= a * b && 0 < t && t < lane.distance)
      lane.distance = t, lane.u = a * r, lane.v = b * r, lane.triangle = index;
  }

  const TraceContext& scene_;
  const std::vector<TestRay>& rays_;
  Expected& out_;
};

/// The driver: two packets of eight for a tile of one octant, else one per octant and row.
Expected modelBlock(const TraceContext& scene, const std::vector<TestRay>& rays) {
  Expected out = {{},
                  std::vector<float>(kRays, kUntouched),
                  std::vector<float>(kRays, kUntouched),
                  std::vector<int32_t>(kRays, -1)};
  for (const TestRay& ray : rays) out.distance.push_back(ray.bound);
  Model model(scene, rays, out);
  for (int top = 0; top < kSide; top += 4) {
    for (int left = 0; left < kSide; left += 4) {
      int codes[4][4];
      for (int r = 0; r < 4; ++r) {
        for (int l = 0; l < 4; ++l) {
          const Vertex& d = rays[(top + r) * kSide + left + l].direction;
          codes[r][l] = (d[0] < -kParallel) | (d[1] < -kParallel) << 1 | (d[2] < -kParallel) << 2;
        }
      }
      const auto rayAt = [&](int r, int l) { return (top + r) * kSide + left + l; };
      if (std::all_of(&codes[0][0], &codes[0][0] + 16, [&](int c) { return c == codes[0][0]; })) {
        for (int half = 0; half < 4; half += 2) {
          std::vector<int> packet;
          for (int r = half; r < half + 2; ++r) {
            for (int l = 0; l < 4; ++l) packet.push_back(rayAt(r, l));
          }
          model.tracePacket(packet, std::vector<bool>(8, true), codes[0][0]);
        }
        continue;
      }
      for (int octant = 0; octant < 8; ++octant) {
        for (int r = 0; r < 4; ++r) {
          std::vector<bool> members;
          for (int l = 0; l < 4; ++l) members.push_back(codes[r][l] == octant);
          if (std::find(members.begin(), members.end(), true) == members.end()) continue;
          model.tracePacket({rayAt(r, 0), rayAt(r, 1), rayAt(r, 2), rayAt(r, 3)}, members, octant);
        }
      }
    }
  }
  return out;
}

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

TEST(PacketWalk, FollowsTheRulesInRandomTrees) {
  Random random(7);
  const Scene scene(randomTriangles(kTriangles, 1.0f, 3), kOneLeaf);
  int hits = 0;
  for (int trial = 0; trial < kTrees; ++trial) {
    std::vector<KDTreeNode> tree(2);
    growTree(tree, 0, 0, random);
    float low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = random.between(-1.2f, 1.0f);
      high[a] = random.between(low[a] + 0.1f, 1.2f);
    }
    const BoundBox box = {low[0], low[1], low[2], high[0], high[1], high[2]};
    const TraceContext context = {&box, scene.context()->triangleAccel, tree.data()};

    // From beyond a corner, every ray towards the triangles runs in the same octant; a few turned away
    // make tiles of two octants.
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
      }
    }

    const Hits actual = Tracer(&context, rays, Path::Packets, kSide).eye();
    const Expected expected = modelBlock(context, rays);
    for (int i = 0; i < kRays; ++i) {
      SCOPED_TRACE(testing::Message() << "tree " << trial << ", ray " << i);
      ASSERT_EQ(actual.triangle[i], expected.triangle[i]);
      ASSERT_EQ(actual.distance[i], expected.distance[i]);
      ASSERT_EQ(actual.u[i], expected.u[i]);
      ASSERT_EQ(actual.v[i], expected.v[i]);
      hits += expected.triangle[i] >= 0;
    }
  }
  EXPECT_GT(hits, kTrees * kRays / 20);
}

}  // namespace
}  // namespace zel::test
