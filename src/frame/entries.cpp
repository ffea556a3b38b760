// The exported functions. This is the only file that knows every family.
#include "frame/entry.h"
#include "frame/version.h"
#include "raytrace/build/build.h"
#include "raytrace/intersect/intersect.h"
#include "raytrace/scene.h"
#include "raytrace/shading/shading.h"
#include "sh/basis.h"
#include "sh/direct.h"
#include "sh/forward.h"
#include "sh/inverse.h"
#include "sh/state.h"
#include "volume/filter/filter.h"
#include "volume/resize/resize.h"
#include "volume/warp/affine.h"
#include "volume/warp/remap.h"
#include "zelrt.h"

// Each line expands to a constant pointer `<name>_arraddr`, set to `zel::m6_<name>`, and to the
// exported function, which loads that pointer and passes its arguments on unchanged. The number
// chooses the ZEL_LIST macro that writes out the parameters: 0 leaves the parentheses empty, and 4
// gives argument0 to argument3. A new entry needs its declaration in zelrt.h and an included
// header that declares the implementation. More than 17 parameters would also need a longer
// ZEL_LIST macro. No semicolon follows an entry, as the expansion ends with a function body. Null
// and range checks are left to the implementations.
ZEL_ENTRY(zelrGetLibVersion, 0)

// Ray tracing: scenes and trees
ZEL_ENTRY(zelrSetBoundBox_32f, 3)
ZEL_ENTRY(zelrTriangleAccelGetSize, 1)
ZEL_ENTRY(zelrTriangleAccelInit, 4)
ZEL_ENTRY(zelrTriangleNormal_32f, 4)
ZEL_ENTRY(zelrKDTreeBuildAlloc, 7)
ZEL_ENTRY(zelrKDTreeFree, 1)

// Ray tracing: intersection
ZEL_ENTRY(zelrIntersectMO_32f, 7)
ZEL_ENTRY(zelrIntersectEyeSO_32f, 7)
ZEL_ENTRY(zelrIntersectAnySO_32f, 6)
ZEL_ENTRY(zelrIntersectMultipleSO_32f, 8)

// Ray tracing: ray generation and shading
ZEL_ENTRY(zelrCastEye_32f, 10)
ZEL_ENTRY(zelrCastReflectionRay_32f, 5)
ZEL_ENTRY(zelrCastShadowSO_32f, 8)
ZEL_ENTRY(zelrHitPoint3DEpsS0_32f_M, 7)
ZEL_ENTRY(zelrHitPoint3DEpsM0_32f_M, 7)
ZEL_ENTRY(zelrSurfFlatNormal_32f, 4)
ZEL_ENTRY(zelrSurfSmoothNormal_32f, 7)
ZEL_ENTRY(zelrDot_32f_P3C1M, 5)
ZEL_ENTRY(zelrDotChangeNorm_32f_IM, 5)
ZEL_ENTRY(zelrDistAttenuationSO_32f_M, 5)
ZEL_ENTRY(zelrMul_32f_C1IM, 4)
ZEL_ENTRY(zelrMul_32f_C1P3IM, 4)
ZEL_ENTRY(zelrDiv_32f_C1IM, 4)
ZEL_ENTRY(zelrAddMulMul_32f_AC1P3IM, 6)

// Spherical harmonics
ZEL_ENTRY(zelrSHGetSize_32f, 3)
ZEL_ENTRY(zelrSHInit_32f, 3)
ZEL_ENTRY(zelrSH_32f, 7)
ZEL_ENTRY(zelrSHBand_32f, 6)
ZEL_ENTRY(zelrSHTFwd_32f_C1I, 8)
ZEL_ENTRY(zelrSHTFwd_32f_C3P3I, 8)
ZEL_ENTRY(zelrSHTFwd_32f_P3I, 8)
ZEL_ENTRY(zelrSHTInv_32f_C1, 8)
ZEL_ENTRY(zelrSHTInv_32f_P3, 8)
ZEL_ENTRY(zelrSHTInv_32f_P3C3, 8)

// Volume filter
ZEL_ENTRY(zelrFilterGetBufSize, 4)
ZEL_ENTRY(zelrFilter_16s_C1PV, 10)

// Volume resize
ZEL_ENTRY(zelrGetResizeCuboid, 9)
ZEL_ENTRY(zelrResizeGetBufSize, 5)
ZEL_ENTRY(zelrResize_8u_C1V, 17)
ZEL_ENTRY(zelrResize_16u_C1V, 17)
ZEL_ENTRY(zelrResize_32f_C1V, 17)
ZEL_ENTRY(zelrResize_8u_C1PV, 15)
ZEL_ENTRY(zelrResize_16u_C1PV, 15)
ZEL_ENTRY(zelrResize_32f_C1PV, 15)

// Volume remap and affine warp
ZEL_ENTRY(zelrRemap_8u_C1PV, 12)
ZEL_ENTRY(zelrRemap_16u_C1PV, 12)
ZEL_ENTRY(zelrRemap_32f_C1PV, 12)
ZEL_ENTRY(zelrWarpAffineGetBufSize, 5)
ZEL_ENTRY(zelrWarpAffine_8u_C1PV, 9)
ZEL_ENTRY(zelrWarpAffine_16u_C1PV, 9)
ZEL_ENTRY(zelrWarpAffine_32f_C1PV, 9)
