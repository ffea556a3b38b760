/// The kernels for the frame of a plane.
///
/// A border buffer holds the frame of one resampled source plane without gaps: the top rows, the
/// bottom rows, then the left and the right columns between them, each column from top to bottom.
/// For linear interpolation on bytes it holds rounded voxel values, not Q6 samples.
#pragma once

#include "volume/resize/plane_map.h"

namespace zel::resize {

/// Resamples the frame of the source plane `src` into a border buffer.
template <class Method>
using FrameKernel = void(Rows<const typename Method::Voxel> src, typename Method::Sample* buffer,
                         const PlaneMap<Method>& map);

FrameKernel<Linear<uint8_t>> m6_ownpr_CalcBorder8plL;
FrameKernel<Linear<uint16_t>> m6_ownpr_CalcBorder16plL;
FrameKernel<Linear<float>> m6_ownpr_CalcBorder32plL;
FrameKernel<Cubic<uint8_t>> m6_ownpr_CalcBorder8plC;
FrameKernel<Cubic<uint16_t>> m6_ownpr_CalcBorder16plC;
FrameKernel<Cubic<float>> m6_ownpr_CalcBorder32plC;

// Below, `dst` is the first voxel of the box in a destination plane. Integers are rounded and saturated.

/// Resamples the frame of `src` straight into the destination.
template <class T>
using DirectFrameKernel = void(Rows<const T> src, Rows<T> dst, const PlaneMap<Linear<T>>& map);

DirectFrameKernel<uint8_t> m6_ownpi_CalcBorder8plL;
DirectFrameKernel<uint16_t> m6_ownpi_CalcBorder16plL;
DirectFrameKernel<float> m6_ownpi_CalcBorder32plL;

/// The border buffers of the taps along z, in order.
template <class Method>
using TapFrames = std::array<const typename Method::Sample*, Method::kTaps>;

/// Blends border buffers into the destination.
template <class Method>
using FrameBlend = void(Rows<typename Method::Voxel> dst, const Frame& frame, typename Method::Weight wz,
                        const TapFrames<Method>& buffers);

FrameBlend<Linear<uint8_t>> m6_ownpr_DepBorder8plL;
FrameBlend<Linear<uint16_t>> m6_ownpr_DepBorder16plL;
FrameBlend<Linear<float>> m6_ownpr_DepBorder32plL;
FrameBlend<Cubic<uint8_t>> m6_ownpr_DepBorder8plC;
FrameBlend<Cubic<uint16_t>> m6_ownpr_DepBorder16plC;
FrameBlend<Cubic<float>> m6_ownpr_DepBorder32plC;

}  // namespace zel::resize
