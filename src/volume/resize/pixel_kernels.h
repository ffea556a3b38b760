/// The linear row and column kernels for bytes, on interleaved pixels. Volumes have one channel, so
/// no resize calls them. Counts are pixels, and `xIndex` holds the byte offset of the first tap.
#pragma once

#include "volume/resize/weights.h"

namespace zel::resize {

/// Channels 0 to 2 of 4-byte pixels if `nChannels` is 4, else of 3-byte pixels: three Q6 samples a pixel.
void m6_ownpi_RowLinear8px(const uint8_t* src, int32_t count, int32_t nChannels, const int32_t* xIndex,
                           const LinearWeightPair* weights, int16_t* out);

/// All channels of 4-byte pixels: four Q6 samples a pixel.
void m6_ownpi_RowLinear8px4(const uint8_t* src, int32_t count, const int32_t* xIndex,
                            const LinearWeightPair* weights, int16_t* out);

/// Rows of three Q6 samples a pixel into 4-byte pixels, whose last byte keeps its value.
void m6_ownpi_ColLinear8px(uint8_t* dst, int32_t count, uint16_t wy, const int16_t* r0, const int16_t* r1);

}  // namespace zel::resize
