/*
 * Runs the 3D filter on a random volume, kernel, anchor and divisor, after trying its buffer-size
 * query with wild arguments. The kernel is chosen early, since it decides how much larger than the
 * volume the source must be and where in it the filter's origin lies.
 */
#include "fuzz/families.h"

namespace zel::fuzz {
namespace {

VolumeSize chooseKernelSize(Input& in) {
  return in.pick<VolumeSize>({{3, 3, 3}, {5, 5, 5}, {in.between(1, 10), in.between(1, 4), in.between(1, 4)}});
}

VolumeSize wildSize(Input& in) { return {in.wild<int32_t>(), in.wild<int32_t>(), in.value<int32_t>(1, 4)}; }

}  // namespace

void fuzzFilter(Input& in, Arrays& arrays) {
  const VolumeSize size = in.volumeSize(), kernel = chooseKernelSize(in);
  int32_t bufferSize = 0;
  // The wild queries come first because they share bufferSize with the checked one, whose answer
  // must be the last written.
  zelrFilterGetBufSize(wildSize(in), kernel, in.value<int32_t>(1, 1), &bufferSize);
  zelrFilterGetBufSize(size, wildSize(in), 1, &bufferSize);
  require(zelrFilterGetBufSize(size, kernel, 1, &bufferSize) == StatusOk, "a small filter has a buffer size");

  const VolumePoint anchor = {in.between(-1, kernel.width), in.between(-1, kernel.height),
                              in.between(-1, kernel.depth)};
  const int32_t* taps = arrays.values<int32_t>(kernel.width * kernel.height * kernel.depth, -100, 100);
  const int32_t divisor = in.pick({1, 1 << in.between(0, 30), in.tame<int32_t>(-9, 200), in.wild<int32_t>()});

  // The source has the margins that the kernel reaches, and not a voxel more.
  const Spacing rows(in, size.width + kernel.width - 1, size.height + kernel.height - 1);
  const int32_t depth = size.depth + kernel.depth - 1;
  int16_t** src = planesOf<int16_t>(arrays, rows, depth, -100, 100);
  // With a 5x5x5 kernel and anchor (2, 2, 2) this is 2 rows and 2 voxels, and the call below skips
  // 2 planes as well.
  const int32_t margin = (kernel.height - 1 - anchor.y) * rows.step + (kernel.width - 1 - anchor.x);
  for (int32_t z = 0; z < depth; ++z) src[z] += margin;

  const PlaneVolume<int16_t> dst(arrays, size);
  zelrFilter_16s_C1PV(src + (kernel.depth - 1 - anchor.z), rows.byteStep<int16_t>(), dst.planes, dst.step,
                      size, taps, kernel, anchor, divisor, arrays.make<uint8_t>(bufferSize));
}

}  // namespace zel::fuzz
