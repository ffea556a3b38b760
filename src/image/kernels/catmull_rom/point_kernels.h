/// Catmull-Rom for one pixel whose 4 x 4 window crosses the image's edge.
#pragma once

#include "image/kernels/contracts/format.h"
#include "image/kernels/contracts/point.h"

namespace zel::image {

/// The taps around `x` along an axis of `n` pixels. They lie in 0..n - 1 whatever `x` is.
void m6_setIndexCR(double x, int32_t n, TapIndices<4>& taps);

/// `dx` and `dy` are the point's distances from the window's second column and row, before clamping.
/// Integer results are saturated and rounded half up; subnormal 32f results become +0.
#define BORDER_KERNEL(name, Call, T) \
  void name(const Call<T>& call, RealOf<T> dx, RealOf<T> dy, const BorderTaps<4>& taps);
#include "image/kernels/catmull_rom/point_kernels.def"
#undef BORDER_KERNEL

}  // namespace zel::image
