/*
 * Resizes by giving each voxel of the box the source voxel in which its centre falls. nearestPass
 * tabulates the source indexes of columns, rows and planes, then works through vertical strips,
 * planning the gather once per strip and going through the planes in order. A plane with the same
 * source plane as the one before is copied from that finished result; the others go through
 * copyNearest.
 */
#include "volume/resize/nearest.h"

#include <algorithm>

#include "common/rounding.h"
#include "frame/copy.h"

namespace zel::resize {
namespace {

/// Makes a centre on the boundary between two voxels take the lower one.
constexpr double kTieBreak = 1e-10;

/// The work buffer has no room for a gather plan, so wide boxes go in strips with a plan on the stack.
constexpr int32_t kStepsPerStrip = 256;

template <class T>
void copyNearest(Rows<const T> src, Rows<T> dst, int32_t height, const int32_t* rowOffset, Columns columns) {
  for (int32_t j = 0; j < height; ++j) {
    const T* const in = src[rowOffset[j]];
    T* const out = dst[j];
    // The last block moves back to end at the last column, so it may store voxels twice but never
    // writes past the strip: 18 columns of 8 bits go in blocks at 0 and 2.
    Gather<T, 1>::forEachBlock(
        in, columns, [=](ptrdiff_t u, __m128i voxels) { Int4::storeBytes<kVectorBytes>(out + u, voxels); },
        [=](ptrdiff_t u) { out[u] = in[columns.xIndex[u]]; });
  }
}

template <class T>
struct Kernels;

template <>
struct Kernels<uint8_t> {
  static constexpr auto resample = m6_ownResize8plN;
  static constexpr auto copy = m6_zeliCopy_8u_C1R;
};

template <>
struct Kernels<uint16_t> {
  static constexpr auto resample = m6_ownResize16plN;
  static constexpr auto copy = m6_zeliCopy_16u_C1R;
};

template <>
struct Kernels<float> {
  static constexpr auto resample = m6_ownResize32plN;
  static constexpr auto copy = m6_zeliCopy_32f_C1R;
};

const int32_t* nearestIndexes(Axis axis, WorkBuffer& work) {
  return axis.tabulate(work, [axis](int32_t i) {
    // Shrinking by 2 puts the first centre at 1.0, on a boundary, and the tie break gives voxel 0.
    // Truncation equals floor here because the value is clamped to 0 or more first.
    return truncateToInt(
        clampOrLow<double>(axis.scaledCentre(i) + axis.offset - kTieBreak, 0, axis.srcSize - 1));
  });
}

}  // namespace

void m6_ownResize8plN(Rows<const uint8_t> src, Rows<uint8_t> dst, int32_t height, const int32_t* rowOffset,
                      const Columns& columns) {
  copyNearest(src, dst, height, rowOffset, columns);
}
void m6_ownResize16plN(Rows<const uint16_t> src, Rows<uint16_t> dst, int32_t height, const int32_t* rowOffset,
                       const Columns& columns) {
  copyNearest(src, dst, height, rowOffset, columns);
}
void m6_ownResize32plN(Rows<const float> src, Rows<float> dst, int32_t height, const int32_t* rowOffset,
                       const Columns& columns) {
  copyNearest(src, dst, height, rowOffset, columns);
}

template <class T>
void nearestPass(const Job<T>& job, WorkBuffer work) {
  const int32_t* const xIndex = nearestIndexes(job.x, work);
  const int32_t* const rowOffset = nearestIndexes(job.y, work);
  const int32_t* const planeOffset = nearestIndexes(job.z, work);

  constexpr GatherShape kShape = Gather<T, 1>::kShape;
  GatherStep steps[kStepsPerStrip];
  for (int32_t left = 0, width = 0; left < job.x.count; left += width) {
    // Keeps the plan within `steps`: 256 steps cover 4096 columns of 8 bits, 2048 of 16 bits or
    // 1024 floats.
    width = std::min(job.x.count - left, kStepsPerStrip * kShape.columnsPerStep());
    const Columns columns = planGather({xIndex + left, width}, kShape, job.x.srcSize, steps);
    for (int32_t k = 0; k < job.z.count; ++k) {
      const Rows<T> dst{job.boxPlane(k).first + left, job.boxPlane(k).step};
      // Enlarging by 2 gives plane offsets 0, 0, 1, 1, so every second plane is a copy. Plane k -
      // 1 must already be finished in this strip, which the loop order ensures.
      if (k > 0 && planeOffset[k] == planeOffset[k - 1]) {
        const auto step = static_cast<int32_t>(dst.step);
        Kernels<T>::copy(job.boxPlane(k - 1).first + left, step, dst.first, step, {width, job.y.count});
      } else {
        Kernels<T>::resample(job.src[planeOffset[k]], dst, job.y.count, rowOffset, columns);
      }
    }
  }
}

template void nearestPass(const Job<uint8_t>&, WorkBuffer);
template void nearestPass(const Job<uint16_t>&, WorkBuffer);
template void nearestPass(const Job<float>&, WorkBuffer);

}  // namespace zel::resize
