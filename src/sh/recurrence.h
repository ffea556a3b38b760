/// Evaluation by a three-term recurrence over the tables of a state, in single precision.
#pragma once

#include "sh/directions.h"
#include "sh/state.h"

namespace zel {

/// The table entries of the orders in use, each spread over four lanes once for all groups of a call.
class RecurrenceFactors {
 public:
  /// `order` is at most 15, and the tables reach it.
  void load(const float* recurrenceA, const float* recurrenceB, uint32_t order);

  Float4 a(int l, int m) const { return a_[tableIndex(l, m)]; }
  Float4 b(int l, int m) const { return b_[tableIndex(l, m)]; }

 private:
  Float4 a_[tableSize(kMaxOrder)];
  Float4 b_[tableSize(kMaxOrder)];
};

/// Orders 0 to `order`, for which the factors were loaded, at one group.
void evaluateRecurrence(const RecurrenceFactors& factors, uint32_t order, const DirectionGroup& group,
                        Float4* values);

/// StatusBadOrder for an order above 15. A count below 1 writes nothing.
StatusCode m6_ownrSHrecurr_32f(const float* recurrenceA, const float* recurrenceB, const float* pX,
                               const float* pY, const float* pZ, int32_t count, float* pDst, uint32_t order);

}  // namespace zel
