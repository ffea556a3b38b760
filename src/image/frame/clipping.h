/// Sutherland-Hodgman clipping of a convex polygon to a box of pixel centres.
#pragma once

#include "image/frame/polygon.h"

namespace zel::image {

// One half-plane each. `extreme` is the polygon's farthest coordinate on the side that is cut; when it
// is within the bound, the polygon comes back as it is.
Polygon m6_ownpi_ClipUpper(const Polygon& polygon, double extreme, int32_t bound);  ///< Keeps y >= bound.
Polygon m6_ownpi_ClipLower(const Polygon& polygon, double extreme, int32_t bound);  ///< Keeps y <= bound.
Polygon m6_ownpi_ClipLeft(const Polygon& polygon, double extreme, int32_t bound);   ///< Keeps x >= bound.
Polygon m6_ownpi_ClipRight(const Polygon& polygon, double extreme, int32_t bound);  ///< Keeps x <= bound.

/// The part of a polygon inside `box`, which may be a line or a point. It is empty when a coordinate is
/// not finite. The crossing points of very long edges are inexact and may lie outside the box.
Polygon m6_ownpi_ClipPolygon(const Polygon& polygon, Bounds box);

/// Clips a warped outline to the destination region. Coordinates within kEdgeTolerance of a whole number
/// move onto it first, so that the residue of a sine or cosine does not cost a border row.
Polygon clipToDestination(Polygon outline, Bounds dstBox);

}  // namespace zel::image
