/// The affine warp functions of zelrt.h.
#pragma once

#include "zelrt.h"

namespace zel {

decltype(zelrWarpAffineGetBufSize) m6_zelrWarpAffineGetBufSize;
decltype(zelrWarpAffine_8u_C1PV) m6_zelrWarpAffine_8u_C1PV;
decltype(zelrWarpAffine_16u_C1PV) m6_zelrWarpAffine_16u_C1PV;
decltype(zelrWarpAffine_32f_C1PV) m6_zelrWarpAffine_32f_C1PV;

}  // namespace zel
