/// The coefficients of the basis polynomials, derived at compile time.
///
///   Y(l, m) = P(l, |m|)(z) T(m)(x, y)
///
/// T(m) is the real part of (x + iy)^m for m >= 0 and the imaginary part of (x + iy)^-m for m < 0.
/// P(l, m) is the m-th derivative of the Legendre polynomial of degree l, times the factor that
/// makes the basis orthonormal on the unit sphere and the sign (-1)^m.
#pragma once

#include <array>
#include <numbers>

namespace zel {

// These work in extended precision, so that each coefficient is right to the last place of a double.

constexpr long double factorial(int n) { return n == 0 ? 1 : n * factorial(n - 1); }

constexpr long double power(long double base, int exponent) {
  return exponent == 0 ? 1 : base * power(base, exponent - 1);
}

/// Newton's iteration, which falls steadily from any start above the root.
constexpr long double squareRoot(long double value) {
  for (long double root = value + 1;;) {
    const long double next = (root + value / root) / 2;
    if (next >= root) return root;
    root = next;
  }
}

constexpr long double normalisation(int l, int m) {
  const long double zonalSquare = (2 * l + 1) / (4 * std::numbers::pi_v<long double>);
  return power(-1, m) * squareRoot((m == 0 ? 1 : 2) * zonalSquare * factorial(l - m) / factorial(l + m));
}

/// The coefficient of z^(l - m - 2j) in the m-th derivative of the Legendre polynomial of degree l.
constexpr long double legendreCoefficient(int l, int m, int j) {
  return power(-1, j) * factorial(2 * l - 2 * j) /
         (power(2, l) * factorial(j) * factorial(l - j) * factorial(l - m - 2 * j));
}

/// The coefficients of z^(L - M), z^(L - M - 2) and so on in P(L, M); the other powers do not occur.
template <int L, int M>
inline constexpr auto kPolynomial = [] {
  std::array<double, (L - M) / 2 + 1> coefficients{};
  for (int j = 0; 2 * j <= L - M; ++j) {
    coefficients[j] = static_cast<double>(normalisation(L, M) * legendreCoefficient(L, M, j));
  }
  return coefficients;
}();

}  // namespace zel
