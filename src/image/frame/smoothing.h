/// Softens the stair steps along the slanted edges of a warped region. Only the destination is read.
#pragma once

#include "image/frame/arguments.h"
#include "image/frame/polygon.h"

namespace zel::image {

/// An image that is changed in place.
struct Canvas {
  void* pDst;  ///< Pixel (0, 0), or the array of plane pointers.
  int32_t dstStep;
  FormatCode format;
};

struct PixelPosition {
  int32_t x, y;
};

/// `target` = w1 `target` + w2 `partner` in every channel, the fourth of AC4 included. The weights sum
/// to 1. Integers are rounded with halves away from zero.
void m6_ownpi_SmoothPel(const Canvas& canvas, PixelPosition target, PixelPosition partner, double w1,
                        double w2);

/// Wherever a slanted edge of `quad` passes between two pixel centres of `dstBox`, blends the inner
/// pixel into the outer one: the more, the closer the edge passes to the outer one.
void m6_ownpi_SmoothBorder(const Canvas& canvas, const Quadrangle& quad, Bounds dstBox,
                           Orientation orientation);

}  // namespace zel::image
