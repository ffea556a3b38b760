/// Evaluation by the method that a state names.
#pragma once

#include <optional>

#include "sh/directions.h"
#include "sh/orders.h"
#include "sh/recurrence.h"
#include "zelrt.h"

namespace zel {

StatusCode m6_zelrSH_32f(const float* pX, const float* pY, const float* pZ, int32_t count, float* pDst,
                         uint32_t order, const SHState* pState);

/// The checks that follow a transform's pointer tests. Gives the status that ends the call, or nothing
/// when there is work to do.
std::optional<StatusCode> earlyTransformStatus(int32_t count, uint32_t order, const SHState& state);

/// The basis at the directions of a transform that has passed its checks. Each result is valid until
/// the next one of its kind.
class BasisEvaluator {
 public:
  BasisEvaluator(Directions directions, uint32_t order, const SHState& state);

  /// The values at the four directions from `first` on, by element.
  const Float4* atGroup(int32_t first);

  /// The values at one direction, on a 16-byte boundary. The caller may overwrite them.
  float* atDirection(int32_t index);

 private:
  Directions directions_;
  uint32_t order_;
  const SHState& state_;
  RecurrenceFactors factors_;
  Float4 groupValues_[kMaxBasisSize];
  alignas(Float4) float directionValues_[kMaxBasisSize];
};

}  // namespace zel
