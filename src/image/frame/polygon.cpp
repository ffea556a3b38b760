/*
 * Holds the geometry that clipping and smoothing build on: cutting a real interval to whole
 * indexes, bounding a polygon, and classifying a quadrangle by how its corners turn.
 */
#include "image/frame/polygon.h"

#include <algorithm>
#include <cmath>

namespace zel::image {

IndexRange wholeNumbersBetween(double low, double high, IndexRange limits) {
  // With the computed value first, max and min hand a NaN on to the comparison.
  const double first = std::max<double>(std::ceil(low), limits.first);
  const double last = std::min<double>(std::floor(high), limits.last);
  // The limits are applied while the values are still doubles, so the casts cannot overflow. From
  // 1.2 to 4.7 with limits 0 to 3, the result is 2 to 3.
  if (first <= last) return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
  return {limits.first, limits.first - 1};
}

Extremes Polygon::extremes() const {
  Vertex low = vertices_[0];
  Vertex high = low;
  for (const Vertex vertex : *this) {
    low = {std::min(low.x, vertex.x), std::min(low.y, vertex.y)};
    high = {std::max(high.x, vertex.x), std::max(high.y, vertex.y)};
  }
  return {low, high};
}

QuadShape m6_ownpi_CheckQuad(const Quadrangle& quad) {
  constexpr int kCorners = std::tuple_size_v<Quadrangle>;
  int clockwiseTurns = 0;
  for (int k = 0; k < kCorners; ++k) {
    const Vertex corner = quad[(k + 1) % kCorners];
    const double bend = turn(corner - quad[k], quad[(k + 2) % kCorners] - corner);
    if (bend == 0) return QuadShape::Degenerate;
    if (bend > 0) ++clockwiseTurns;
  }
  // The square (0,0), (4,0), (4,4), (0,4) bends by +16 at each corner and is clockwise. A bow tie
  // has two turns each way, so it is not convex.
  if (clockwiseTurns == kCorners) return QuadShape::Clockwise;
  return clockwiseTurns == 0 ? QuadShape::Anticlockwise : QuadShape::NotConvex;
}

}  // namespace zel::image
