/// The surface-area build again, written plainly: one piece at a time, every key sorted, every plane
/// priced, in the order of operations that the build promises. The tests compare the library's bytes to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/meshes.h"

namespace zel::test::model {

using Point = std::array<float, 3>;
using Polygon = std::vector<Point>;

struct Box {
  Point min, max;

  float extent(int axis) const { return max[axis] - min[axis]; }
};

struct Piece {
  int32_t triangle;
  Polygon corners;
  std::array<int, 3> lowSlot, highSlot;  ///< The first of equal corners.

  Piece(int32_t itsTriangle, Polygon itsCorners);
  float lowest(int axis) const { return corners[lowSlot[axis]][axis]; }
  float highest(int axis) const { return corners[highSlot[axis]][axis]; }
  bool isPlanar(int axis) const { return lowest(axis) == highest(axis); }
};

/// Where the edge from `p` to `q` meets the plane at `plane` on `axis`.
Point crossing(const Point& p, const Point& q, int axis, float plane);

/// The triangle clipped to the box, slab by slab; fewer than three corners when it is dropped.
Polygon clipToBox(Polygon polygon, const Box& box);

/// The parts of `piece` below and above `split`; the piece must reach across it.
std::pair<Piece, Piece> cut(const Piece& piece, float split, int axis);

struct Candidate {
  double cost = 1.7976931348623157e308;
  float split = 0;
  int axis = -1;
  int32_t nLeft = 0, nRight = 0;
  int planarSide = 1;  ///< 0: the pieces in the plane go left.
};

/// The best plane along one axis from sorted keys, as the sweep finds it (`cost` includes e1 + e2).
Candidate sweep(const std::vector<float>& starts, const std::vector<float>& ends,
                const std::vector<float>& planars, float low, float high, float e1, float e2);

double leafCost(int32_t count, const Box& box);
float qualityFactor(float quality);

/// The node's split, or `axis` -1 when it stays a leaf.
Candidate bestSplit(const std::vector<Piece>& pieces, const Box& box, float qualityFactor);

/// The pieces of the root, in the order of the triangles, and the root's box.
std::vector<Piece> rootPieces(const Mesh& mesh, const std::optional<Box>& sceneBox, Box& rootBox);

/// The whole tree buffer, as 32-bit words.
std::vector<int32_t> buildTree(const Mesh& mesh, float quality, uint32_t maxDepth,
                               const std::optional<Box>& sceneBox = std::nullopt);

}  // namespace zel::test::model
