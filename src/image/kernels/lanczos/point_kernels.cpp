/*
 * Computes one Lanczos pixel at a time in doubles. The border kernels and the two 64f kernels all
 * end in interpolateExactly, which turns the two distances into normalized weights and sums the
 * window in order; they differ only in the tap offsets they pass.
 */
#include "image/kernels/lanczos/point_kernels.h"

#include <cmath>

#include "image/kernels/contracts/border.h"

namespace zel::image {
namespace {

using namespace kernel;

// Columns count from the first tap and rows from the row before, so entry 0 of the rows is 5 * 1 =
// 5.
constexpr BorderTaps<kLanczosTaps> kUnclampedTaps{{0, 1, 2, 3, 4, 5}, {5, 1, 1, 1, 1, 1}};

template <class Call, class Real>
void interpolateExactly(const Call& call, Real dx0, Real dy0, const BorderTaps<kLanczosTaps>& taps) {
  // `Real` selects the overload of exactLanczosWeights, and the float one steps its distances in
  // float. The rounding turns 2.5 into 3 and -2.5 into -3.
  interpolatePoint(call, taps, exactLanczosWeights(dx0), exactLanczosWeights(dy0), kInOrder,
                   [](double v) { return truncateToInt(v + std::copysign(0.5, v)); });
}

}  // namespace

void m6_setIndexL3(double x, int32_t n, TapIndices<kLanczosTaps>& indices) { setClampedTaps(x, n, indices); }

#define BORDER_KERNEL(name, Call, T)                                                                   \
  void name(const Call<T>& call, RealOf<T> dx0, RealOf<T> dy0, const BorderTaps<kLanczosTaps>& taps) { \
    interpolateExactly(call, dx0, dy0, taps);                                                          \
  }
#include "image/kernels/lanczos/point_kernels.def"

void m6_ownpi_dInterPoint_L3_Pixel_64f(const PixelCall<double>& call, double dx0, double dy0) {
  interpolateExactly(call, dx0, dy0, kUnclampedTaps);
}

void m6_ownpi_dInterPoint_L3_Plane_64f(const PlaneCall<double>& call, double dx0, double dy0) {
  interpolateExactly(call, dx0, dy0, kUnclampedTaps);
}

}  // namespace zel::image
