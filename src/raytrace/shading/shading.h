/// Ray generation and the masked arithmetic of shading. zelrt.h has the contracts.
///
/// Where the four-wide and the one-ray form of a function round alike, the four-wide kernel serves
/// every length and alignment. Elsewhere the choice between them is part of the result.
#pragma once

#include "zelrt.h"

namespace zel {

decltype(zelrCastEye_32f) m6_zelrCastEye_32f;
decltype(zelrCastReflectionRay_32f) m6_zelrCastReflectionRay_32f;
decltype(zelrCastShadowSO_32f) m6_zelrCastShadowSO_32f;
decltype(zelrHitPoint3DEpsM0_32f_M) m6_zelrHitPoint3DEpsM0_32f_M;
decltype(zelrHitPoint3DEpsS0_32f_M) m6_zelrHitPoint3DEpsS0_32f_M;
decltype(zelrSurfFlatNormal_32f) m6_zelrSurfFlatNormal_32f;
decltype(zelrSurfSmoothNormal_32f) m6_zelrSurfSmoothNormal_32f;
decltype(zelrAddMulMul_32f_AC1P3IM) m6_zelrAddMulMul_32f_AC1P3IM;
decltype(zelrDistAttenuationSO_32f_M) m6_zelrDistAttenuationSO_32f_M;
decltype(zelrDiv_32f_C1IM) m6_zelrDiv_32f_C1IM;
decltype(zelrDot_32f_P3C1M) m6_zelrDot_32f_P3C1M;
decltype(zelrDotChangeNorm_32f_IM) m6_zelrDotChangeNorm_32f_IM;
decltype(zelrMul_32f_C1IM) m6_zelrMul_32f_C1IM;
decltype(zelrMul_32f_C1P3IM) m6_zelrMul_32f_C1P3IM;

}  // namespace zel
