/*
 * Resizes a random volume into another, as one block or as separate planes, for one of three voxel
 * types. Each axis gets its own factor and shift, and the same ones go to the region query and to
 * the resize. The work buffer is sized by a query for the regions in use.
 */
#include "fuzz/families.h"

namespace zel::fuzz {
namespace {

struct Axis {
  // Half of the factors fit the source to the destination: 5 voxels into 20 give 4.
  Axis(Input& in, int32_t srcExtent, int32_t dstExtent)
      : factor(in.oneIn(2) ? static_cast<double>(dstExtent) / srcExtent : in.value<double>(1, 3)),
        shift(in.oneIn(2) ? 0 : in.value<double>(-3, 3)) {
    if (!in.oneIn(16)) return;
    // An extreme factor meets the destination only with a shift to match.
    factor = std::abs(in.wild<double>());
    // Places a source coordinate s on a destination coordinate d: with factor 1000, s = 4 and d =
    // 6 the shift is -3994, and 1000 * 4 - 3994 = 6.
    shift = in.tame<double>(0, dstExtent) - factor * in.tame<double>(0, srcExtent);
  }

  double factor, shift;
};

template <class T, auto kResizeBlock, auto kResizePlanes>
void resize(Input& in, Arrays& arrays) {
  const VolumeSize srcSize = in.volumeSize(), dstSize = in.volumeSize();
  const Cuboid srcRegion = in.regionAround(srcSize), dstRegion = in.regionInside(dstSize);
  const Axis x(in, srcSize.width, dstSize.width), y(in, srcSize.height, dstSize.height),
      z(in, srcSize.depth, dstSize.depth);
  const int32_t method = in.interpolation();

  Cuboid box{};
  int32_t bufferSize = 0;
  zelrGetResizeCuboid(srcRegion, &box, x.factor, y.factor, z.factor, x.shift, y.shift, z.shift, method);
  zelrResizeGetBufSize(srcRegion, in.regionAround(dstSize), in.value<int32_t>(1, 1), method, &bufferSize);
  // This call replaces the size from the one above; if it fails, the resize still runs, with an
  // empty buffer.
  if (zelrResizeGetBufSize(srcRegion, dstRegion, 1, method, &bufferSize) != StatusOk) bufferSize = 0;
  uint8_t* buffer = arrays.make<uint8_t>(bufferSize);

  if (in.oneIn(2)) {
    const BlockVolume<T> src(arrays, srcSize), dst(arrays, dstSize);
    kResizeBlock(src.origin, srcSize, src.step, src.planeStep, srcRegion, dst.origin, dst.step, dst.planeStep,
                 dstRegion, x.factor, y.factor, z.factor, x.shift, y.shift, z.shift, method, buffer);
  } else {
    const PlaneVolume<T> src(arrays, srcSize), dst(arrays, dstSize);
    kResizePlanes(src.planes, srcSize, src.step, srcRegion, dst.planes, dst.step, dstRegion, x.factor,
                  y.factor, z.factor, x.shift, y.shift, z.shift, method, buffer);
  }
}

}  // namespace

void fuzzResize(Input& in, Arrays& arrays) {
  in.pick({resize<uint8_t, zelrResize_8u_C1V, zelrResize_8u_C1PV>,
           resize<uint16_t, zelrResize_16u_C1V, zelrResize_16u_C1PV>,
           resize<float, zelrResize_32f_C1V, zelrResize_32f_C1PV>})(in, arrays);
}

}  // namespace zel::fuzz
