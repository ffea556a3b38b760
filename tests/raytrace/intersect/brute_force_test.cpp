// Every query on both paths, in a built tree, against a double-precision test of every triangle, and
// against the models of the walks, which also know which of several equal answers the rules choose.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "raytrace/intersect/walk_model.h"
#include "raytrace/tree_format.h"
#include "support/random.h"

namespace zel::test {
namespace {

// Rays are numbered row by row, 96 in all, and layered results hold one block of 96 after another.
constexpr int kWidth = 12, kRays = kWidth * 8, kLayers = 4;
constexpr double kTolerance = 2e-5, kWeightTolerance = 2e-3;

// Widens the float inputs before any subtraction, so the reference loses far less to cancellation
// than float arithmetic would. The implicit constructor lets bruteForce assign a Vertex directly.
struct Vector {
  double x, y, z;

  Vector(double a, double b, double c) : x(a), y(b), z(c) {}
  Vector(const Vertex& v) : Vector(v[0], v[1], v[2]) {}
  Vector operator-(Vector o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector cross(Vector o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double dot(Vector o) const { return x * o.x + y * o.y + z * o.z; }
};

// Comparing bits tells -0 from +0 and lets identical NaNs match, neither of which float equality
// does.
std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  return bits;
}

// The distance t is in multiples of the ray's direction, which is not normalised. u weighs the
// triangle's first corner, v its second, and the third gets 1 - u - v.
struct TrueHit {
  double t, u, v;
  int32_t triangle;
};

struct Truth {
  std::vector<TrueHit> hits;  ///< Nearest first.
  bool closeCall = false;     ///< The last bits decide one of them.
};

// Solves for each triangle with scalar triple products, taking the third corner as the base.
// Dividing by the signed volume accepts hits from either side. The ray's bound and mask play no
// part here.
Truth bruteForce(const std::vector<Vertex>& corners, const TestRay& ray) {
  Truth truth;
  const Vector direction = ray.direction;
  for (size_t i = 0; i < corners.size(); i += 3) {
    const Vector base = corners[i + 2], a = Vector(corners[i]) - base, b = Vector(corners[i + 1]) - base;
    const Vector offset = Vector(ray.origin) - base, p = direction.cross(b);
    const double volume = a.dot(p), u = offset.dot(p) / volume;
    // Written as a negation so that NaN is rejected too; a ray parallel to the triangle has volume
    // 0 and makes u infinite or NaN.
    if (!(u > -kWeightTolerance && u < 1 + kWeightTolerance)) continue;
    const Vector q = offset.cross(a);
    const double v = direction.dot(q) / volume, t = b.dot(q) / volume, inset = std::min({u, v, 1 - u - v});
    if (inset < -kWeightTolerance || t < -kTolerance) continue;
    // Inset is the distance to the nearest edge in weights: u = 0.5 and v = 0.4995 leave 0.0005,
    // under the tolerance of 0.002, so float code might decide either way. Distances near 0 and 1
    // are just as delicate, 1 being where occlusion stops.
    truth.closeCall |= inset < kWeightTolerance || t < kTolerance || std::abs(t - 1) < kTolerance;
    truth.hits.push_back({t, u, v, static_cast<int32_t>(i / 3)});
  }
  std::sort(truth.hits.begin(), truth.hits.end(), [](auto& a, auto& b) { return a.t < b.t; });
  return truth;
}

// Layer 2 of ray 5 sits at 2 * 96 + 5 = 197. Layers past the last true hit must report -1, and a
// wrong triangle ends the check before its distance and weights are compared.
void expectLayer(const Hits& hits, int ray, size_t layer, const Truth& truth) {
  const size_t i = layer * kRays + ray;
  const bool hit = layer < truth.hits.size();
  ASSERT_EQ(hits.triangle[i], hit ? truth.hits[layer].triangle : -1) << "layer " << layer;
  if (!hit) return;
  const TrueHit& expected = truth.hits[layer];
  EXPECT_NEAR(hits.distance[i], expected.t, kTolerance * (1 + expected.t));
  EXPECT_NEAR(hits.u[i], expected.u, kWeightTolerance);
  EXPECT_NEAR(hits.v[i], expected.v, kWeightTolerance);
}

// A ray with a negative mask must come back with its mask unchanged and no occluder. For a blocked
// ray any triangle nearer than 1 is accepted here; which one it must be is left to the models.
void expectOcclusion(const Occlusion& result, int ray, RayMask mask, const Truth& truth) {
  const bool blocked = mask >= 0 && !truth.hits.empty() && truth.hits[0].t < 1;
  const auto isOccluder = [&](const TrueHit& hit) {
    return hit.t < 1 && hit.triangle == result.occluder[ray];
  };
  EXPECT_EQ(result.mask[ray], blocked ? -1 : mask);
  EXPECT_TRUE(blocked ? std::any_of(truth.hits.begin(), truth.hits.end(), isOccluder)
                      : result.occluder[ray] == -1);
}

// Each set of rays goes through expectAgreement, which traces it on both paths and checks every
// answer twice: bit for bit against the walk models, close calls included, then within tolerances
// against the true hits.
class BunnyInRoom : public testing::Test {
 protected:
  /// `rayAt(column, row)` makes the rays.
  template <class RayAt>
  void expectAgreement(const char* name, bool sharedOrigin, const RayAt& rayAt) {
    std::vector<TestRay> rays;
    std::vector<Truth> truths;
    for (int i = 0; i < kRays; ++i)
      truths.push_back(bruteForce(corners_, rays.emplace_back(rayAt(i % kWidth, i / kWidth))));
    // Close calls are skipped below, so a set in which 24 or more of the 96 rays are close would
    // test too little.
    EXPECT_LT(std::count_if(truths.begin(), truths.end(), [](auto& t) { return t.closeCall; }), kRays / 4)
        << name;

    for (const Path path : kBothPaths) {
      const Tracer tracer(scene_.context(), rays, path, kWidth);
      const Hits own = tracer.ownOrigins(), eye = tracer.eye(), layers = tracer.layers(kLayers);
      const Occlusion occlusion = tracer.occlusion();
      expectAsModelled(rays, path, own, eye, layers, occlusion);
      for (int i = 0; i < kRays; ++i) {
        if (truths[i].closeCall) continue;
        SCOPED_TRACE(testing::Message() << name << ", " << path << ", ray " << i);
        expectLayer(own, i, 0, truths[i]);
        // Brute force starts each ray at its own origin, so the remaining queries are held to it
        // only if the caller says that the origins coincide. The models have already checked them
        // for scattered rays.
        if (!sharedOrigin) continue;
        expectLayer(eye, i, 0, truths[i]);
        for (int layer = 0; layer < kLayers; ++layer) expectLayer(layers, i, layer, truths[i]);
        expectOcclusion(occlusion, i, rays[i].mask, truths[i]);
      }
    }
  }

  /// Of several hits at one distance and of several occluders, the rules choose one: the models know which.
  void expectAsModelled(const std::vector<TestRay>& rays, Path path, const Hits& own, const Hits& eye,
                        const Hits& layers, const Occlusion& occlusion) {
    using model::Query;
    const TraceContext& scene = *scene_.context();
    const bool packets = path == Path::Packets;
    const auto same = [](const Hits& actual, const Hits& expected) {
      EXPECT_EQ(actual.triangle, expected.triangle);
      EXPECT_EQ(bitsOf(actual.distance), bitsOf(expected.distance));
      EXPECT_EQ(bitsOf(actual.u), bitsOf(expected.u));
      EXPECT_EQ(bitsOf(actual.v), bitsOf(expected.v));
    };
    for (const Query query : {Query::OwnOrigins, Query::Eye}) {
      same(query == Query::Eye ? eye : own, packets ? model::packetNearest(scene, rays, kWidth, query)
                                                    : model::singleNearest(scene, rays, query));
    }
    same(layers, packets ? model::packetLayers(scene, rays, kWidth, kLayers)
                         : model::singleLayers(scene, rays, kLayers));
    const Occlusion expected =
        packets ? model::packetOcclusion(scene, rays, kWidth) : model::singleOcclusion(scene, rays);
    EXPECT_EQ(occlusion.occluder, expected.occluder);
    EXPECT_EQ(occlusion.mask, expected.mask);
  }

  /// A point on a split plane of each axis, found on a random way down the tree that stays near the bunny.
  Vertex pointOnSplits() {
    // The random point steers the descent and stays fixed, while its copy takes the split values.
    // With x at 0.5, a split at 0.62 is taken and one at 0.9 ignored; a later split within 0.2 on
    // the same axis replaces the earlier one. An axis without a near split keeps its random value.
    Vertex point = anywhere(0.7f), onSplits = point;
    for (TreeNode node(scene_.context()->kdTree); !node.isLeaf();) {
      if (std::abs(node.split() - point[node.axis()]) < 0.2f) onSplits[node.axis()] = node.split();
      node = node.child(point[node.axis()] > node.split());
    }
    return onSplits;
  }

  Vertex anywhere(float reach) {
    return {random_.between(-reach, reach), random_.between(-reach, reach), random_.between(-reach, reach)};
  }

  // Corners of triangle t land at 3t to 3t + 2, the layout from which bruteForce derives triangle
  // numbers.
  static std::vector<Vertex> cornersOf(const Mesh& mesh) {
    std::vector<Vertex> corners;
    for (int32_t i = 0; i < 3 * mesh.triCount(); ++i) corners.push_back(mesh.corner(i / 3, i % 3));
    return corners;
  }

  // Must be declared before corners_ and scene_, which are initialised from it.
  const Mesh mesh_ = bunnyInRoom();
  const std::vector<Vertex> corners_ = cornersOf(mesh_);
  const Scene scene_{mesh_};
  Random random_;
};

// One test for all, because the tree takes longer to build than any of them to run.
TEST_F(BunnyInRoom, EveryQueryAgreesWithBruteForce) {
  expectAgreement("eye rays", true, [](int column, int row) {
    return TestRay{{0.3f, 0.4f, 3.5f}, {0.21f * (column - 7), 0.27f * (row - 5), -3.3f}};
  });
  expectAgreement("masked shadow rays", true, [&](int column, int row) {
    // The last four columns mix negative masks with others, so neighbouring rays in a row differ
    // in whether they take part.
    const RayMask mask = column < 8 ? 0 : random_.between(-2, 2);
    return TestRay{{2, 2.5f, 2}, {0.03f * column - 2.6f, -3.4f, 0.13f * row - 2.7f}, FLT_MAX, mask};
  });
  // Drawn once, outside the lambda, so that all rays of the next set share it; the scattered set
  // draws a new point per ray.
  const Vertex onSplits = pointOnSplits();
  expectAgreement("from split planes", true, [&](int, int) { return TestRay{onSplits, anywhere(1)}; });
  expectAgreement("scattered rays", false, [&](int, int) { return TestRay{pointOnSplits(), anywhere(1)}; });
  expectAgreement("axis-parallel rays from afar", false, [&](int column, int row) {
    // Four columns per axis, with odd ones using -0 for the two idle directions. Column 5, row 6
    // runs along y downwards from 0.999, shifted by -2e-6 in z and 0.003 in x, so it passes very
    // close to a split plane without lying in it.
    const int axis = column / 4;
    const float zero = column % 2 ? -0.0f : 0.0f, sense = row < 4 ? 1 : -1;
    TestRay ray = {pointOnSplits(), {zero, zero, zero}};
    ray.origin[(axis + 1) % 3] += row % 2 ? 2e-6f : -2e-6f;
    ray.origin[(axis + 2) % 3] += 0.003f;
    ray.origin[axis] = row % 4 < 2 ? -100 * sense : -3 * sense * (axis == 1 ? 0.333f : 1);
    ray.direction[axis] = sense;
    return ray;
  });
}

// Spoils the odd rays of a block and expects the even ones to answer exactly as they do in the
// unspoiled block.
TEST(WildRays, DoNotDisturbTheirNeighbours) {
  const Mesh mesh = randomTriangles(500, 0.2f);
  const Scene scene(mesh);
  Random random;
  std::vector<TestRay> rays(256);
  for (TestRay& ray : rays)
    ray = {{-2, -2, -2}, {random.between(2.f, 4.f), random.between(2.f, 4.f), random.between(2.f, 4.f)}};
  std::vector<TestRay> wild = rays;
  const float values[] = {kNaN, kInfinity, -kInfinity, FLT_MAX, -FLT_MAX, 0, 1e-42f};
  for (size_t i = 1; i < wild.size(); i += 2) {
    // The component rotates with i, so bad values reach all three axes of origins and directions.
    float* const fields[] = {&wild[i].origin[i % 3], &wild[i].direction[i % 3], &wild[i].bound};
    *fields[random.between(0, 2)] = values[random.between(0, 6)];
  }

  for (const Path path : kBothPaths) {
    const auto answers = [&](const std::vector<TestRay>& block) {
      const Tracer tracer(scene.context(), block, path);
      std::vector<int32_t> even;
      for (const auto& plane : {tracer.eye().triangle, tracer.ownOrigins().triangle,
                                tracer.layers(3).triangle, tracer.occlusion().mask}) {
        // A block has 256 rays, an even number, so even positions belong to even rays in every
        // layer as well.
        for (size_t i = 0; i < plane.size(); i += 2) even.push_back(plane[i]);
      }
      return even;
    };
    EXPECT_EQ(answers(wild), answers(rays)) << path;
  }
}

}  // namespace
}  // namespace zel::test
