/// Projection of samples onto the basis.
#pragma once

#include "zelrt.h"

namespace zel {

// Adds to the (order + 1)^2 floats at pSrcDst, so the caller sets their starting values.
StatusCode m6_zelrSHTFwd_32f_C1I(const float* pX, const float* pY, const float* pZ, const float* pSrc,
                                 int32_t count, float* pSrcDst, uint32_t order, const SHState* pState);
// Takes interleaved samples in pSrc and one coefficient array per channel in pSrcDst.
StatusCode m6_zelrSHTFwd_32f_C3P3I(const float* pX, const float* pY, const float* pZ, const float* pSrc,
                                   int32_t count, float* const* pSrcDst, uint32_t order,
                                   const SHState* pState);
// Samples and coefficients both come as one array per channel.
StatusCode m6_zelrSHTFwd_32f_P3I(const float* pX, const float* pY, const float* pZ, const float* const* pSrc,
                                 int32_t count, float* const* pSrcDst, uint32_t order, const SHState* pState);

}  // namespace zel
