/*
 * Turns fractions into the four tap weights of a cubic resize. cubicWeightFunction maps an
 * interpolation code to one of four functions, which all run the same loop, weigh, with a
 * different pair of polynomials.
 */
#include "volume/resize/weights.h"

#include <cmath>

#include "zelrt.h"

namespace zel::resize {
namespace {

// Each kernel is a function of the distance t from a tap: `near` below 1, `far` from 1 to 2.
// The nesting of the polynomials decides the last bit of the weights.

struct Lagrange {
  // This is 1 at distance 0, and both pieces are 0 at distance 1, so a position exactly on a voxel
  // reproduces it.
  static double near(double t) { return (0.5 * t * t - t - 0.5) * t + 1; }
  static double far(double t) { return (-1.0 / 6 * t * t + t - 11.0 / 6) * t + 1; }
};

struct BSpline {
  // Here distances 0 and 1 give 2/3 and 1/6, so even a position on a voxel blends in its
  // neighbours.
  static double near(double t) { return (0.5 * t * t - t) * t + 2.0 / 3; }
  static double far(double t) { return (-1.0 / 6 * t * t + t) * t + (4.0 / 3 - t - t); }
};

struct CatmullRom {
  // At fraction 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
  static double near(double t) { return (1.5 * t - 2.5) * t * t + 1; }
  static double far(double t) { return ((-0.5 * t + 2.5) * t - 4) * t + 2; }
};

struct CubicBC {
  // The cubic family with parameters B and C, at B = 0.5 and C = 0.3.
  static double near(double t) { return (0.95 * t - 1.7) * t * t + 5.0 / 6; }
  static double far(double t) { return ((-23.0 / 60 * t + 2) * t - 3.4) * t + 28.0 / 15; }
};

template <class Kernel>
float weightAt(double distance) {
  if (distance < 1) return static_cast<float>(Kernel::near(distance));
  return distance < 2 ? static_cast<float>(Kernel::far(distance)) : 0;
}

template <class Kernel>
void weigh(const float* fractions, int32_t count, CubicWeights* out) {
  for (int32_t i = 0; i < count; ++i) {
    // Fraction 0.25 gives offsets -1.25, -0.25, 0.75 and 1.75, whose absolute values are the
    // distances to the taps.
    const float firstTap = -1 - fractions[i];
    for (int k = 0; k < 4; ++k) out[i].w[k] = weightAt<Kernel>(std::abs(firstTap + static_cast<float>(k)));
  }
}

}  // namespace

void m6_ownpi_Cubic0Kernel(const float* fr, int32_t count, CubicWeights* out) {
  weigh<Lagrange>(fr, count, out);
}
void m6_ownpi_Cubic1Kernel(const float* fr, int32_t count, CubicWeights* out) {
  weigh<BSpline>(fr, count, out);
}
void m6_ownpi_Cubic2Kernel(const float* fr, int32_t count, CubicWeights* out) {
  weigh<CatmullRom>(fr, count, out);
}
void m6_ownpi_Cubic3Kernel(const float* fr, int32_t count, CubicWeights* out) {
  weigh<CubicBC>(fr, count, out);
}

CubicWeightFunction* cubicWeightFunction(int32_t interpolation) {
  static constexpr CubicWeightFunction* kByCode[] = {m6_ownpi_Cubic0Kernel, m6_ownpi_Cubic1Kernel,
                                                     m6_ownpi_Cubic2Kernel, m6_ownpi_Cubic3Kernel};
  // The four codes must be consecutive and in this order, and the caller must pass no other.
  return kByCode[interpolation - InterCubic];
}

}  // namespace zel::resize
