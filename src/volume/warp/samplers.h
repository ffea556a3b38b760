/// The interpolation methods, which the remap and the affine warp share. Each sampler has:
///
///   sample(points, out)         Writes the voxels of four points, which must all be inside the region.
///   canFollow(segment)          Whether AlongRow may be used for the segment.
///   AlongRow(sampler, segment)  Settles y and z once. Its sample(x, out) gives the same bits as the
///                               sampler's own, sooner, for four points of the segment.
///
/// Their rare paths are out of line and take the sampler by value, which lets it stay in registers.
#pragma once

#include "volume/warp/cubic.h"
#include "volume/warp/linear.h"
#include "volume/warp/nearest.h"

namespace zel::warp {

template <int32_t Code, class T>
auto samplerOf(const Source<T>& src) {
  if constexpr (Code == InterNearest) {
    return Nearest<T>(src);
  } else if constexpr (Code == InterLinear) {
    return Linear<T>(src);
  } else {
    return Cubic<T>(src, cubicTableOf(Code));
  }
}

}  // namespace zel::warp
