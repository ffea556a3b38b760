/*
 * Remaps or warps a random volume of one of three voxel types into another with a size of its own.
 * The remap takes its coordinates from three map volumes shaped like the destination, whereas the
 * warp uses a 3 by 4 matrix. Source regions may lie outside the source, but the warp's destination
 * region stays inside.
 */
#include "fuzz/families.h"

namespace zel::fuzz {
namespace {

/// A source of one plane takes a route of its own.
VolumeSize chooseSourceSize(Input& in) {
  VolumeSize size = in.volumeSize();
  if (in.oneIn(3)) size.depth = 1;
  return size;
}

/// Starts from the identity, so that the volumes often meet.
AffineCoeffs3D chooseMatrix(Input& in, VolumeSize srcSize) {
  AffineCoeffs3D matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  // The same entry may be drawn twice, so 12 changes need not touch all 12 entries.
  for (int changes = in.between(0, 12); changes > 0; --changes) {
    double& entry = matrix.c[in.between(0, 2)][in.between(0, 3)];
    entry = in.oneIn(12) ? in.wild<double>() : in.value<double>(-2, 2);
  }
  if (in.oneIn(3)) {
    // Brings a point of the source to the destination's origin, however extreme the scale.
    const double x = in.tame<double>(0, srcSize.width - 1), y = in.tame<double>(0, srcSize.height - 1),
                 z = in.tame<double>(0, srcSize.depth - 1);
    // The translation is replaced last because it depends on the finished row: for (2, 0, 0) and x
    // = 3 it becomes -6, and 2 * 3 - 6 = 0.
    for (auto& row : matrix.c) row[3] = -(row[0] * x + row[1] * y + row[2] * z);
  }
  return matrix;
}

template <class T, auto kRemap>
void remap(Input& in, Arrays& arrays) {
  const PlaneVolume<T> src(arrays, chooseSourceSize(in)), dst(arrays, in.volumeSize());
  // One spacing serves the three maps, since the call takes a single step for them.
  const Spacing mapRows(in, dst.size.width, dst.size.height);
  const auto mapInto = [&](int32_t extent) {
    return planesOf<float>(arrays, mapRows, dst.size.depth, 0, extent - 1);
  };
  float **xMap = mapInto(src.size.width), **yMap = mapInto(src.size.height), **zMap = mapInto(src.size.depth);
  const Cuboid srcRegion = in.regionAround(src.size);
  kRemap(src.planes, src.size, src.step, srcRegion, xMap, yMap, zMap, mapRows.byteStep<float>(), dst.planes,
         dst.step, dst.size, in.interpolation());
}

template <class T, auto kWarp>
void warp(Input& in, Arrays& arrays) {
  const PlaneVolume<T> src(arrays, chooseSourceSize(in)), dst(arrays, in.volumeSize());
  const Cuboid srcRegion = in.regionAround(src.size), dstRegion = in.regionInside(dst.size);
  const AffineCoeffs3D matrix = chooseMatrix(in, src.size);
  const int32_t method = in.interpolation();
  int32_t bufferSize = 0;
  // The size is queried for its own sake, as the warp takes no buffer.
  zelrWarpAffineGetBufSize(srcRegion, dstRegion, in.value<int32_t>(1, 1), method, &bufferSize);
  kWarp(src.planes, src.size, src.step, srcRegion, dst.planes, dst.step, dstRegion, &matrix, method);
}

}  // namespace

void fuzzRemap(Input& in, Arrays& arrays) {
  in.pick({remap<uint8_t, zelrRemap_8u_C1PV>, remap<uint16_t, zelrRemap_16u_C1PV>,
           remap<float, zelrRemap_32f_C1PV>})(in, arrays);
}

void fuzzWarp(Input& in, Arrays& arrays) {
  in.pick({warp<uint8_t, zelrWarpAffine_8u_C1PV>, warp<uint16_t, zelrWarpAffine_16u_C1PV>,
           warp<float, zelrWarpAffine_32f_C1PV>})(in, arrays);
}

}  // namespace zel::fuzz
