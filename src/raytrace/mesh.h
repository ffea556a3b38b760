/// The caller's vertex and triangle arrays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zel {

inline constexpr int kAxes = 3;
inline constexpr int kTriangleCorners = 3;

struct TriangleIndices {
  std::array<int32_t, kTriangleCorners> corners;
  int32_t unused;
};

struct MeshView {
  const float* vertices;
  const int32_t* triangles;

  int32_t vertexIndex(ptrdiff_t triangle, int corner) const {
    constexpr ptrdiff_t kWordsPerTriangle = sizeof(TriangleIndices) / sizeof(int32_t);
    return triangles[triangle * kWordsPerTriangle + corner];
  }

  /// The x, y and z of one corner of a triangle.
  const float* vertex(ptrdiff_t triangle, int corner) const {
    return vertices + ptrdiff_t{kAxes} * vertexIndex(triangle, corner);
  }
};

}  // namespace zel
