/*
 * Checks the values that zelrSH_32f and zelrSHBand_32f write against three computations made here.
 * reference gives the mathematical value and is compared within a tolerance, while recurrence and
 * polynomials repeat the roundings of the two methods and are compared bit by bit. Since
 * polynomials takes its coefficients from the library, a test of its own holds those against
 * coefficientsOf. One layout is shared throughout: the values of a direction are contiguous, with
 * Y(l, m) at l * l + l + m, so Y(2, -1) is value 5. The last test fixes the precedence of the
 * argument checks.
 */
#include <gmock/gmock.h>

#include <complex>

#include "fixtures.h"
#include "sh/orders.h"
#include "sh/polynomials.h"

namespace zel::test {
namespace {

using testing::Each;

/// Y(l, m) in double precision, from the standard library's Legendre functions. |z| is below 1.
double reference(int l, int m, double x, double y, double z) {
  const int k = std::abs(m);
  // sph_legendre already contains the normalisation and the sign (-1)^m, so neither is applied
  // again below.
  const double legendre = std::sph_legendre(l, k, std::acos(z));
  if (m == 0) return legendre;
  // The quotient is cos + i sin of the azimuth, and its k-th power holds the cosine and sine of k
  // times the azimuth. At |z| = 1 the divisor would be zero.
  const auto turn = std::pow(std::complex(x, y) / std::sqrt(1 - z * z), k);
  return M_SQRT2 * legendre * (m > 0 ? turn.real() : turn.imag());
}

/// The recurrence at one direction, order by order.
std::vector<float> recurrence(const SHState& state, int order, float x, float y, float z) {
  // Orders 0 and 1 are written unconditionally, so order 0 also needs room for four values; the
  // final resize drops the surplus three.
  std::vector<float> values(valuesUpTo(std::max(order, 1)));
  const auto at = [&](int l, int m) -> float& { return values[l * l + l + m]; };
  // The tables hold only m >= 0, with row l starting at l * (l + 1) / 2, so both signs of m share
  // an entry: a(3, -2) reads entry 6 + 2 = 8.
  const auto a = [&](int l, int m) { return state.recurrenceA[l * (l + 1) / 2 + std::abs(m)]; };
  const auto b = [&](int l, int m) { return state.recurrenceB[l * (l + 1) / 2 + std::abs(m)]; };
  at(0, 0) = a(0, 0), at(1, -1) = a(1, 1) * y, at(1, 0) = a(1, 0) * z, at(1, 1) = a(1, 1) * x;
  for (int l = 2; l <= order; ++l) {
    // This and the next line multiply the complex number held in m = l - 1 (real) and m = 1 - l
    // (imaginary) by x + iy.
    at(l, l) = (x * at(l - 1, l - 1) - y * at(l - 1, 1 - l)) * a(l, l);
    at(l, -l) = (y * at(l - 1, l - 1) + x * at(l - 1, 1 - l)) * a(l, l);
    for (int m = 1 - l; m < l; ++m) {
      // The brackets fix the rounding: a * (z * value) can differ in the last bit, and the results
      // are compared by their bits.
      at(l, m) = (a(l, m) * z) * at(l - 1, m);
      // Order l - 2 has no value for |m| = l - 1. For l = 2, m = -1 the index would be -1, and for
      // m = 1 it would hit Y(1, -1).
      if (std::abs(m) < l - 1) at(l, m) += b(l, m) * at(l - 2, m);
    }
  }
  values.resize(valuesUpTo(order));
  return values;
}

/// The coefficients of z^(l - m), z^(l - m - 2) and so on in c(l, m) D(l, m)(z), from Legendre's
/// polynomials by Bonnet's recurrence, differentiated m times.
std::vector<double> coefficientsOf(int l, int m) {
  std::vector<std::vector<long double>> legendre = {{1}, {0, 1}};  // By rising powers.
  // Each pass builds P(n + 1) = ((2n + 1) z P(n) - n P(n - 1)) / (n + 1). For n = 1 that gives
  // {-1/2, 0, 3/2}.
  for (int n = 1; n < l; ++n) {
    std::vector<long double> next(n + 2);
    for (int k = 0; k <= n; ++k) next[k + 1] += (2 * n + 1) * legendre[n][k] / (n + 1);
    for (int k = 0; k < n; ++k) next[k] -= n * legendre[n - 1][k] / (n + 1);
    legendre.push_back(next);
  }
  long double ratio = 1;  // (l - m)! / (l + m)!
  // Dividing by the factors that the two factorials don't share avoids computing either: l = 2, m
  // = 1 divides by 2 and 3, giving 1!/3! = 1/6.
  for (int k = l - m + 1; k <= l + m; ++k) ratio /= k;
  const long double factor = (m % 2 ? -1 : 1) * std::sqrt((m == 0 ? 1 : 2) * (2 * l + 1) * ratio /
                                                          (4 * std::numbers::pi_v<long double>));
  std::vector<double> coefficients;
  // Powers of the other parity have zero coefficients, and those below m vanish in the derivative.
  // For l = 3, m = 1 the powers 3 and 1 turn 5/2 and -3/2 into 15/2 and -3/2 before scaling.
  for (int power = l; power >= m; power -= 2) {
    long double derivative = legendre[l][power];
    for (int k = 0; k < m; ++k) derivative *= power - k;
    coefficients.push_back(static_cast<double>(factor * derivative));
  }
  return coefficients;
}

/// The library's coefficients, by order and index.
const auto& libraryCoefficients() {
  // kPolynomial takes its order and index as template arguments; this copy, built once, lets the
  // tests look them up at run time. Entries with M > L stay empty.
  static const auto table = [] {
    std::array<std::array<std::vector<double>, kHighestOrder + 1>, kHighestOrder + 1> byOrder;
    unroll<0, kHighestOrder>([&]<int L>(Constant<L>) {
      unroll<0, L>([&]<int M>(Constant<M>) {
        byOrder[L][M].assign(kPolynomial<L, M>.begin(), kPolynomial<L, M>.end());
      });
    });
    return byOrder;
  }();
  return table;
}

TEST(Basis, CoefficientsAreTheNearestDoubles) {
  for (int l = 0; l <= kHighestOrder; ++l) {
    for (int m = 0; m <= l; ++m)
      EXPECT_EQ(libraryCoefficients()[l][m], coefficientsOf(l, m)) << l << ' ' << m;
  }
  // These literals pin the sign and the storage order without relying on coefficientsOf: odd m is
  // negative, and the highest power comes first.
  EXPECT_EQ(libraryCoefficients()[1][1], std::vector{-0.4886025119029199});
  EXPECT_EQ(libraryCoefficients()[2][0], (std::vector{3 * 0.31539156525252, -0.31539156525252}));
  EXPECT_EQ(libraryCoefficients()[3][3], std::vector{-0.5900435899266435});
  EXPECT_EQ(libraryCoefficients()[4][4], std::vector{0.6258357354491761});
}

/// The explicit polynomials at one direction: products of coordinates in single precision, then the
/// polynomial in z^2 by Horner's rule in double precision, then one rounding.
std::vector<float> polynomials(int order, float x, float y, float z) {
  std::vector<float> values(valuesUpTo(order));
  // The square is rounded to float before it is widened for Horner's rule; squaring in double
  // would change the low bits.
  const float zSquared = z * z;
  const auto factor = [&](int l, int m) {
    const auto& coefficients = libraryCoefficients()[l][m];
    double sum = coefficients[0];
    for (size_t j = 1; j < coefficients.size(); ++j) sum = sum * double{zSquared} + coefficients[j];
    // An odd l - m leaves one factor z outside the polynomial in z^2, as in P(3) = z (5 z^2 - 3) /
    // 2.
    return (l - m) % 2 ? sum * double{z} : sum;
  };
  for (int l = 0; l <= order; ++l) values[l * l + l] = static_cast<float>(factor(l, 0));
  float real = x, imaginary = y;  // (x + iy)^m
  for (int m = 1; m <= order; ++m) {
    for (int l = m; l <= order; ++l) {
      values[l * l + l + m] = static_cast<float>(factor(l, m) * double{real});
      values[l * l + l - m] = static_cast<float>(factor(l, m) * double{imaginary});
    }
    // The old real part is still needed for the imaginary one, so the new one waits in a
    // temporary.
    const float nextReal = x * real - y * imaginary;
    imaginary = y * real + x * imaginary;
    real = nextReal;
  }
  return values;
}

TEST(Basis, DirectValuesFollowThePolynomialsInTheirPrecisions) {
  Batch batch(23);
  batch.set(0, 0, 0, 0);
  batch.set(1, -0.0f, -0.0f, -0.0f);
  batch.set(2, 0, 0, 1);
  batch.set(3, 0.5, -0.25, 2);
  batch.set(4, -37, 3.5, -11);
  // The square of this z needs 47 significant bits, so the rounding of zSquared to float is
  // exercised here.
  batch.set(5, 0x1.fffffep-1f, -0x1p-20f, 0x1.000002p-12f);
  const State state(kHighestOrder, SHDirect);
  for (const int order : {0, 1, 2, 3, 4, 7, 8, 12, kHighestOrder}) {
    std::vector<float> expected, band;
    for (int i = 0; i < batch.count; ++i) {
      const auto values = polynomials(order, batch.x[i], batch.y[i], batch.z[i]);
      expected.insert(expected.end(), values.begin(), values.end());
      // A band is the last 2 * order + 1 values of a direction, those of the highest order alone.
      band.insert(band.end(), values.end() - (2 * order + 1), values.end());
    }
    EXPECT_EQ(bitPatterns(batch.basis(order, state)), bitPatterns(expected)) << order;

    const GuardedArray<float> dst(band.size());
    zelrSHBand_32f(batch.x.data(), batch.y.data(), batch.z.data(), batch.count, dst.data(), order);
    EXPECT_EQ(bitPatterns(dst), bitPatterns(band)) << "band " << order;
  }
}

TEST(Basis, MatchesTheLegendreFunctions) {
  Batch batch(203);
  // Heights close in on both poles, from -0.3 to 1 - 0.7 / 2^19, which as a float is still below
  // 1, as reference requires.
  for (int i = 0; i < 20; ++i) batch.setPolar(i, (i % 2 ? 1 : -1) * (1 - std::ldexp(0.7, -i)), i);
  for (const int32_t method : kMethods) {
    const auto values = batch.basis(kHighestOrder, State(kHighestOrder, method));
    auto value = values.begin();
    for (int i = 0; i < batch.count; ++i) {
      for (int l = 0; l <= kHighestOrder; ++l) {
        const double tolerance = l <= 5 ? 8e-7 : 7e-6;
        for (int m = -l; m <= l; ++m) {
          ASSERT_NEAR(*value++, reference(l, m, batch.x[i], batch.y[i], batch.z[i]), tolerance)
              << "method " << method << ", direction " << i << ", Y(" << l << ", " << m << ')';
        }
      }
    }
  }
}

TEST(Basis, DoesNotNormaliseTheDirection) {
  Batch batch(1);
  batch.set(0, 0.5, -0.25, 2);
  const auto direct = batch.basis(kHighestOrder, State(kHighestOrder, SHDirect));
  const auto recurrent = batch.basis(kHighestOrder, State(kHighestOrder, SHRecurr));
  // Value 6 is Y(2, 0), proportional to 3 z^2 - 1 = 11 at z = 2. Value 13 is Y(3, 1), proportional
  // to x (5 z^2 - 1), hence 0.5 * 19. Scaling the direction to unit length would change both.
  EXPECT_FLOAT_EQ(direct[6], 0.31539157f * 11);
  EXPECT_FLOAT_EQ(direct[13], -0.4570458f * 0.5f * 19);
  // The ratio needs non-zero values: z = 2 lies outside [-1, 1], where the zeros of the
  // polynomials are.
  for (size_t j = 0; j < direct.size(); ++j) EXPECT_NEAR(direct[j] / recurrent[j], 1, 1e-5) << j;
}

TEST(Basis, RecurrenceKeepsItsOrderOfOperations) {
  Batch batch(11);
  batch.set(0, 0, 0, 0);
  // Non-finite input exposes a superfluous term, since even zero times infinity gives NaN.
  batch.set(1, kNaN, 1, kInfinity);
  const State state(20, SHRecurr);
  for (int order = 0; order <= kHighestOrder; ++order) {
    std::vector<float> expected;
    for (int i = 0; i < batch.count; ++i) {
      const auto values = recurrence(*state.get(), order, batch.x[i], batch.y[i], batch.z[i]);
      expected.insert(expected.end(), values.begin(), values.end());
    }
    EXPECT_EQ(bitPatterns(batch.basis(order, state)), bitPatterns(expected)) << order;
  }
}

TEST(Basis, DirectValuesDependOnNeitherTheBatchNorTheOrdersAskedFor) {
  const State state(kHighestOrder, SHDirect);
  for (const int count : {1, 2, 3, 4, 9, 39}) {
    const Batch batch(count);
    for (int order = 0; order <= kHighestOrder; ++order) {
      std::vector<float> basis, band;
      for (int i = 0; i < count; ++i) {
        float alone[valuesUpTo(kHighestOrder)];
        zelrSH_32f(&batch.x[i], &batch.y[i], &batch.z[i], 1, alone, kHighestOrder, state.get());
        basis.insert(basis.end(), alone, alone + valuesUpTo(order));
        // For order 0 the lower bound is valuesUpTo(-1) = 0, so the band starts at the first
        // value.
        band.insert(band.end(), alone + valuesUpTo(order - 1), alone + valuesUpTo(order));
      }
      EXPECT_EQ(batch.basis(order, state), basis) << count << " of order " << order;

      const GuardedArray<float> dst(band.size());
      EXPECT_EQ(zelrSHBand_32f(batch.x.data(), batch.y.data(), batch.z.data(), count, dst.data(), order),
                StatusOk);
      EXPECT_EQ(dst.values(), band) << count << " of band " << order;
    }
  }
}

TEST(Basis, ChecksItsArgumentsInOrderAndThenWritesNothing) {
  const State direct(3, SHDirect), recurrent(20, SHRecurr);
  const SHState unknown{3, 2, nullptr, nullptr};
  const float one = 1, *const p = &one;
  float dst = 7;

  // The count of 0 and the orders 4 and 16 are wrong as well, so these calls show that null
  // pointers are reported first.
  EXPECT_THAT(
      (std::vector{zelrSH_32f(nullptr, p, p, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, nullptr, p, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, p, nullptr, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, p, p, 0, nullptr, 4, direct.get()), zelrSH_32f(p, p, p, 0, &dst, 4, nullptr),
                   zelrSHBand_32f(nullptr, p, p, 0, &dst, 16), zelrSHBand_32f(p, nullptr, p, 0, &dst, 16),
                   zelrSHBand_32f(p, p, nullptr, 0, &dst, 16), zelrSHBand_32f(p, p, p, 0, nullptr, 16)}),
      Each(StatusNullPointer));
  // A count of zero is reported before an order above the state's.
  EXPECT_EQ(zelrSH_32f(p, p, p, 0, &dst, 4, direct.get()), StatusBadSize);
  EXPECT_EQ(zelrSH_32f(p, p, p, 1, &dst, 4, direct.get()), StatusBadOrder);
  // Order 16 is refused although this state reaches 20. A negative count doesn't hide a bad order
  // or an unknown method, but with valid arguments it succeeds and writes nothing.
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 16, recurrent.get()), StatusBadOrder);
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 0, &unknown), StatusBadOrder);
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 3, direct.get()), StatusOk);
  EXPECT_EQ(zelrSH_32f(p, p, p, INT32_MIN, &dst, 3, recurrent.get()), StatusOk);
  // The band function checks in the other order: the order comes before the zero count.
  EXPECT_EQ(zelrSHBand_32f(p, p, p, 0, &dst, 16), StatusBadOrder);
  EXPECT_EQ(zelrSHBand_32f(p, p, p, 0, &dst, 15), StatusBadSize);
  EXPECT_EQ(zelrSHBand_32f(p, p, p, -1, &dst, 15), StatusOk);
  EXPECT_EQ(dst, 7);
}

}  // namespace
}  // namespace zel::test
