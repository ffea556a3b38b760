/// Evaluation by explicit polynomials: products of coordinates in single precision, coefficients and
/// sums in double precision, and one rounding for each value.
#pragma once

#include "sh/directions.h"
#include "zelrt.h"

namespace zel {

/// Orders 0 to `order`, at most 15, at one group.
void evaluateDirect(uint32_t order, const DirectionGroup& group, Float4* values);

/// StatusBadOrder for an order above 15. A count below 1 writes nothing.
StatusCode m6_ownrSH15direct_32f(const float* pX, const float* pY, const float* pZ, int32_t count,
                                 float* pDst, uint32_t order);

StatusCode m6_zelrSHBand_32f(const float* pX, const float* pY, const float* pZ, int32_t count, float* pDst,
                             uint32_t order);

}  // namespace zel
