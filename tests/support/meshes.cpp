/*
 * Builds triangle meshes from walls, a model file or random numbers, and turns one into a scene
 * for ray tracing. Meshes keep three floats per vertex and four integers per triangle, the first
 * three being vertex numbers, so counts and offsets follow from the array lengths. A scene
 * computes the bounding box, the triangle records and the tree from one mesh and joins them in its
 * context.
 */
#include "support/meshes.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/random.h"

namespace zel::test {

Vertex Mesh::corner(int32_t triangle, int corner) const {
  const float* const vertex = &vertices[3 * triangles[4 * triangle + corner]];
  return {vertex[0], vertex[1], vertex[2]};
}

// Each triangle gets three vertices of its own, even where it shares an edge with another.
void Mesh::addTriangle(Vertex a, Vertex b, Vertex c) {
  const int32_t first = vertCount();
  for (const Vertex& vertex : {a, b, c}) vertices.insert(vertices.end(), vertex.begin(), vertex.end());
  triangles.insert(triangles.end(), {first, first + 1, first + 2, 0});
}

// Split along the diagonal from a to c, so the corners must follow one another round the quad.
void Mesh::addQuad(Vertex a, Vertex b, Vertex c, Vertex d) {
  addTriangle(a, b, c);
  addTriangle(a, c, d);
}

void Mesh::addWalls(BoundBox box) {
  const auto [x0, y0, z0, x1, y1, z1] = box;
  for (const float x : {x0, x1}) addQuad({x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1});
  for (const float y : {y0, y1}) addQuad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
  for (const float z : {z0, z1}) addQuad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

void Mesh::append(const Mesh& other, Vertex shift) {
  const int32_t first = vertCount();
  for (size_t i = 0; i < other.vertices.size(); ++i) vertices.push_back(other.vertices[i] + shift[i % 3]);
  for (const int32_t index : other.triangles) triangles.push_back(first + index);
}

Mesh bunny() {
  const std::string path = "/usr/share/glmark2/models/bunny.obj";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path + "; install glmark2-data");

  Mesh mesh;
  for (std::string line; std::getline(file, line);) {
    char* field = line.data() + 1;
    if (line.starts_with("v ")) {
      for (int i = 0; i < 3; ++i) mesh.vertices.push_back(std::strtof(field, &field));
    } else if (line.starts_with("f ")) {
      // OBJ files count vertices from 1. `strtol` moves `field` past each number, so the three
      // must be separated by blanks only.
      for (int i = 0; i < 3; ++i)
        mesh.triangles.push_back(static_cast<int32_t>(std::strtol(field, &field, 10)) - 1);
      mesh.triangles.push_back(0);
    }
  }
  return mesh;
}

Mesh bunnyInRoom() {
  Mesh mesh = bunny();
  mesh.addWalls(kRoom);
  return mesh;
}

Mesh fifteenBunnies() {
  constexpr float kSpacing = 2.25f;
  const Mesh one = bunny();
  Mesh mesh;
  for (const float row : {-1.0f, 0.0f, 1.0f}) {
    for (const float column : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f})
      mesh.append(one, {column * kSpacing, row * kSpacing, 0});
  }
  return mesh;
}

Mesh randomTriangles(int count, float size, uint32_t seed) {
  Random random(seed);
  const auto around = [&](Vertex centre, float reach) {
    for (float& coordinate : centre) coordinate += reach * random.value<float>();
    return centre;
  };
  Mesh mesh;
  for (int i = 0; i < count; ++i) {
    const Vertex centre = around({}, 1);
    // Braces draw the corners from left to right; as arguments of the call below, their order
    // would be up to the compiler.
    const Vertex corners[] = {around(centre, size), around(centre, size), around(centre, size)};
    mesh.addTriangle(corners[0], corners[1], corners[2]);
  }
  return mesh;
}

Scene::Scene(const Mesh& mesh, const void* params) : accels_(mesh.triCount()) {
  zelrSetBoundBox_32f(mesh.vertices.data(), mesh.vertCount(), &box_);
  zelrTriangleAccelInit(accels_.data(), mesh.vertices.data(), mesh.triangles.data(), mesh.triCount());

  KDTreeNode* root = nullptr;
  int32_t size = 0;
  const StatusCode status = zelrKDTreeBuildAlloc(&root, mesh.vertices.data(), mesh.triangles.data(),
                                                 mesh.vertCount(), mesh.triCount(), &size, params);
  if (status != StatusOk) throw std::runtime_error("the build returned " + std::to_string(status));
  // Takes ownership of the tree only once the build has succeeded. The context keeps plain
  // pointers into this object, which must therefore outlive it.
  tree_.reset(root);
  context_ = {&box_, accels_.data(), root};
}

}  // namespace zel::test
