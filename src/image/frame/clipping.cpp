/*
 * Cuts a polygon to a box by running it through four half-plane clips, each working on the result
 * of the one before. Polygons with a non-finite coordinate or wholly beyond one side become empty,
 * and those wholly inside skip the cutting. Warped outlines enter through a step that first moves
 * nearly whole coordinates onto whole numbers.
 */
#include "image/frame/clipping.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zel::image {
namespace {

double snapped(double coordinate) {
  const double whole = std::rint(coordinate);
  // The tolerance is absolute: 3.00000000000001 becomes 3, while 3.001 stays as it is.
  return std::abs(coordinate - whole) < kEdgeTolerance ? whole : coordinate;
}

/// Cuts away the points whose coordinate `Cut` is `Beyond` the bound; `Along` is the other coordinate.
template <double Vertex::*Cut, double Vertex::*Along, class Beyond>
Polygon clipToHalfPlane(const Polygon& polygon, double extreme, double bound) {
  // Both tests are strict, so a vertex exactly on the bound is neither inside nor outside. It is
  // kept as a vertex, and its edges add no crossing that would repeat it.
  const auto isOutside = [=](double coordinate) { return Beyond{}(coordinate, bound); };
  const auto isInside = [=](double coordinate) { return Beyond{}(bound, coordinate); };
  if (!isOutside(extreme)) return polygon;

  Polygon kept;
  // Each step adds the crossing before the end of the edge, so the result runs the same way round
  // as the input. Edge smoothing relies on that to tell the outer side.
  for (int i = 0; i < polygon.size(); ++i) {
    const Vertex from = polygon[i];
    const Vertex to = polygon[polygon.indexAfter(i)];
    if ((isInside(from.*Cut) && isOutside(to.*Cut)) || (isOutside(from.*Cut) && isInside(to.*Cut))) {
      // The ends lie strictly on opposite sides, so the divisor is not zero. From (0, -2) to (4,
      // 2) with the bound y = 0, x is 0 + 2 * 4 / 4 = 2.
      const Vertex edge = to - from;
      Vertex crossing{};
      crossing.*Cut = bound;
      // Snapped, or rounding would lose the pixel where an edge runs through a corner of the box.
      crossing.*Along = snapped(from.*Along + (bound - from.*Cut) * edge.*Along / edge.*Cut);
      kept.add(crossing);
    }
    if (!isOutside(to.*Cut)) kept.add(to);
  }
  return kept;
}

bool isFinite(const Polygon& polygon) {
  return std::all_of(polygon.begin(), polygon.end(),
                     [](Vertex vertex) { return std::isfinite(vertex.x) && std::isfinite(vertex.y); });
}

/// The last vertex may still repeat the first.
Polygon withoutRepeats(const Polygon& polygon) {
  Polygon distinct;
  for (int i = 0; i < polygon.size(); ++i) {
    if (i == 0 || polygon[i] != polygon[i - 1]) distinct.add(polygon[i]);
  }
  return distinct;
}

}  // namespace

Polygon m6_ownpi_ClipUpper(const Polygon& polygon, double extreme, int32_t bound) {
  return clipToHalfPlane<&Vertex::y, &Vertex::x, std::less<>>(polygon, extreme, bound);
}

Polygon m6_ownpi_ClipLower(const Polygon& polygon, double extreme, int32_t bound) {
  return clipToHalfPlane<&Vertex::y, &Vertex::x, std::greater<>>(polygon, extreme, bound);
}

Polygon m6_ownpi_ClipLeft(const Polygon& polygon, double extreme, int32_t bound) {
  return clipToHalfPlane<&Vertex::x, &Vertex::y, std::less<>>(polygon, extreme, bound);
}

Polygon m6_ownpi_ClipRight(const Polygon& polygon, double extreme, int32_t bound) {
  return clipToHalfPlane<&Vertex::x, &Vertex::y, std::greater<>>(polygon, extreme, bound);
}

Polygon m6_ownpi_ClipPolygon(const Polygon& polygon, Bounds box) {
  if (polygon.empty() || !isFinite(polygon)) return {};
  const auto [low, high] = polygon.extremes();
  if (high.y < box.yMin || low.y > box.yMax || high.x < box.xMin || low.x > box.xMax) return {};
  if (liesIn(low, box) && liesIn(high, box)) return polygon;

  // The extremes of the uncut polygon serve all four cuts. A cut that earlier ones made needless
  // still runs, but it keeps every vertex and only starts the list one vertex later.
  Polygon clipped = m6_ownpi_ClipUpper(polygon, low.y, box.yMin);
  clipped = m6_ownpi_ClipLower(clipped, high.y, box.yMax);
  clipped = m6_ownpi_ClipLeft(clipped, low.x, box.xMin);
  clipped = m6_ownpi_ClipRight(clipped, high.x, box.xMax);
  return isFinite(clipped) ? withoutRepeats(clipped) : Polygon{};  // A crossing can overflow.
}

Polygon clipToDestination(Polygon outline, Bounds dstBox) {
  for (Vertex& corner : outline) corner = {snapped(corner.x), snapped(corner.y)};
  return m6_ownpi_ClipPolygon(outline, dstBox);
}

}  // namespace zel::image
