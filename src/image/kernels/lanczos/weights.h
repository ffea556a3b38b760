/// The Lanczos window L(t) = sinc(t) sinc(t / 3) for |t| < 3, and 0 beyond.
///
/// The weights of an axis are found from `t0`, the signed distance from the point to the first of the
/// six taps (-3 to -2), and are divided by their sum.
#pragma once

#include <array>

namespace zel::image {

inline constexpr int kLanczosRadius = 3;
inline constexpr int kLanczosTaps = 2 * kLanczosRadius;

template <class Value>
using LanczosWeights = std::array<Value, kLanczosTaps>;

inline constexpr int kLanczosEntriesPerPixel = 100;

/// L(k / kLanczosEntriesPerPixel) to eight decimals. The last four entries are 0.
using LanczosTable = std::array<float, kLanczosRadius * kLanczosEntriesPerPixel + 4>;
extern const LanczosTable tblL3;

/// From sines in doubles. The distances are formed in the precision of `t0`.
LanczosWeights<double> exactLanczosWeights(float t0);
LanczosWeights<double> exactLanczosWeights(double t0);

}  // namespace zel::image
