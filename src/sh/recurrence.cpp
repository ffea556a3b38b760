#include "sh/recurrence.h"

#include "sh/orders.h"

namespace zel {
namespace {

/// Y(l, m) and Y(l, -m), which obey the same recurrence in l.
struct Pair {
  Float4 positive, negative;

  friend Pair operator*(Float4 factor, Pair p) { return {factor * p.positive, factor * p.negative}; }
  friend Pair operator+(Pair p, Pair q) { return {p.positive + q.positive, p.negative + q.negative}; }
};

/// Orders 0 to `Order` at one group. It goes index by index, so that the two values from which the
/// next one follows are still in registers.
template <int Order>
class Recurrence {
 public:
  [[gnu::flatten]] static void evaluate(const RecurrenceFactors& factors, const DirectionGroup& group,
                                        Float4* __restrict values) {
    const Recurrence recurrence(factors, group, values);
    recurrence.zonal();
    if constexpr (Order > 0) recurrence.fromSectoral<1>(factors.a(1, 1) * Pair{group.x, group.y});
  }

 private:
  Recurrence(const RecurrenceFactors& factors, const DirectionGroup& group, Float4* values)
      : factors_(factors), group_(group), values_(values) {}

  /// Index 0.
  void zonal() const {
    store(0, 0, factors_.a(0, 0));
    if constexpr (Order > 0) climb<0>(factors_.a(0, 0), factors_.a(1, 0) * group_.z);
  }

  /// Index M and all higher ones, given the values of order M.
  template <int M>
  void fromSectoral(Pair sectoral) const {
    store(M, M, sectoral);
    if constexpr (M < Order) {
      climb<M>(sectoral, (factors_.a(M + 1, M) * group_.z) * sectoral);
      const Pair turned = {group_.x * sectoral.positive - group_.y * sectoral.negative,
                           group_.y * sectoral.positive + group_.x * sectoral.negative};
      fromSectoral<M + 1>(factors_.a(M + 1, M + 1) * turned);
    }
  }

  /// Orders M + 1 and higher of index M, given the values of orders M and M + 1.
  template <int M, class Value>
  void climb(Value older, Value newer) const {
    store(M + 1, M, newer);
    unroll<M + 2, Order>([&](int l) {
      older = std::exchange(newer, (factors_.a(l, M) * group_.z) * newer + factors_.b(l, M) * older);
      store(l, M, newer);
    });
  }

  void store(int l, int m, Float4 value) const { values_[basisIndex(l, m)] = value; }
  void store(int l, int m, Pair pair) const {
    store(l, m, pair.positive);
    store(l, -m, pair.negative);
  }

  const RecurrenceFactors& factors_;
  DirectionGroup group_;
  Float4* values_;
};

template <int Order>
void storeBasis(const RecurrenceFactors& factors, Directions directions, float* dst) {
  evaluateAll<basisSize(Order)>(directions, dst, [&](const DirectionGroup& group, Float4* values) {
    Recurrence<Order>::evaluate(factors, group, values);
  });
}

constexpr auto kGroupKernels = tableByOrder([]<int L>(Constant<L>) { return Recurrence<L>::evaluate; });
constexpr auto kBasisKernels = tableByOrder([]<int L>(Constant<L>) { return storeBasis<L>; });

}  // namespace

void RecurrenceFactors::load(const float* recurrenceA, const float* recurrenceB, uint32_t order) {
  std::copy_n(recurrenceA, tableSize(order), a_);
  std::copy_n(recurrenceB, tableSize(order), b_);
}

void evaluateRecurrence(const RecurrenceFactors& factors, uint32_t order, const DirectionGroup& group,
                        Float4* values) {
  kGroupKernels[order](factors, group, values);
}

StatusCode m6_ownrSHrecurr_32f(const float* recurrenceA, const float* recurrenceB, const float* pX,
                               const float* pY, const float* pZ, int32_t count, float* pDst, uint32_t order) {
  if (order > kMaxOrder) return StatusBadOrder;
  if (count < 1) return StatusOk;
  RecurrenceFactors factors;
  factors.load(recurrenceA, recurrenceB, order);
  kBasisKernels[order](factors, {pX, pY, pZ, count}, pDst);
  return StatusOk;
}

}  // namespace zel
