/// Rows of 32-bit sums from prepared taps.
///
/// Each writes exactly `width` (1 or more) sums, and reads no sample beyond column width + kW - 2 of a
/// window row. Sums are taken modulo 2^32: see sumFits32Bits.
#pragma once

#include "volume/filter/tap_pairs.h"
#include "volume/filter/window.h"

namespace zel::filter {

void m6_ownpr_Filter3x3x3_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks, int32_t width);
void m6_ownpr_Filter5x5x5_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks, int32_t width);

/// One plane of a window, or some of its rows, against `kernelSize.height` prepared rows. The results
/// replace `sums` or, with `accumulate`, are added to them.
void m6_ownpr_Filter_16s(Rows<const int16_t> rows, int32_t* sums, const TapPairBlock* blocks, int32_t width,
                         ImageSize kernelSize, bool accumulate);

}  // namespace zel::filter
