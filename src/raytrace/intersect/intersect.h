/// The four ray queries. zelrt.h has the contracts.
#pragma once

#include "zelrt.h"

namespace zel {

decltype(zelrIntersectMO_32f) m6_zelrIntersectMO_32f;
decltype(zelrIntersectEyeSO_32f) m6_zelrIntersectEyeSO_32f;
decltype(zelrIntersectAnySO_32f) m6_zelrIntersectAnySO_32f;
decltype(zelrIntersectMultipleSO_32f) m6_zelrIntersectMultipleSO_32f;

}  // namespace zel
