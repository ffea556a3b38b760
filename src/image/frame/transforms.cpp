// Sums are grouped as they are on purpose: the last bit of a coefficient can decide a nearest pixel.
#include "image/frame/transforms.h"

#include <cmath>

namespace zel::image {
namespace {

Vertex vertexAt(int32_t x, int32_t y) { return {static_cast<double>(x), static_cast<double>(y)}; }

Vertex diagonalOf(Bounds rect) { return vertexAt(rect.xMax, rect.yMax) - vertexAt(rect.xMin, rect.yMin); }

// Zero counts as anticlockwise.
Orientation orientationBySign(double bend) {
  return bend > 0 ? Orientation::Clockwise : Orientation::Anticlockwise;
}

// Corners 0, 1 and 2 of `quad` are the images of (xMin, yMin), (xMax, yMin) and (xMax, yMax). Each
// edge is divided by the extent it covers: columns 0 to 4 mapped onto an edge of (8, 0) give c00 =
// 2. Both extents are divisors, so `rect` needs more than one column and row.
FittedMap mapRectToQuad(Bounds rect, const Quadrangle& quad) {
  const Vertex across = quad[1] - quad[0];
  const Vertex down = quad[2] - quad[1];
  const double perColumn = 1 / diagonalOf(rect).x;
  const double perRow = 1 / diagonalOf(rect).y;

  AffineCoeffs m{};
  m.c00 = across.x * perColumn;
  m.c01 = down.x * perRow;
  m.c02 = quad[0].x - m.c01 * rect.yMin - m.c00 * rect.xMin;
  m.c10 = across.y * perColumn;
  m.c11 = down.y * perRow;
  m.c12 = quad[0].y - m.c10 * rect.xMin - m.c11 * rect.yMin;
  return {m, orientationBySign(turn(across, down))};
}

/// A point in homogeneous coordinates.
struct Projective {
  double x, y, w;

  friend Projective operator+(Projective a, Projective b) { return {a.x + b.x, a.y + b.y, a.w + b.w}; }
};

}  // namespace

bool nearlyEqual(double a, double b) {
  constexpr double kAllButZero = 1e-200;
  constexpr double kTolerance = 1e-10;
  // The difference is measured against `a`, so the arguments are not interchangeable near the
  // limit. For 100 and 100 + 5e-9 the ratio is 5e-11, which passes. The switch to `b` alone avoids
  // dividing by zero.
  return std::abs(std::abs(a) > kAllButZero ? (a - b) / a : b) <= kTolerance;
}

// The translation is the old one taken back through the inverted linear part. For x' = 2x + 4 and
// y' = y the scale is 0.5, so c00 becomes 0.5 and c02 becomes (0 - 4) * 0.5 = -2.
AffineCoeffs inverseOf(const AffineCoeffs& m) {
  const double scale = 1 / (m.c00 * m.c11 - m.c01 * m.c10);
  return {m.c11 * scale,  -m.c01 * scale, (m.c01 * m.c12 - m.c11 * m.c02) * scale,
          -m.c10 * scale, m.c00 * scale,  (m.c10 * m.c02 - m.c00 * m.c12) * scale};
}

Quadrangle m6_ownpi_WarpAffineRect(const AffineCoeffs& coeffs, Bounds rect) {
  const auto imageOf = [&m = coeffs](double x, double y) {
    return Vertex{m.c00 * x + m.c01 * y + m.c02, m.c10 * x + m.c11 * y + m.c12};
  };
  // The corners run around the rectangle. The fitting functions rely on this order when they take
  // corner 0 to 1 as the edge along a row and corner 1 to 2 as the edge along a column.
  return {imageOf(rect.xMin, rect.yMin), imageOf(rect.xMax, rect.yMin), imageOf(rect.xMax, rect.yMax),
          imageOf(rect.xMin, rect.yMax)};
}

StatusCode m6_zeliGetAffineQuad(ImageRect srcRoi, Quadrangle& quad, const AffineCoeffs& coeffs) {
  if (!isValid(srcRoi)) return StatusBadSize;
  quad = m6_ownpi_WarpAffineRect(coeffs, boundsOf(srcRoi));
  return isConvex(m6_ownpi_CheckQuad(quad)) ? StatusOk : StatusSingularMatrix;
}

// Gives the inverse of mapRectToQuad directly from the edges, without dividing by the rectangle's
// extents. For a box from 0 to 4 each way and corners (10, 10), (18, 10), (18, 18), the turn is 64
// and xScale is 4 / 64, so c00 = 8 / 16 = 0.5 and c02 = -5, which takes x = 18 back to 4.
FittedMap mapBackToSource(Bounds srcBox, const Quadrangle& quad) {
  const Vertex across = quad[1] - quad[0];
  const Vertex down = quad[2] - quad[1];
  const double perArea = 1 / turn(across, down);
  const double xScale = diagonalOf(srcBox).x * perArea;
  const double yScale = diagonalOf(srcBox).y * perArea;

  AffineCoeffs m{};
  m.c00 = down.y * xScale;
  m.c01 = -(down.x * xScale);
  m.c02 = srcBox.xMin - m.c00 * quad[0].x - m.c01 * quad[0].y;
  m.c10 = -(across.y * yScale);
  m.c11 = across.x * yScale;
  m.c12 = srcBox.yMin - m.c10 * quad[0].x - m.c11 * quad[0].y;
  // Not the turn's own sign: a turn that overflows to infinity has the reciprocal 0.
  return {m, orientationBySign(perArea)};
}

FittedMap m6_ownpi_GetAffineTransform(Bounds rect, const Quadrangle& quad, Direction direction) {
  if (direction == Direction::RectToQuad) return mapRectToQuad(rect, quad);
  FittedMap map = mapBackToSource(rect, quad);
  // The warp's own map subtracts these two terms in the other order, and takes its orientation from the
  // reciprocal of the turn; this transform takes the turn's own sign.
  map.coeffs.c02 = rect.xMin - map.coeffs.c01 * quad[0].y - map.coeffs.c00 * quad[0].x;
  map.orientation = orientationBySign(turn(quad[1] - quad[0], quad[2] - quad[1]));
  return map;
}

// Solves for the linear part that carries both edges of `from` onto those of `to`, then fixes the
// translation at the third corner. Swapping the arguments gives the inverse map.
FittedMap m6_ownpi_GetAffineTransformQ(const Quadrangle& to, const Quadrangle& from) {
  const Vertex fromAcross = from[1] - from[0];
  const Vertex fromDown = from[2] - from[1];
  const Vertex toAcross = to[1] - to[0];
  const Vertex toDown = to[2] - to[1];
  const double scale = 1 / turn(fromAcross, fromDown);

  AffineCoeffs m{};
  m.c00 = (fromDown.y * toAcross.x - fromAcross.y * toDown.x) * scale;
  m.c01 = (fromAcross.x * toDown.x - fromDown.x * toAcross.x) * scale;
  m.c02 = to[2].x - m.c00 * from[2].x - m.c01 * from[2].y;
  m.c10 = (fromDown.y * toAcross.y - fromAcross.y * toDown.y) * scale;
  m.c11 = (fromAcross.x * toDown.y - fromDown.x * toAcross.y) * scale;
  m.c12 = to[2].y - m.c10 * from[2].x - m.c11 * from[2].y;
  return {m, orientationBySign(scale)};
}

// `coords` must hold twice `count` floats: all x values, then all y values. The numerators and the
// denominator advance by addition, and the division comes last.
void m6_ownpi_WarpPC(float* coords, int32_t count, double w0, double dw, double x0, double dx, double y0,
                     double dy) {
  const auto store = [=](ptrdiff_t i, Projective point, double inverseW) {
    coords[i] = static_cast<float>(point.x * inverseW);
    coords[count + i] = static_cast<float>(point.y * inverseW);
  };
  const Projective step{dx, dy, dw};
  Projective even{x0, y0, w0};
  Projective odd = even + step;
  int32_t i = 0;
  for (; i + 1 < count; i += 2) {
    // Multiplying by the partner's w cancels it: odd.w / (even.w * odd.w) is 1 / even.w. Both
    // denominators must be nonzero, because a zero in one also spoils its partner.
    const double shared = 1 / (even.w * odd.w);  // One division serves two points.
    store(i, even, shared * odd.w);
    store(i + 1, odd, shared * even.w);
    even = even + (step + step);
    odd = odd + (step + step);
  }
  // With an odd count, `even` has already been stepped to the last index; for a count of 5 the
  // pairs cover 0 to 3 and this stores point 4.
  if (i < count) store(i, even, 1 / even.w);
}

}  // namespace zel::image
