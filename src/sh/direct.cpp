/*
 * Evaluates the basis from compile-time polynomials in z multiplied by powers of x + iy.
 * evaluateOrders is instantiated for each order and reached through tables of function pointers:
 * one for a single group, one for orders 0 up to a limit and one for a single order. The
 * StatusCode functions check the order against kMaxOrder before they index a table; evaluateDirect
 * leaves that to its caller.
 */
#include "sh/direct.h"

#include "common/arguments.h"
#include "common/simd_double.h"
#include "sh/orders.h"
#include "sh/polynomials.h"

namespace zel {
namespace {

/// P(L, M) by Horner's rule in z squared.
template <int L, int M>
Double4 polynomial(Double4 z, Double4 zSquared) {
  constexpr auto& kCoefficients = kPolynomial<L, M>;
  Double4 sum = kCoefficients[0];
  // Coefficients run from the highest power down. P(3, 1) has two, giving c0 * z^2 + c1; P(2, 1)
  // has one and gets its odd factor of z in the return.
  for (size_t j = 1; j < kCoefficients.size(); ++j) sum = sum * zSquared + kCoefficients[j];
  return (L - M) % 2 == 0 ? sum : sum * z;
}

/// Orders `Lowest` to `Highest` at one group. It goes index by index, since all orders of one index
/// share its power of x + iy.
template <int Lowest, int Highest>
[[gnu::flatten]] inline void evaluateOrders(const DirectionGroup& group, Float4* __restrict values) {
  // Positions are relative to the lowest order stored: for a band of order 2, Y(2, -2) has index
  // 4, less basisSize(1) = 4, so it lands at 0.
  const auto at = [&](int l, int m) -> Float4& { return values[basisIndex(l, m) - basisSize(Lowest - 1)]; };
  const Double4 z = toDouble(group.z), zSquared = toDouble(group.z * group.z);
  unroll<Lowest, Highest>([&]<int L>(Constant<L>) { at(L, 0) = toFloat(polynomial<L, 0>(z, zSquared)); });

  Float4 real = group.x, imaginary = group.y;
  unroll<1, Highest>([&]<int M>(Constant<M>) {
    const Double4 wideReal = toDouble(real), wideImaginary = toDouble(imaginary);
    unroll<std::max(M, Lowest), Highest>([&]<int L>(Constant<L>) {
      const Double4 factor = polynomial<L, M>(z, zSquared);
      at(L, M) = toFloat(factor * wideReal);
      at(L, -M) = toFloat(factor * wideImaginary);
    });
    // The imaginary part still needs the old real part, so the new one waits in nextReal.
    const Float4 nextReal = group.x * real - group.y * imaginary;
    imaginary = group.y * real + group.x * imaginary;
    real = nextReal;
  });
}

static_assert(static_cast<float>(kPolynomial<0, 0>[0]) == kOrderZeroValue);

template <int Lowest, int Highest>
void storeOrders(Directions directions, float* dst) {
  evaluateAll<basisSize(Highest) - basisSize(Lowest - 1)>(
      directions, dst,
      [](const DirectionGroup& group, Float4* values) { evaluateOrders<Lowest, Highest>(group, values); });
}

constexpr auto kGroupKernels = tableByOrder([]<int L>(Constant<L>) { return evaluateOrders<0, L>; });
constexpr auto kBasisKernels = tableByOrder([]<int L>(Constant<L>) { return storeOrders<0, L>; });
constexpr auto kBandKernels = tableByOrder([]<int L>(Constant<L>) { return storeOrders<L, L>; });

}  // namespace

void evaluateDirect(uint32_t order, const DirectionGroup& group, Float4* values) {
  kGroupKernels[order](group, values);
}

StatusCode m6_ownrSH15direct_32f(const float* pX, const float* pY, const float* pZ, int32_t count,
                                 float* pDst, uint32_t order) {
  if (order > kMaxOrder) return StatusBadOrder;
  if (count > 0) kBasisKernels[order]({pX, pY, pZ, count}, pDst);
  return StatusOk;
}

// Writes 2 * order + 1 floats per direction. The order is tested before the count, the reverse of
// m6_zelrSH_32f, so a bad order with a count of 0 gives StatusBadOrder.
StatusCode m6_zelrSHBand_32f(const float* pX, const float* pY, const float* pZ, int32_t count, float* pDst,
                             uint32_t order) {
  if (anyNull(pX, pY, pZ, pDst)) return StatusNullPointer;
  if (order > kMaxOrder) return StatusBadOrder;
  if (count == 0) return StatusBadSize;
  if (count > 0) kBandKernels[order]({pX, pY, pZ, count}, pDst);
  return StatusOk;
}

}  // namespace zel
