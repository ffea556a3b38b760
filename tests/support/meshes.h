/// Triangle meshes for the ray-tracing tests and benchmarks, and a scene built from one.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "zelrt.h"

namespace zel::test {

using Vertex = std::array<float, 3>;

struct Mesh {
  std::vector<float> vertices;     ///< Three per vertex.
  std::vector<int32_t> triangles;  ///< Four per triangle.

  int32_t vertCount() const { return static_cast<int32_t>(vertices.size() / 3); }
  int32_t triCount() const { return static_cast<int32_t>(triangles.size() / 4); }
  Vertex corner(int32_t triangle, int corner) const;

  void addTriangle(Vertex a, Vertex b, Vertex c);
  void addQuad(Vertex a, Vertex b, Vertex c, Vertex d);
  /// The twelve triangles of the box's faces.
  void addWalls(BoundBox box);
  void append(const Mesh& other, Vertex shift = {});
};

/// About 70,000 triangles within -1..1 on each axis, y up.
Mesh bunny();

inline constexpr BoundBox kRoom = {-4, -1, -4, 4, 3, 4};

/// The bunny inside the walls of kRoom, which are the last twelve triangles.
Mesh bunnyInRoom();

/// Five by three bunnies in the plane z = 0, 2.25 apart around the origin: about a million triangles.
Mesh fifteenBunnies();

/// `count` triangles that reach up to `size` from random points within -1..1 on each axis.
Mesh randomTriangles(int count, float size, uint32_t seed = 1);

inline constexpr KDTreeBuildParamsSimple kOneLeaf = {KDTreeTagSimple, 0};
inline constexpr KDTreeBuildParamsPSAH kBestTree = {KDTreeTagPSAH, 50, 1.0f, 512, nullptr};

using Tree = std::unique_ptr<KDTreeNode, decltype(&zelrKDTreeFree)>;

/// Owns all that a TraceContext points to. Throws if the build fails.
class Scene {
 public:
  explicit Scene(const Mesh& mesh, const KDTreeBuildParamsPSAH& params = kBestTree) : Scene(mesh, &params) {}
  Scene(const Mesh& mesh, const KDTreeBuildParamsSimple& params) : Scene(mesh, &params) {}
  Scene(const Scene&) = delete;

  const TraceContext* context() const { return &context_; }

 private:
  Scene(const Mesh& mesh, const void* params);

  BoundBox box_{};
  std::vector<TriangleAccel> accels_;
  Tree tree_{nullptr, zelrKDTreeFree};
  TraceContext context_{};
};

}  // namespace zel::test
