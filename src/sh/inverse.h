/// Reconstruction of values from their coefficients.
#pragma once

#include "zelrt.h"

namespace zel {

// Reads (order + 1)^2 coefficients and writes one float per direction. A negative count can return
// StatusOk with nothing written.
StatusCode m6_zelrSHTInv_32f_C1(const float* pSrc, uint32_t order, const float* pX, const float* pY,
                                const float* pZ, float* pDst, int32_t count, const SHState* pState);
// Both pSrc and pDst hold one array per channel.
StatusCode m6_zelrSHTInv_32f_P3(const float* const* pSrc, uint32_t order, const float* pX, const float* pY,
                                const float* pZ, float* const* pDst, int32_t count, const SHState* pState);
// Takes one coefficient array per channel and writes interleaved values to pDst.
StatusCode m6_zelrSHTInv_32f_P3C3(const float* const* pSrc, uint32_t order, const float* pX, const float* pY,
                                  const float* pZ, float* pDst, int32_t count, const SHState* pState);

}  // namespace zel
