/// The last word on which pixels a warp writes. The spans come from the destination-side outline, whose
/// tolerances are in destination pixels; a matrix that shrinks the source enough makes them many source
/// pixels, and rounding of a huge outline can move its edges as far. So each span's ends are checked
/// against the source region itself.
#pragma once

#include "image/frame/spans.h"
#include "image/frame/transforms.h"

namespace zel::image {

/// How far, in source pixels, a pixel's point may lie outside the source region and still be written.
inline constexpr double kSourceMargin = 1e-6;

/// Narrows every span of `table` until the points of its end pixels under `back`, computed to twice
/// the precision of a double, lie within kSourceMargin of `region`. Spans of an ordinary matrix stay as they
/// are. False when the table had pixels and none is left.
bool keepWithinSource(SpanTable& table, const AffineCoeffs& back, Bounds region);

}  // namespace zel::image
