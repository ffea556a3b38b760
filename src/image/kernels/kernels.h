/// The remap and affine-warp kernels of the image engine. See contracts/calls.h for their arguments.
#pragma once

#include "image/kernels/contracts/kernel_key.h"

namespace zel::image {

#define KERNEL(name) void name(const CallOf<keyOf(#name).kind>& call);
#include "image/kernels/kernels.def"
#undef KERNEL

/// The plain 32f cubic row kernel of C1, C3, C4 and AC4.
void m6_ownpi_dInterVectorClip_C_32f_C(const RemapRowCall& call, int32_t pixelStride, int32_t channelCount);

/// The plain 32f cubic row kernel of P3 and P4.
void m6_ownpi_dInterVectorClip_C_32f_P(const RemapRowCall& call, int32_t planeCount);

}  // namespace zel::image
