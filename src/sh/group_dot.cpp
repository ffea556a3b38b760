#include "sh/group_dot.h"

#include <algorithm>

#include "common/rows.h"

namespace zel {
namespace {

constexpr int kAccumulators = 16;

/// How the coefficients lie against a 16-byte boundary.
enum class Placement { Aligned, Offset };

/// The accumulator that receives each of `Size` products.
template <int Size, Placement Where>
constexpr auto kAccumulatorOf = [] {
  std::array<int, Size> accumulatorOf{};
  const auto deal = [&](int first, int accumulators) {
    for (int k = 0; k < accumulators; ++k) accumulatorOf[first + k] = k;
    return first + accumulators;
  };
  constexpr bool kShort = Size < kAccumulators;
  constexpr int kRound = Where == Placement::Offset ? kAccumulators - kLanes : kAccumulators;
  int next = !kShort && Where == Placement::Offset ? deal(0, kLanes) : 0;
  while (Size - next >= kAccumulators) next = deal(next, kRound);
  while (Size - next >= 2) next = deal(next, 2);
  if (next < Size) accumulatorOf[next] = kShort ? 1 : 0;
  return accumulatorOf;
}();

template <int Size, Placement Where>
[[gnu::flatten]] Float4 dot(const Float4* basis, const Float4* coefficients) {
  // Sums start at -0, whose addition the compiler can drop. A start at +0 would differ only in the
  // sign of a zero total, which the last addition settles.
  Float4 sums[kAccumulators];
  unroll<0, kAccumulators - 1>([&](int k) { sums[k] = -0.0f; });
  unroll<0, Size - 1>([&](int j) { sums[kAccumulatorOf<Size, Where>[j]] += basis[j] * coefficients[j]; });
  const auto column = [&](int k) {
    return (sums[k] + sums[k + kLanes]) + (sums[k + 2 * kLanes] + sums[k + 3 * kLanes]);
  };
  return ((column(1) + column(3)) + (column(0) + column(2))) + 0.0f;
}

template <Placement Where>
constexpr auto kKernels = tableByOrder([]<int L>(Constant<L>) { return dot<basisSize(L), Where>; });

}  // namespace

void GroupDot::load(const float* coefficients, uint32_t order) {
  kernel_ =
      isAligned(coefficients) ? kKernels<Placement::Aligned>[order] : kKernels<Placement::Offset>[order];
  std::copy_n(coefficients, basisSize(order), coefficients_);
}

}  // namespace zel
