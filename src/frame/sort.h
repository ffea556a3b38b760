#pragma once

#include "zelrt.h"

namespace zel {

/// Sorts in place, without recursion or allocation; -0 and +0 count as equal. An array that holds
/// NaN ends as some permutation of itself.
/// StatusNullPointer for a null pointer, then StatusBadSize for a length below 1.
StatusCode m6_zelsSortAscend_32f_I(float* pSrcDst, int32_t len);

}  // namespace zel
