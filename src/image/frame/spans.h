/// Scan conversion: the destination pixels that a warp writes, as one span of columns per row.
#pragma once

#include <optional>

#include "frame/memory.h"
#include "image/frame/polygon.h"
#include "image/kernels/contracts/calls.h"

namespace zel::image {

/// Record i belongs to row `firstRow` + i. No span leaves the destination region; some may be empty.
struct SpanTable {
  int32_t firstRow;
  int32_t lastRow;
  Block<RowSpan> spans;
};

/// Fills every record of `table` from a clipped polygon that reaches from its first row to its last.
void m6_ownpi_FindPerimeter(const Polygon& polygon, Orientation orientation, IndexRange columns,
                            SpanTable& table);

/// The pixels of `dstBox` whose centres lie in a convex outline. Nothing when no row or no column of the
/// box lies between the extremes of the clipped outline, or when the table cannot be allocated.
std::optional<SpanTable> scanConvert(const Polygon& outline, Bounds dstBox, Orientation orientation);

inline std::optional<SpanTable> m6_ownpi_ClipQuad(const Quadrangle& quad, Bounds dstBox,
                                                  Orientation orientation) {
  return scanConvert(Polygon(quad), dstBox, orientation);
}

}  // namespace zel::image
