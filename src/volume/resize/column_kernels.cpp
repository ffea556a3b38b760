/*
 * Gives each column kernel its formula and leaves the loop to blendRows. The row type picks the
 * overload: float rows are truncated for integer output, and Q6 rows stay in integer arithmetic
 * throughout.
 */
#include "volume/resize/column_kernels.h"

#include "volume/resize/blend_rows.h"
#include "volume/resize/formulas.h"

namespace zel::resize {

void m6_ownpi_ColCubic32pl(float* dst, int32_t count, const CubicWeights& weights, const float* r0,
                           const float* r1, const float* r2, const float* r3) {
  blendRows(dst, count, CubicInPairs{weights}, r0, r1, r2, r3);
}

void m6_ownpi_ColLinear32pl(float* dst, int32_t count, float wy, const float* r0, const float* r1) {
  blendRows(dst, count, LerpByDifference{wy}, r0, r1);
}

void m6_ownpi_ColLinear16pl(uint16_t* dst, int32_t count, float wy, const float* r0, const float* r1) {
  blendRows(dst, count, LerpByDifference{wy}, r0, r1);
}

void m6_ownpi_ColLinear8pl(uint8_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1) {
  // Halfway between the Q6 samples 640 and 1280 this gives voxel 15; LerpKeepingScale gives 960,
  // which is 15 * 64.
  blendRows(dst, count, LerpToVoxel{wy}, r0, r1);
}

void m6_ownpi_ColLinearR16pl(int16_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1) {
  blendRows(dst, count, LerpKeepingScale{wy}, r0, r1);
}

}  // namespace zel::resize
