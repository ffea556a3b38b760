/// Row kernels resample one source row along x.
#pragma once

#include "volume/resize/gather.h"
#include "volume/resize/weights.h"

namespace zel::resize {

/// `src` is column 0 of the source row. `weights` and `out` have one entry for each of the columns.
template <class T, class Weight, class Sample>
using RowKernel = void(const T* src, const Columns& columns, const Weight* weights, Sample* out);

// The products p are summed as (p0 + p1) + (p2 + p3), but as (p0 + p2) + (p1 + p3) in the last
// count % 4 columns.
RowKernel<uint8_t, CubicWeights, float> m6_ownpi_RowCubic8pl;
RowKernel<uint16_t, CubicWeights, float> m6_ownpi_RowCubic16pl;
RowKernel<float, CubicWeights, float> m6_ownpi_RowCubic32pl;

// The integer ones follow a gather plan for two taps, if the columns have one. Bytes become Q6 samples.
RowKernel<uint8_t, LinearWeightPair, int16_t> m6_ownpi_RowLinear8pl;
RowKernel<uint16_t, float, float> m6_ownpi_RowLinear16pl;
RowKernel<float, float, float> m6_ownpi_RowLinear32pl;

}  // namespace zel::resize
