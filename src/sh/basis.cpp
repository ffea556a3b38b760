/*
 * Picks the evaluation method that a state names and guards the calls that depend on it. A
 * transform first calls earlyTransformStatus, then builds a BasisEvaluator, which serves whole
 * groups of four through atGroup and the directions left over through atDirection. The latter goes
 * back through m6_zelrSH_32f with a count of 1.
 */
#include "sh/basis.h"

#include "common/arguments.h"
#include "sh/direct.h"

namespace zel {

StatusCode m6_zelrSH_32f(const float* pX, const float* pY, const float* pZ, int32_t count, float* pDst,
                         uint32_t order, const SHState* pState) {
  if (anyNull(pX, pY, pZ, pDst, pState)) return StatusNullPointer;
  if (count == 0) return StatusBadSize;
  if (order > pState->maxOrder) return StatusBadOrder;
  switch (pState->method) {
    case SHDirect:
      return m6_ownrSH15direct_32f(pX, pY, pZ, count, pDst, order);
    case SHRecurr:
      return m6_ownrSHrecurr_32f(pState->recurrenceA, pState->recurrenceB, pX, pY, pZ, count, pDst, order);
    default:
      return StatusBadOrder;
  }
}

std::optional<StatusCode> earlyTransformStatus(int32_t count, uint32_t order, const SHState& state) {
  if (count == 0) return StatusBadSize;
  if (order > state.maxOrder) return StatusBadOrder;
  // A negative count ends in success before the test against kMaxOrder, which protects the kernel
  // tables indexed by order.
  if (count < 0) return StatusOk;
  if (order > kMaxOrder || (state.method != SHDirect && state.method != SHRecurr)) return StatusBadOrder;
  return std::nullopt;
}

BasisEvaluator::BasisEvaluator(Directions directions, uint32_t order, const SHState& state)
    : directions_(directions), order_(order), state_(state) {
  // With fewer than four directions there is no group to evaluate, and m6_ownrSHrecurr_32f loads
  // factors of its own.
  if (state.method == SHRecurr && directions.groupedCount() > 0) {
    factors_.load(state.recurrenceA, state.recurrenceB, order);
  }
}

const Float4* BasisEvaluator::atGroup(int32_t first) {
  if (state_.method == SHRecurr) {
    evaluateRecurrence(factors_, order_, directions_.groupAt(first), groupValues_);
  } else {
    evaluateDirect(order_, directions_.groupAt(first), groupValues_);
  }
  return groupValues_;
}

float* BasisEvaluator::atDirection(int32_t index) {
  // The status can be dropped, since the transform's checks have already covered each case that
  // fails here.
  m6_zelrSH_32f(directions_.x + index, directions_.y + index, directions_.z + index, 1, directionValues_,
                order_, &state_);
  return directionValues_;
}

}  // namespace zel
