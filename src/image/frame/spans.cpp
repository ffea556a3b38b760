/*
 * Turns a convex outline into one span of columns per destination row. The outline is clipped to
 * the destination first, and the table's rows come from the clipped extremes, so the first and
 * last record match the polygon the walk sees. Two chains then descend from the top vertex in
 * opposite index directions, and the orientation decides which of them is the left side. A missing
 * table stands both for an empty result and for a failed allocation.
 */
#include "image/frame/spans.h"

#include <algorithm>
#include <cmath>

#include "common/checked_size.h"
#include "image/frame/clipping.h"

namespace zel::image {
namespace {

/// One side of a polygon, walked down edge by edge from its top vertex.
class Chain {
 public:
  using Step = int (Polygon::*)(int) const;

  Chain(const Polygon& polygon, int top, Step step) : polygon_(polygon), step_(step), end_(top) {}

  double endY() const { return polygon_[end_].y; }
  bool meets(const Chain& other) const { return end_ == other.end_; }
  double xAt(double y) const { return (y - start_.y) * slope_ + start_.x; }

  /// Moves to the next edge that is not horizontal. False when it runs into `other` on the way.
  bool advance(const Chain& other) {
    // Skipping horizontal edges keeps the divisor of the slope from being zero. Meeting the other
    // chain along a horizontal edge means that a flat bottom, a point or a horizontal line has
    // been reached, so no rows remain below.
    do {
      start_ = polygon_[end_];
      end_ = (polygon_.*step_)(end_);
      if (endY() == start_.y && meets(other)) return false;
    } while (endY() == start_.y);
    const Vertex edge = polygon_[end_] - start_;
    slope_ = edge.x / edge.y;
    return true;
  }

 private:
  const Polygon& polygon_;
  Step step_;
  int end_;
  Vertex start_{};
  double slope_ = 0;
};

int topVertex(const Polygon& polygon) {
  const auto isHigher = [](Vertex a, Vertex b) { return a.y < b.y; };
  return static_cast<int>(std::min_element(polygon.begin(), polygon.end(), isHigher) - polygon.begin());
}

RowSpan spanBetween(double left, double right, IndexRange columns) {
  const IndexRange inside = wholeNumbersBetween(left, right, columns);
  return {inside.first, inside.last};
}

// Takes in a column that an edge misses by less than kEdgeTolerance. A left edge at 2 + e has the
// ceiling 3, and left + 1 - 3 leaves e, so a small e brings column 2 back. An edge exactly on a
// column leaves 1 and changes nothing. The final call limits the widened span to `columns`.
RowSpan tolerantSpanBetween(double left, double right, IndexRange columns) {
  double first = std::ceil(left);
  double last = std::floor(right);
  if (left + 1 - first < kEdgeTolerance) first -= 1;
  if (1 - right + last < kEdgeTolerance) last += 1;
  return spanBetween(first, last, columns);
}

// `rows` must not be empty. Both ends count, so rows 3 to 5 need three records. The result is null
// when the size does not fit 32 bits or the allocation fails.
Block<RowSpan> allocateSpans(IndexRange rows) {
  constexpr int kElementsPerSpan = sizeof(RowSpan) / sizeof(int32_t);
  const auto elements = ((CheckedSize(rows.last - rows.first) + 1) * kElementsPerSpan).toInt32();
  return Block<RowSpan>(elements ? reinterpret_cast<RowSpan*>(m6_zelsMalloc_32s(*elements)) : nullptr);
}

}  // namespace

void m6_ownpi_FindPerimeter(const Polygon& polygon, Orientation orientation, IndexRange columns,
                            SpanTable& table) {
  // This stands only for a point or a horizontal line, which have no edge to walk down.
  const double x0 = polygon[0].x;
  const double x1 = polygon[polygon.indexAfter(0)].x;
  // A lone point at x = 3.4 takes the bounds 3 and 3.4 and so yields column 3, where 3.4 to 3.4
  // would hold no whole number.
  table.spans[0] = polygon.size() == 1 ? spanBetween(std::floor(x0), x0, columns)
                                       : spanBetween(std::min(x0, x1), std::max(x0, x1), columns);

  const int top = topVertex(polygon);
  Chain backward(polygon, top, &Polygon::indexBefore);
  Chain forward(polygon, top, &Polygon::indexAfter);
  const Chain& left = orientation == Orientation::Clockwise ? backward : forward;
  const Chain& right = orientation == Orientation::Clockwise ? forward : backward;

  RowSpan* span = table.spans.get();
  double y = table.firstRow;
  do {
    // Both ends are read before either chain moves, so that chains ending at the same height both
    // advance. The first pass depends on this, as both start at the top vertex.
    const double backwardY = backward.endY();
    const double forwardY = forward.endY();
    if (backwardY <= forwardY && !backward.advance(forward)) return;
    if (forwardY <= backwardY && !forward.advance(backward)) return;

    // The limit of lastRow keeps the writes inside the table. `y` and `span` carry over between
    // passes, so each row is written once: with ends at 5.5 and 8, rows up to 5 use the present
    // edges and row 6 waits for the next pair.
    const double bottom = std::min({backward.endY(), forward.endY(), static_cast<double>(table.lastRow)});
    for (; y <= bottom; ++y) *span++ = tolerantSpanBetween(left.xAt(y), right.xAt(y), columns);
  } while (!backward.meets(forward));
}

std::optional<SpanTable> scanConvert(const Polygon& outline, Bounds dstBox, Orientation orientation) {
  const Polygon polygon = clipToDestination(outline, dstBox);
  if (polygon.empty()) return std::nullopt;

  const auto [low, high] = polygon.extremes();
  const IndexRange rows = wholeNumbersBetween(low.y, high.y, rowsOf(dstBox));
  if (rows.empty() || wholeNumbersBetween(low.x, high.x, columnsOf(dstBox)).empty()) return std::nullopt;

  SpanTable table{rows.first, rows.last, allocateSpans(rows)};
  if (!table.spans) return std::nullopt;
  m6_ownpi_FindPerimeter(polygon, orientation, columnsOf(dstBox), table);
  return table;
}

}  // namespace zel::image
