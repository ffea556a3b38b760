// The exported functions. This is the only file that knows every family.
#include "frame/entry.h"
#include "frame/version.h"
#include "volume/resize/resize.h"
#include "zelrt.h"

ZEL_ENTRY(zelrGetLibVersion, 0)

// Ray tracing: scenes and trees

// Ray tracing: intersection

// Ray tracing: ray generation and shading

// Spherical harmonics

// Volume filter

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
