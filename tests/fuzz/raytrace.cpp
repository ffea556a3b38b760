/*
 * Builds a random mesh, derives its bounding box, acceleration records and kd-tree, and traces one
 * to four blocks of rays through them with randomly chosen queries. The box, records and tree
 * together form the scene, so all three must be ready before the first block. If the tree build
 * fails, the input ends there. Each query is given a hits array, whose entries are then checked
 * against the triangle count.
 */
#include <cstring>

#include "fuzz/families.h"

namespace zel::fuzz {
namespace {

struct WildMesh {
  WildMesh(Input& in, Arrays& arrays) {
    triCount = in.between(0, in.pick({4, 12, 40, 200}));
    // Indexes are drawn from 0..vertCount - 1, so a mesh with triangles needs at least one vertex.
    // Twelve triangles get 1 to 15 vertices for their 36 corners, so some corners must coincide.
    vertCount = in.between(triCount > 0 ? 1 : 0, triCount + 3);
    vertices = arrays.values<float>(3 * vertCount, -3, 3);
    // Four integers per triangle: three valid vertex indexes and a fourth of arbitrary bits.
    triangles = arrays.make<int32_t>(4 * triCount);
    for (int32_t i = 0; i < 4 * triCount; ++i) {
      triangles[i] = i % 4 == 3 ? in.bits<int32_t>() : in.between(0, vertCount - 1);
    }
    // The whole mesh may be tiny or huge, and far from the origin for its size.
    const float scale = in.oneIn(8) ? in.wild<float>() : 1, shift = in.oneIn(16) ? in.wild<float>() : 0;
    // A wild scale or shift can turn coordinates infinite or NaN; the indexes stay valid.
    for (int32_t i = 0; i < 3 * vertCount; ++i) vertices[i] = vertices[i] * scale + shift;
  }

  int32_t vertCount, triCount;
  float* vertices;
  int32_t* triangles;
};

/// A copy of the tree in a block of the size that the build reported, or null if the build fails.
const KDTreeNode* buildTree(Input& in, Arrays& arrays, const WildMesh& mesh) {
  // The ranges of the two corners overlap between -1 and 1, so the box may be inverted.
  const BoundBox clip = {in.value<float>(-4, 1), in.value<float>(-4, 1), in.value<float>(-4, 1),
                         in.value<float>(-1, 4), in.value<float>(-1, 4), in.value<float>(-1, 4)};
  const KDTreeBuildParamsPSAH heuristic = {KDTreeTagPSAH, in.value<uint32_t>(0, 50), in.value<float>(0, 1),
                                           in.value<uint32_t>(70, 130), in.oneIn(4) ? &clip : nullptr};
  const KDTreeBuildParamsSimple simple = {in.oneIn(8) ? in.bits<uint32_t>() & ~1u : KDTreeTagSimple,
                                          in.value<uint32_t>(0, 50)};
  const void* params = in.oneIn(8) ? static_cast<const void*>(&simple) : &heuristic;

  KDTreeNode* tree = nullptr;
  int32_t size = 0;
  if (zelrKDTreeBuildAlloc(&tree, mesh.vertices, mesh.triangles, mesh.vertCount, mesh.triCount, &size,
                           params) != StatusOk) {
    return nullptr;
  }
  // The size is in bytes and the block in integers, so 10 bytes take 3 integers. The copy must be
  // made before the free.
  void* copy = std::memcpy(arrays.make<int32_t>((size + 3) / 4), tree, size);
  zelrKDTreeFree(tree);
  return static_cast<const KDTreeNode*>(copy);
}

int32_t chooseBlockExtent(Input& in) { return in.pick({4, 4, 8, std::min(in.value<int32_t>(-1, 7), 16)}); }

/// Half of the blocks point into one octant, as rays that travel together do.
float** chooseDirections(Input& in, Arrays& arrays, int32_t rays) {
  float** directions = arrays.planes(3, rays, -2, 2);
  if (in.oneIn(2)) return directions;
  for (int axis = 0; axis < 3; ++axis) {
    const float sign = in.pick({-1.0f, 1.0f});
    for (float& component : std::span(directions[axis], rays)) component = std::copysign(component, sign);
  }
  return directions;
}

void trace(Input& in, Arrays& arrays, const TraceContext& scene, int32_t triCount) {
  const ImageSize block = {chooseBlockExtent(in), chooseBlockExtent(in)};
  // Negative extents reach the library but count as no rays here, so -1 by 8 needs no room.
  const int32_t rays = std::max(block.width, 0) * std::max(block.height, 0);
  const int query = in.between(0, 3);
  // Only the last query takes layers; the others have one result per ray.
  const int32_t layers = query == 3 ? std::min(in.value<int32_t>(-1, 5), 8) : 1;
  const int32_t results = rays * std::max(layers, 0);

  const float* origin = arrays.values<float>(3);
  float** directions = chooseDirections(in, arrays, rays);
  float* distances = arrays.values<float>(results, 0, 50);
  float** weights = arrays.planes(2, results);
  int32_t* hits = arrays.make<int32_t>(results);
  // Entries that a call leaves alone stay at -1, which passes the check at the end even when the
  // mesh has no triangles.
  std::fill_n(hits, results, -1);

  switch (query) {
    case 0:
      zelrIntersectMO_32f(arrays.planes(3, rays), directions, distances, weights, hits, &scene, block);
      break;
    case 1:
      zelrIntersectEyeSO_32f(origin, directions, distances, weights, hits, &scene, block);
      break;
    case 2:
      zelrIntersectAnySO_32f(origin, directions, hits, arrays.values<RayMask>(rays, -1, 2), block, &scene);
      break;
    default:
      zelrIntersectMultipleSO_32f(origin, directions, distances, weights, hits, block, layers, &scene);
  }
  require(std::all_of(hits, hits + results, [&](int32_t hit) { return hit < triCount; }),
          "a hit names a triangle");
}

}  // namespace

void fuzzRayTracing(Input& in, Arrays& arrays) {
  const WildMesh mesh(in, arrays);
  BoundBox box{};
  int32_t accelSize = 0;
  zelrTriangleAccelGetSize(&accelSize);
  require(accelSize == sizeof(TriangleAccel), "the records have the size that is reported");
  auto* accels = arrays.make<TriangleAccel>(mesh.triCount);
  zelrSetBoundBox_32f(mesh.vertices, mesh.vertCount, &box);
  zelrTriangleAccelInit(accels, mesh.vertices, mesh.triangles, mesh.triCount);
  zelrTriangleNormal_32f(mesh.vertices, mesh.triangles, arrays.make<float>(3 * mesh.triCount), mesh.triCount);

  const TraceContext scene = {&box, accels, buildTree(in, arrays, mesh)};
  if (scene.kdTree == nullptr) return;
  for (int blocks = in.between(1, 4); blocks > 0; --blocks) trace(in, arrays, scene, mesh.triCount);
}

}  // namespace zel::fuzz
