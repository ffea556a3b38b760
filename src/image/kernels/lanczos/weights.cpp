#include "image/kernels/lanczos/weights.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace zel::image {
namespace {

using std::numbers::pi;

/// sin(a) / a by its series, good to about 1e-13 for |a| up to 3 pi.
constexpr double seriesSinc(double a) {
  constexpr int kLastPower = 60;
  double sum = 1, term = 1;
  for (int power = 2; power <= kLastPower; power += 2) {
    term *= -a * a / (power * (power + 1));
    sum += term;
  }
  return sum;
}

/// The table's decimals are those of L in single precision: each angle, each factor and their product
/// is a float, only the sines being taken in double. L is 0 at the whole distances 1 and 2, where the
/// sine of a float angle is not.
constexpr LanczosTable makeLanczosTable() {
  constexpr double kEightDecimals = 1e8;
  LanczosTable table{};
  for (int k = 0; k < kLanczosRadius * kLanczosEntriesPerPixel; ++k) {
    if (k != 0 && k % kLanczosEntriesPerPixel == 0) continue;
    const double t = static_cast<double>(k) / kLanczosEntriesPerPixel;
    const auto factor = [](double angle) {
      return static_cast<float>(seriesSinc(static_cast<float>(angle)));
    };
    const float weight = factor(pi * t) * factor(pi * (t / kLanczosRadius));
    const double scaled = double{weight} * kEightDecimals;
    table[k] = static_cast<float>(static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5)) / kEightDecimals);
  }
  return table;
}

double sinc(double a) { return a == 0 ? 1 : std::sin(a) / a; }

/// first, first + step, and from there each term two steps after the one two before.
template <class Real>
LanczosWeights<Real> progression(Real first, Real step) {
  LanczosWeights<Real> terms{first, first + step};
  for (int k = 2; k < kLanczosTaps; ++k) terms[k] = terms[k - 2] + 2 * step;
  return terms;
}

/// `angles` are the distances times pi.
template <class Real>
LanczosWeights<double> weightsOf(const LanczosWeights<Real>& distances,
                                 const LanczosWeights<double>& angles) {
  LanczosWeights<double> weights{};
  for (int k = 0; k < kLanczosTaps; ++k) {
    const Real t = distances[k];
    if (std::abs(t) < kLanczosRadius) weights[k] = sinc(angles[k]) * sinc(pi * (t / kLanczosRadius));
  }
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  for (double& weight : weights) weight /= sum;
  return weights;
}

}  // namespace

constinit const LanczosTable tblL3 = makeLanczosTable();

LanczosWeights<double> exactLanczosWeights(float t0) {
  const LanczosWeights<float> distances = progression(t0, 1.0f);
  LanczosWeights<double> angles;
  for (int k = 0; k < kLanczosTaps; ++k) angles[k] = pi * distances[k];
  return weightsOf(distances, angles);
}

LanczosWeights<double> exactLanczosWeights(double t0) {
  return weightsOf(progression(t0, 1.0), progression(pi * (t0 - 1) + pi, pi));
}

}  // namespace zel::image
