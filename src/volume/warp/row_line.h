/// The line that a destination row of the affine warp traces through the source, and the part of it
/// that lies inside the region.
#pragma once

#include "common/rounding.h"
#include "volume/warp/lanes.h"
#include "volume/warp/source.h"

namespace zel::warp {

/// Destination columns from `begin` up to, but without, `end`.
struct Span {
  int64_t begin, end;

  bool empty() const { return begin >= end; }
};

/// One source coordinate as a function of the destination column. Rounding keeps it monotonic, so
/// the columns that fall within a range are consecutive.
struct AxisLine {
  double origin, slope;

  double at(int64_t column) const { return origin + slope * static_cast<double>(column); }
  Double4 at(Double4 columns) const { return origin + slope * columns; }

  /// Exactly those columns of `span` for which low <= at(column) <= high.
  Span within(Span span, double low, double high) const {
    if (slope < 0) return AxisLine{-origin, -slope}.risingWithin(span, -high, -low);
    return risingWithin(span, low, high);
  }

 private:
  Span risingWithin(Span span, double low, double high) const {
    const double first = at(span.begin), last = at(span.end - 1);
    const bool overlaps = first <= high && last >= low;  // Never, if the line is not finite.
    if (span.empty() || !overlaps) return {};
    return {first >= low ? span.begin : crossing(span, low, [&](double value) { return value >= low; }),
            last <= high ? span.end : crossing(span, high, [&](double value) { return value > high; })};
  }

  /// The first column that is past `bound`. The division only guesses; at() decides.
  template <class IsPast>
  int64_t crossing(Span span, double bound, const IsPast& isPast) const {
    auto column = static_cast<int64_t>(clampOrLow(
        (bound - origin) / slope + 1, static_cast<double>(span.begin), static_cast<double>(span.end)));
    while (column > span.begin && isPast(at(column - 1))) --column;
    while (column < span.end && !isPast(at(column))) ++column;
    return column;
  }
};

struct RowLine {
  AxisLine x, y, z;

  Points<Double4> at(Double4 columns) const { return {x.at(columns), y.at(columns), z.at(columns)}; }

  Span within(Span span, const Bounds& region) const {
    span = z.within(span, region.zMin, region.zMax);
    span = y.within(span, region.yMin, region.yMax);
    return x.within(span, region.xMin, region.xMax);
  }

  /// True for every row of a zoom, a shift or a mirror image.
  bool followsSourceRow() const { return y.slope == 0 && z.slope == 0; }

  /// The points of a span that is not empty, on a line that follows a source row.
  Segment segment(Span span) const {
    const double first = x.at(span.begin), last = x.at(span.end - 1);
    return {std::min(first, last), std::max(first, last), y.at(span.begin), z.at(span.begin)};
  }
};

}  // namespace zel::warp
