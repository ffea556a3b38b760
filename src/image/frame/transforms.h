/// Affine maps between rectangles and quadrangles.
#pragma once

#include "image/frame/arguments.h"
#include "image/frame/polygon.h"

namespace zel::image {

/// Maps (x, y) to (c00 x + c01 y + c02, c10 x + c11 y + c12).
struct AffineCoeffs {
  double c00, c01, c02;
  double c10, c11, c12;
};

/// A map that was fitted to a quadrangle, and the way that quadrangle turns at its second corner.
struct FittedMap {
  AffineCoeffs coeffs;
  Orientation orientation;
};

/// True when `b` is within a relative 1e-10 of `a`; an absolute 1e-10 when `a` is all but zero.
bool nearlyEqual(double a, double b);

inline bool isSingular(const AffineCoeffs& m) { return nearlyEqual(m.c00 * m.c11, m.c01 * m.c10); }

/// `m` must not be singular.
AffineCoeffs inverseOf(const AffineCoeffs& m);

/// The image of a rectangle's corner pixels.
Quadrangle m6_ownpi_WarpAffineRect(const AffineCoeffs& coeffs, Bounds rect);

/// The same with checks: StatusBadSize, or StatusSingularMatrix with a `quad` that is not convex.
StatusCode m6_zeliGetAffineQuad(ImageRect srcRoi, Quadrangle& quad, const AffineCoeffs& coeffs);

// The maps below pair the first three corners of two shapes, which must not lie on a line.

/// The destination-to-source map of a warp that takes `srcBox` onto `quad`.
FittedMap mapBackToSource(Bounds srcBox, const Quadrangle& quad);

enum class Direction { QuadToRect, RectToQuad };
FittedMap m6_ownpi_GetAffineTransform(Bounds rect, const Quadrangle& quad, Direction direction);

/// The map that takes `from` onto `to`, and the orientation of `from`.
FittedMap m6_ownpi_GetAffineTransformQ(const Quadrangle& to, const Quadrangle& from);

/// One row of a perspective map: (x0 + i dx) / (w0 + i dw) for i below `count`, then the same for y.
void m6_ownpi_WarpPC(float* coords, int32_t count, double w0, double dw, double x0, double dx, double y0,
                     double dy);

}  // namespace zel::image
