/// The shapes of the affine warp. Pixel (X, Y) has its centre at the point (X, Y); y grows downwards.
#pragma once

#include <array>
#include <cstdint>

#include "image/kernels/contracts/calls.h"

namespace zel::image {

/// A pixel centre less than this far outside an edge counts as inside.
inline constexpr double kEdgeTolerance = 1e-13;

struct Vertex {
  double x, y;

  friend bool operator==(Vertex, Vertex) = default;
  friend Vertex operator-(Vertex a, Vertex b) { return {a.x - b.x, a.y - b.y}; }
};

/// Positive when `out` bends clockwise from `in`, as seen on the image.
inline double turn(Vertex in, Vertex out) { return in.x * out.y - out.x * in.y; }

/// The image of a rectangle lists its top-left, top-right, bottom-right and bottom-left corners.
using Quadrangle = std::array<Vertex, 4>;

/// The way that the corners of a convex shape run, as seen on the image.
enum class Orientation : int32_t { Anticlockwise = 0, Clockwise = 1 };

/// Consecutive columns or rows, both ends included.
struct IndexRange {
  int32_t first, last;

  bool empty() const { return last < first; }
};

/// The whole numbers from `low` to `high` that lie in `limits`, which start at 0 or more. None for NaN.
IndexRange wholeNumbersBetween(double low, double high, IndexRange limits);

constexpr IndexRange columnsOf(Bounds box) { return {box.xMin, box.xMax}; }
constexpr IndexRange rowsOf(Bounds box) { return {box.yMin, box.yMax}; }

/// False for NaN.
constexpr bool liesIn(Vertex point, Bounds box) {
  return point.x >= box.xMin && point.x <= box.xMax && point.y >= box.yMin && point.y <= box.yMax;
}

/// The smallest and the largest coordinates of a shape.
struct Extremes {
  Vertex low, high;
};

/// A quadrangle, or what clipping leaves of one.
class Polygon {
 public:
  Polygon() = default;
  explicit Polygon(const Quadrangle& quad) {
    for (const Vertex corner : quad) add(corner);
  }

  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Vertex operator[](int index) const { return vertices_[index]; }
  Vertex* begin() { return vertices_.data(); }
  Vertex* end() { return begin() + count_; }
  const Vertex* begin() const { return vertices_.data(); }
  const Vertex* end() const { return begin() + count_; }

  int indexAfter(int index) const { return index + 1 == count_ ? 0 : index + 1; }
  int indexBefore(int index) const { return (index == 0 ? count_ : index) - 1; }

  /// A full polygon drops the vertex.
  void add(Vertex vertex) {
    if (count_ < kCapacity) vertices_[count_++] = vertex;
  }

  /// The polygon must not be empty.
  Extremes extremes() const;

 private:
  /// A convex quadrangle clipped to two boxes has up to 12 vertices. Rounding can dent it and add more.
  static constexpr int kCapacity = 16;

  std::array<Vertex, kCapacity> vertices_{};
  int count_ = 0;
};

enum class QuadShape : int32_t {
  Degenerate = -5,  ///< A corner is repeated, or three lie on a line.
  NotConvex = -4,
  Anticlockwise = 0,
  Clockwise = 1,
};

QuadShape m6_ownpi_CheckQuad(const Quadrangle& quad);

constexpr bool isConvex(QuadShape shape) {
  return shape == QuadShape::Anticlockwise || shape == QuadShape::Clockwise;
}

constexpr Orientation orientationOf(QuadShape convexShape) { return static_cast<Orientation>(convexShape); }

}  // namespace zel::image
