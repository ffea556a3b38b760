/// The interpolation methods, which the remap and the affine warp share. A sampler turns four points, all
/// inside the region, into four voxels. It does so either at once, with sample(points, out), or in stages
/// that hand each other a `Quad` (see pipeline.h):
///
///   locate(points, quad)        Splits the coordinates into indexes and fractions.
///   prepare(quad)               Looks up what the sum needs.
///   finish(quad, out)           Sums, and writes the voxels.
///
/// For the rows of a zoom, each sampler also has:
///
///   canFollow(segment)          Whether AlongRow may be used for the segment.
///   AlongRow(sampler, segment)  Settles y and z once. Its sample(x, out) gives the same bits as the
///                               sampler itself, sooner, for four points of the segment.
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
