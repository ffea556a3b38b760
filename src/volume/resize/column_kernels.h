/// Column kernels combine the resampled tap rows, top first, into `count` values of one row.
#pragma once

#include "volume/resize/weights.h"

namespace zel::resize {

void m6_ownpi_ColCubic32pl(float* dst, int32_t count, const CubicWeights& weights, const float* r0,
                           const float* r1, const float* r2, const float* r3);

// `wy` is the row's fraction. Integers are truncated and saturated.
void m6_ownpi_ColLinear32pl(float* dst, int32_t count, float wy, const float* r0, const float* r1);
void m6_ownpi_ColLinear16pl(uint16_t* dst, int32_t count, float wy, const float* r0, const float* r1);

// `wy` is the Q14 weight of `r1`. Q6 samples become rounded voxels, or stay Q6 for the depth blend.
void m6_ownpi_ColLinear8pl(uint8_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1);
void m6_ownpi_ColLinearR16pl(int16_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1);

}  // namespace zel::resize
