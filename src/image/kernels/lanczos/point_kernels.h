/// Lanczos for one pixel, with exact weights and in doubles. `dx0` and `dy0` are the signed distances
/// from the point to the window's first column and row, before any clamping.
#pragma once

#include "image/kernels/contracts/format.h"
#include "image/kernels/contracts/point.h"
#include "image/kernels/lanczos/weights.h"

namespace zel::image {

/// The taps around `x` along an axis of `n` pixels. They lie in 0..n - 1 whatever `x` is.
void m6_setIndexL3(double x, int32_t n, TapIndices<kLanczosTaps>& indices);

/// For a window that crosses the image's edge. Integer results are saturated and rounded half away
/// from zero; subnormal 32f results become +0.
#define BORDER_KERNEL(name, Call, T) \
  void name(const Call<T>& call, RealOf<T> dx0, RealOf<T> dy0, const BorderTaps<kLanczosTaps>& taps);
#include "image/kernels/lanczos/point_kernels.def"
#undef BORDER_KERNEL

/// For a window inside the image.
void m6_ownpi_dInterPoint_L3_Pixel_64f(const PixelCall<double>& call, double dx0, double dy0);
void m6_ownpi_dInterPoint_L3_Plane_64f(const PlaneCall<double>& call, double dx0, double dy0);

}  // namespace zel::image
