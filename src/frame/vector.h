/// Arithmetic on arrays of floats, of any alignment.
#pragma once

#include "zelrt.h"

namespace zel {

// Each returns StatusNullPointer for a null pointer, then StatusBadSize for a length below 1.

StatusCode m6_zelsAdd_32f_I(const float* pSrc, float* pSrcDst, int32_t len);

/// A `val` of 1 keeps every bit, and a `val` of 0 gives +0 even for infinities and NaN.
StatusCode m6_zelsMulC_32f(const float* pSrc, float val, float* pDst, int32_t len);
StatusCode m6_zelsMulC_32f_I(float val, float* pSrcDst, int32_t len);

/// The grouping of the sum is fixed. From 16 elements on it depends on the arrays' offsets from a
/// 16-byte boundary, and so do the last bits of the result.
StatusCode m6_zelsDotProd_32f(const float* pSrc1, const float* pSrc2, int32_t len, float* pDp);

// The kernels check nothing and know no special values.
void m6_ownsAdd_32f_I(const float* pSrc, float* pSrcDst, int32_t len);
void m6_ownsMulC_32f(const float* pSrc, float val, float* pDst, int32_t len);
void m6_ownsMulC_32f_I(float val, float* pSrcDst, int32_t len);
void m6_DotProd_32f(const float* pSrc1, const float* pSrc2, int32_t len, float* pDp);

}  // namespace zel
