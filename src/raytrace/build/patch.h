/// A piece: the convex part of one triangle that lies within a node's box.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/abi.h"
#include "raytrace/mesh.h"

namespace zel {

/// The x, y and z of a vertex, in the caller's array or made by the build. All three are finite.
using VertexRef = const float*;

/// Entries `axis` and `axis + 1` are the two other axes.
inline constexpr int _next_idx[] = {1, 2, 0, 1, 2};

/// A box whose sides are indexed by axis.
struct Box {
  std::array<float, kAxes> min, max;

  float extent(int axis) const { return max[axis] - min[axis]; }
};

struct Patch {
  static constexpr int kFieldBits = 5;
  static constexpr int kFieldMask = (1 << kFieldBits) - 1;

  /// A triangle within a box has at most nine corners; the rest is room for rounding.
  static constexpr int kMaxVertices = kFieldMask;
  static constexpr int32_t kMaxTriangles = 1 << (31 - kFieldBits);

  int32_t header;        ///< The triangle's index above the vertex count.
  int32_t extremeSlots;  ///< The positions of the largest x, y, z, then of the smallest. The first of equals.
  VertexRef* vertexRefs;  ///< In order along the boundary.

  int32_t triangle() const { return header >> kFieldBits; }
  int vertexCount() const { return header & kFieldMask; }

  int highestSlot(int axis) const { return (extremeSlots >> (kFieldBits * axis)) & kFieldMask; }
  int lowestSlot(int axis) const { return highestSlot(kAxes + axis); }
  float highest(int axis) const { return vertexRefs[highestSlot(axis)][axis]; }
  float lowest(int axis) const { return vertexRefs[lowestSlot(axis)][axis]; }
};

static_assert(!kIs32Bit || sizeof(Patch) == 12);

}  // namespace zel
