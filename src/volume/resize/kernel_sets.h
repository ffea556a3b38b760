/// The plane kernels of each method and voxel type.
#pragma once

#include "volume/resize/depth_blend.h"
#include "volume/resize/frame.h"
#include "volume/resize/interior.h"

namespace zel::resize {

// Ties methods and voxel types to their plane kernels at compile time. A value of the method type
// selects the kernelsOf or directKernelsOf overload, and the resulting table of function pointers
// can be a constexpr constant of the pass. A plane is either resampled into buffers and then
// blended along z, with interior and frame handled apart, or, for linear, written straight to the
// destination through the smaller table.
template <class Method>
struct KernelSet {
  InteriorKernel<Method>* interior;
  FrameKernel<Method>* frame;
  DepthBlend<Method>* interiorBlend;
  FrameBlend<Method>* frameBlend;
};

constexpr KernelSet<Linear<uint8_t>> kernelsOf(Linear<uint8_t>) {
  return {m6_ownrResize8plL, m6_ownpr_CalcBorder8plL, m6_ownpr_DepLinear8pl, m6_ownpr_DepBorder8plL};
}
constexpr KernelSet<Linear<uint16_t>> kernelsOf(Linear<uint16_t>) {
  return {m6_ownrResize16plL, m6_ownpr_CalcBorder16plL, m6_ownpr_DepLinear16pl, m6_ownpr_DepBorder16plL};
}
constexpr KernelSet<Linear<float>> kernelsOf(Linear<float>) {
  return {m6_ownrResize32plL, m6_ownpr_CalcBorder32plL, m6_ownpr_DepLinear32pl, m6_ownpr_DepBorder32plL};
}
constexpr KernelSet<Cubic<uint8_t>> kernelsOf(Cubic<uint8_t>) {
  return {m6_ownrResize8plC, m6_ownpr_CalcBorder8plC, m6_ownpr_DepCubic8pl, m6_ownpr_DepBorder8plC};
}
constexpr KernelSet<Cubic<uint16_t>> kernelsOf(Cubic<uint16_t>) {
  return {m6_ownrResize16plC, m6_ownpr_CalcBorder16plC, m6_ownpr_DepCubic16pl, m6_ownpr_DepBorder16plC};
}
constexpr KernelSet<Cubic<float>> kernelsOf(Cubic<float>) {
  return {m6_ownrResize32plC, m6_ownpr_CalcBorder32plC, m6_ownpr_DepCubic32pl, m6_ownpr_DepBorder32plC};
}

/// For a linear destination plane whose two taps are the same source plane.
template <class T>
struct DirectKernelSet {
  // Both members have the same function type, so exchanging them would still compile; the
  // initialisers below must keep the interior kernel first.
  InteriorKernel<Linear<T>, T>* interior;
  DirectFrameKernel<T>* frame;
};

constexpr DirectKernelSet<uint8_t> directKernelsOf(Linear<uint8_t>) {
  return {m6_ownResize8plL2, m6_ownpi_CalcBorder8plL};
}
constexpr DirectKernelSet<uint16_t> directKernelsOf(Linear<uint16_t>) {
  return {m6_ownResize16plL2, m6_ownpi_CalcBorder16plL};
}
constexpr DirectKernelSet<float> directKernelsOf(Linear<float>) {
  return {m6_ownResize32plL2, m6_ownpi_CalcBorder32plL};
}

}  // namespace zel::resize
