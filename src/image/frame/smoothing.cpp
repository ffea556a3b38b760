/*
 * Clips a quadrangle to the destination box and softens its slanted edges in place. Each edge is
 * walked along its longer axis, and where it passes between two pixel centres the outer pixel
 * becomes a weighted mean of both. Shallow edges use the same walk with x and y exchanged. Edges
 * are processed in turn on the same image, so a later blend can read what an earlier one wrote.
 */
#include "image/frame/smoothing.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/rounding.h"
#include "common/rows.h"
#include "image/frame/clipping.h"

namespace zel::image {
namespace {

template <class T>
T toElement(double value) {
  if constexpr (std::is_integral_v<T>) {
    // Half is added with the value's own sign before truncation, so 2.5 gives 3 and -2.5 gives -3.
    // There is no clamp: a mean whose weights sum to 1 stays within the range of its two inputs.
    return static_cast<T>(truncateToInt(value + std::copysign(0.5, value)));
  } else {
    return static_cast<T>(value);
  }
}

template <class T>
void blendPixel(const Canvas& canvas, PixelPosition target, PixelPosition partner, double w1, double w2) {
  const Layout layout = canvas.format.layout();
  const ptrdiff_t stride = pixelStrideOf(layout);
  // A planar image has one value per plane, while an interleaved pixel is covered over its full
  // stride.
  const ptrdiff_t values = isPlanar(layout) ? channelCountOf(layout) : stride;
  for (int k = 0; k < values; ++k) {
    T* const origin = isPlanar(layout) ? planeOf<T>(canvas.pDst, k) : static_cast<T*>(canvas.pDst) + k;
    const Rows<T> channel{origin, canvas.dstStep};
    T& value = channel[target.y][target.x * stride];
    value = toElement<T>(value * w1 + channel[partner.y][partner.x * stride] * w2);
  }
}

Vertex transposed(Vertex point) { return {point.y, point.x}; }
Bounds transposed(Bounds box) { return {box.yMin, box.xMin, box.yMax, box.xMax}; }

/// Calls `blend(row, outerColumn, innerColumn, crossing)` for each row that a steep edge crosses between
/// two pixel centres of `box`.
template <class Blend>
void forEachCrossing(Vertex from, Vertex to, Bounds box, bool clockwise, const Blend& blend) {
  const Vertex edge = to - from;
  // The edge is at least as long in y as in x here, after any transposing, so the divisor is not
  // zero and the slope stays within -1 to 1.
  const double slope = edge.x / edge.y;
  // With y growing downwards, the right side of a clockwise shape runs down, so a descending edge
  // has the outside on its right. Reversing either the edge or the orientation swaps the sides.
  const bool outsideIsRight = (edge.y > 0) == clockwise;
  const IndexRange rows = wholeNumbersBetween(std::min(from.y, to.y), std::max(from.y, to.y), rowsOf(box));
  // Counting in double lets the loop end even if the last row is the largest 32-bit integer.
  for (double y = rows.first; y <= rows.last; ++y) {
    const double crossing = (y - from.y) * slope + from.x;
    // A crossing on a whole number runs through a pixel centre and leaves nothing to blend. Any
    // other crossing inside the box has both neighbouring columns inside it too, so the blend
    // needs no further bounds check.
    if (!liesIn({crossing, y}, box) || crossing == std::floor(crossing)) continue;
    const int32_t left = truncateToInt(crossing);
    const int32_t right = left + 1;
    blend(truncateToInt(y), outsideIsRight ? right : left, outsideIsRight ? left : right, crossing);
  }
}

void smoothEdge(const Canvas& canvas, Vertex from, Vertex to, Bounds dstBox, bool clockwise) {
  const Vertex edge = to - from;
  // Edges parallel to an axis make no stair steps. The edges that clipping lays along the sides of
  // the box leave here as well.
  if (edge.x == 0 || edge.y == 0) return;

  const bool steep = std::abs(edge.y) > std::abs(edge.x);
  const auto blend = [&](int32_t line, int32_t outer, int32_t inner, double crossing) {
    // The walk of a shallow edge reports columns as lines, so this swaps the coordinates back.
    const auto at = [=](int32_t i) { return steep ? PixelPosition{i, line} : PixelPosition{line, i}; };
    // With the outer pixel at 8, the inner at 7 and a crossing at 7.25, the outer keeps 0.75 of
    // itself and takes 0.25 of the inner.
    m6_ownpi_SmoothPel(canvas, at(outer), at(inner), std::abs(crossing - outer), std::abs(crossing - inner));
  };
  if (steep) {
    forEachCrossing(from, to, dstBox, clockwise, blend);
  } else {
    // A shallow edge is a steep one of the transposed image, where the corners run the other way.
    forEachCrossing(transposed(from), transposed(to), transposed(dstBox), !clockwise, blend);
  }
}

}  // namespace

void m6_ownpi_SmoothPel(const Canvas& canvas, PixelPosition target, PixelPosition partner, double w1,
                        double w2) {
  // In the order of ElementType.
  static constexpr std::array kBlends{blendPixel<uint8_t>, blendPixel<float>, blendPixel<uint16_t>,
                                      blendPixel<double>, blendPixel<int16_t>};
  kBlends[static_cast<size_t>(canvas.format.type())](canvas, target, partner, w1, w2);
}

void m6_ownpi_SmoothBorder(const Canvas& canvas, const Quadrangle& quad, Bounds dstBox,
                           Orientation orientation) {
  constexpr int kFewestVerticesOfAnArea = 3;
  const Polygon polygon = clipToDestination(Polygon(quad), dstBox);
  if (polygon.size() < kFewestVerticesOfAnArea) return;
  // The last vertex is joined to the first, which closes the outline.
  for (int i = 0; i < polygon.size(); ++i) {
    smoothEdge(canvas, polygon[i], polygon[polygon.indexAfter(i)], dstBox,
               orientation == Orientation::Clockwise);
  }
}

}  // namespace zel::image
