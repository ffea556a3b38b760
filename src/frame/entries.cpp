// The exported functions. This is the only file that knows every family.
#include "frame/entry.h"
#include "frame/version.h"
#include "zelrt.h"

ZEL_ENTRY(zelrGetLibVersion, 0)

// Ray tracing: scenes and trees

// Ray tracing: intersection

// Ray tracing: ray generation and shading

// Spherical harmonics

// Volume filter

// Volume resize

// Volume remap and affine warp
