/// Blends of the resampled interiors of two or four source planes into a destination plane.
#pragma once

#include "volume/resize/plane_map.h"

namespace zel::resize {

/// The plane buffers of the taps along z, in order.
template <class Method>
using TapPlanes = std::array<Rows<const typename Method::Sample>, Method::kTaps>;

/// `dst` is the first voxel of the interior. Floats that become integers are truncated and saturated.
template <class Method>
using DepthBlend = void(Rows<typename Method::Voxel> dst, ImageSize size, typename Method::Weight wz,
                        const TapPlanes<Method>& planes);

DepthBlend<Cubic<uint8_t>> m6_ownpr_DepCubic8pl;
DepthBlend<Cubic<uint16_t>> m6_ownpr_DepCubic16pl;
DepthBlend<Cubic<float>> m6_ownpr_DepCubic32pl;
DepthBlend<Linear<uint8_t>> m6_ownpr_DepLinear8pl;
DepthBlend<Linear<uint16_t>> m6_ownpr_DepLinear16pl;
DepthBlend<Linear<float>> m6_ownpr_DepLinear32pl;

}  // namespace zel::resize
