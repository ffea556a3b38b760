#include "volume/warp/matrix.h"

#include <cmath>

namespace zel::warp {
namespace {

constexpr double kTolerance = 1e-10;

/// Whether the minor p - q is 0: relative to p, unless p is too small to divide by.
bool vanishes(double p, double q) {
  constexpr double kSmallestDivisor = 1e-200;
  return std::abs(std::abs(p) <= kSmallestDivisor ? q : (p - q) / p) <= kTolerance;
}

}  // namespace

bool hasProportionalRows(const AffineCoeffs3D& matrix) {
  const auto& c = matrix.c;
  return vanishes(c[1][1] * c[2][2], c[1][2] * c[2][1]) && vanishes(c[1][0] * c[2][2], c[1][2] * c[2][0]) &&
         vanishes(c[1][0] * c[2][1], c[1][1] * c[2][0]);
}

StatusCode m6_ownrGetInverseMatrix(const AffineCoeffs3D* matrix, AffineCoeffs3D* result) {
  const auto& c = matrix->c;
  // The 2 x 2 determinant that remains of two columns when `row` is struck out.
  const auto minorOf = [&](int row, int left, int right) {
    const int top = row == 0 ? 1 : 0, bottom = row == 2 ? 1 : 2;
    return c[top][left] * c[bottom][right] - c[top][right] * c[bottom][left];
  };
  // The determinant of three columns, expanded along the first.
  const auto expanded = [&](int first, int left, int right) {
    return c[0][first] * minorOf(0, left, right) - c[1][first] * minorOf(1, left, right) +
           c[2][first] * minorOf(2, left, right);
  };

  const double det = (c[0][0] * minorOf(0, 1, 2) - c[0][1] * minorOf(0, 0, 2)) + c[0][2] * minorOf(0, 0, 1);
  if (std::abs(det) < kTolerance) return StatusSingularMatrix;

  const double r = 1 / det;
  *result = {{{minorOf(0, 1, 2) * r, -minorOf(1, 1, 2) * r, minorOf(2, 1, 2) * r, -expanded(1, 2, 3) * r},
              {-minorOf(0, 0, 2) * r, minorOf(1, 0, 2) * r, -minorOf(2, 0, 2) * r, expanded(0, 2, 3) * r},
              {minorOf(0, 0, 1) * r, -minorOf(1, 0, 1) * r, minorOf(2, 0, 1) * r, -expanded(0, 1, 3) * r}}};
  return StatusOk;
}

}  // namespace zel::warp
