#include <gmock/gmock.h>

#include <complex>

#include "fixtures.h"

namespace zel::test {
namespace {

using testing::Each;

/// Y(l, m) in double precision, from the standard library's Legendre functions. |z| is below 1.
double reference(int l, int m, double x, double y, double z) {
  const int k = std::abs(m);
  const double legendre = std::sph_legendre(l, k, std::acos(z));
  if (m == 0) return legendre;
  const auto turn = std::pow(std::complex(x, y) / std::sqrt(1 - z * z), k);
  return M_SQRT2 * legendre * (m > 0 ? turn.real() : turn.imag());
}

/// The recurrence at one direction, order by order.
std::vector<float> recurrence(const SHState& state, int order, float x, float y, float z) {
  std::vector<float> values(valuesUpTo(std::max(order, 1)));
  const auto at = [&](int l, int m) -> float& { return values[l * l + l + m]; };
  const auto a = [&](int l, int m) { return state.recurrenceA[l * (l + 1) / 2 + std::abs(m)]; };
  const auto b = [&](int l, int m) { return state.recurrenceB[l * (l + 1) / 2 + std::abs(m)]; };
  at(0, 0) = a(0, 0), at(1, -1) = a(1, 1) * y, at(1, 0) = a(1, 0) * z, at(1, 1) = a(1, 1) * x;
  for (int l = 2; l <= order; ++l) {
    at(l, l) = (x * at(l - 1, l - 1) - y * at(l - 1, 1 - l)) * a(l, l);
    at(l, -l) = (y * at(l - 1, l - 1) + x * at(l - 1, 1 - l)) * a(l, l);
    for (int m = 1 - l; m < l; ++m) {
      at(l, m) = (a(l, m) * z) * at(l - 1, m);
      if (std::abs(m) < l - 1) at(l, m) += b(l, m) * at(l - 2, m);
    }
  }
  values.resize(valuesUpTo(order));
  return values;
}

TEST(Basis, MatchesTheLegendreFunctions) {
  Batch batch(203);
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
  EXPECT_FLOAT_EQ(direct[6], 0.31539157f * 11);
  EXPECT_FLOAT_EQ(direct[13], -0.4570458f * 0.5f * 19);
  for (size_t j = 0; j < direct.size(); ++j) EXPECT_NEAR(direct[j] / recurrent[j], 1, 1e-5) << j;
}

TEST(Basis, RecurrenceKeepsItsOrderOfOperations) {
  Batch batch(11);
  batch.set(0, 0, 0, 0);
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

  EXPECT_THAT(
      (std::vector{zelrSH_32f(nullptr, p, p, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, nullptr, p, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, p, nullptr, 0, &dst, 4, direct.get()),
                   zelrSH_32f(p, p, p, 0, nullptr, 4, direct.get()), zelrSH_32f(p, p, p, 0, &dst, 4, nullptr),
                   zelrSHBand_32f(nullptr, p, p, 0, &dst, 16), zelrSHBand_32f(p, nullptr, p, 0, &dst, 16),
                   zelrSHBand_32f(p, p, nullptr, 0, &dst, 16), zelrSHBand_32f(p, p, p, 0, nullptr, 16)}),
      Each(StatusNullPointer));
  EXPECT_EQ(zelrSH_32f(p, p, p, 0, &dst, 4, direct.get()), StatusBadSize);
  EXPECT_EQ(zelrSH_32f(p, p, p, 1, &dst, 4, direct.get()), StatusBadOrder);
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 16, recurrent.get()), StatusBadOrder);
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 0, &unknown), StatusBadOrder);
  EXPECT_EQ(zelrSH_32f(p, p, p, -1, &dst, 3, direct.get()), StatusOk);
  EXPECT_EQ(zelrSH_32f(p, p, p, INT32_MIN, &dst, 3, recurrent.get()), StatusOk);
  EXPECT_EQ(zelrSHBand_32f(p, p, p, 0, &dst, 16), StatusBadOrder);
  EXPECT_EQ(zelrSHBand_32f(p, p, p, 0, &dst, 15), StatusBadSize);
  EXPECT_EQ(zelrSHBand_32f(p, p, p, -1, &dst, 15), StatusOk);
  EXPECT_EQ(dst, 7);
}

}  // namespace
}  // namespace zel::test
