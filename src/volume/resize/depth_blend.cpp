/*
 * Blends two or four resampled planes along z, one destination row at a time. Each entry point
 * chooses a formula, and blendPlanes passes the matching rows of all planes to blendRows. Linear
 * byte planes hold Q6 samples and are rounded to voxels here, while the other integer results are
 * truncated from floats.
 */
#include "volume/resize/depth_blend.h"

#include <tuple>

#include "volume/resize/blend_rows.h"
#include "volume/resize/formulas.h"

namespace zel::resize {
namespace {

template <class T, class Formula, class Planes>
void blendPlanes(Rows<T> dst, ImageSize size, Formula formula, const Planes& planes) {
  // Unpacking the array into a parameter pack lets one body serve two and four planes. The order
  // of the array is the order of the formula's taps.
  const auto blend = [=](auto... plane) {
    for (int32_t y = 0; y < size.height; ++y) blendRows(dst[y], size.width, formula, plane[y]...);
  };
  std::apply(blend, planes);
}

}  // namespace

void m6_ownpr_DepCubic8pl(Rows<uint8_t> dst, ImageSize size, CubicWeights zw,
                          const TapPlanes<Cubic<uint8_t>>& planes) {
  blendPlanes(dst, size, CubicInPairs{zw}, planes);
}
void m6_ownpr_DepCubic16pl(Rows<uint16_t> dst, ImageSize size, CubicWeights zw,
                           const TapPlanes<Cubic<uint16_t>>& planes) {
  blendPlanes(dst, size, CubicInPairs{zw}, planes);
}
void m6_ownpr_DepCubic32pl(Rows<float> dst, ImageSize size, CubicWeights zw,
                           const TapPlanes<Cubic<float>>& planes) {
  blendPlanes(dst, size, CubicInPairs{zw}, planes);
}

void m6_ownpr_DepLinear8pl(Rows<uint8_t> dst, ImageSize size, uint16_t wz,
                           const TapPlanes<Linear<uint8_t>>& planes) {
  blendPlanes(dst, size, LerpToVoxel{wz}, planes);
}
void m6_ownpr_DepLinear16pl(Rows<uint16_t> dst, ImageSize size, float wz,
                            const TapPlanes<Linear<uint16_t>>& planes) {
  // The column pass adds a scaled difference instead. The two forms can differ in the last bit,
  // which truncation can turn into a whole voxel step, so they are not interchangeable.
  blendPlanes(dst, size, LerpByWeights{wz}, planes);
}
void m6_ownpr_DepLinear32pl(Rows<float> dst, ImageSize size, float wz,
                            const TapPlanes<Linear<float>>& planes) {
  blendPlanes(dst, size, LerpByWeights{wz}, planes);
}

}  // namespace zel::resize
