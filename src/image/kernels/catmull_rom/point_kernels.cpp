/*
 * Computes single Catmull-Rom points with weights in double precision, through one shared body for
 * every call type and element type in the included list. A caller first gets clamped tap indices
 * for columns and rows from m6_setIndexCR, then passes them to a kernel with the two fractions.
 */
#include "image/kernels/catmull_rom/point_kernels.h"

#include <cmath>

#include "image/kernels/contracts/border.h"

namespace zel::image {
namespace {

using namespace kernel;

template <class Real>
CubicWeights<double> weightsAt(Real fraction) {
  // The four weights sum to 1: a fraction of 0.5 gives -0.0625, 0.5625, 0.5625 and -0.0625.
  const double d = fraction;
  // The square of a float is rounded to a float.
  const double first = std::is_same_v<Real, float> ? (-0.5 * d * d - 0.5) * d + double{fraction * fraction}
                                                   : (-0.5 * d * d + d - 0.5) * d;
  return {first, (1.5 * d - 2.5) * d * d + 1, (-1.5 * d * d + (d + d) + 0.5) * d, (d * d - d) * d * 0.5};
}

template <template <class> class Call, class T>
void interpolateBorder(const Call<T>& call, RealOf<T> dx, RealOf<T> dy, const BorderTaps<kCubicTaps>& taps) {
  // The order of the additions can change the last bit of the sum, so pixel calls, which start
  // with the last row, keep their own order.
  const auto addRows = [](const CubicWeights<double>& r) {
    return std::is_same_v<Call<T>, PixelCall<T>> ? r[3] + r[0] + r[1] + r[2] : kInOrder(r);
  };
  // The rounding takes halves upwards: 2.5 becomes 3 and -2.5 becomes -2.
  interpolatePoint(call, taps, weightsAt(dx), weightsAt(dy), addRows,
                   [](double v) { return std::floor(v + 0.5); });
}

}  // namespace

void m6_setIndexCR(double x, int32_t n, TapIndices<4>& taps) { setClampedTaps(x, n, taps); }

#define BORDER_KERNEL(name, Call, T)                                                      \
  void name(const Call<T>& call, RealOf<T> dx, RealOf<T> dy, const BorderTaps<4>& taps) { \
    interpolateBorder(call, dx, dy, taps);                                                \
  }
#include "image/kernels/catmull_rom/point_kernels.def"

}  // namespace zel::image
