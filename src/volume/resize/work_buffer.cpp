// The sizes are part of the interface. They bound what a pass takes for any box inside the region:
// the frame and the interior of a resampled plane have width * height samples between them, however
// the factor divides them, so both fit the room of one plane.
#include "volume/resize/work_buffer.h"

#include "common/arguments.h"
#include "common/checked_size.h"
#include "core/services.h"

namespace zel {
namespace {

constexpr int32_t kWordBytes = 4;  // An index, a fraction, a pair of Q14 weights or a sample.

struct Extents {
  CheckedSize width, height, depth;
};

CheckedSize padded(CheckedSize words) { return words.roundedUpTo(64); }

CheckedSize indexWords(Extents box) {
  return box.width.roundedUpTo(16) + box.height.roundedUpTo(16) + box.depth.roundedUpTo(16);
}

CheckedSize fractionWords(Extents box) { return padded(box.width) + padded(box.height) + padded(box.depth); }

CheckedSize planeWords(Extents box) { return padded(box.width) * box.height; }

// `margins` holds the padding of plane rows (under 4 words a row and plane), the gather plan (3 words
// a column) and the gaps between arrays.
CheckedSize linearWords(Extents box) {
  const CheckedSize rows = padded(2 * box.width + 64);
  const CheckedSize margins = padded(8 * (box.width + box.height) + 64);
  return indexWords(box) + fractionWords(box) + rows + 2 * planeWords(box) + margins;
}

CheckedSize cubicWords(Extents box) {
  const auto fourPerEntry = [](CheckedSize entries) { return padded(4 * entries + 192); };
  const CheckedSize weights = fourPerEntry(box.width) + fourPerEntry(box.height) + fourPerEntry(box.depth);
  const CheckedSize rows = fourPerEntry(box.width);
  const CheckedSize margins = 128 * (box.width + box.height) + 192;
  return indexWords(box) + fractionWords(box) + weights + rows + 4 * planeWords(box) + margins;
}

CheckedSize wordsPerThread(Extents box, int32_t interpolation) {
  if (interpolation == InterNearest) return indexWords(box);
  return interpolation == InterLinear ? linearWords(box) : cubicWords(box);
}

}  // namespace

StatusCode m6_zelrResizeGetBufSize(Cuboid srcRegion, Cuboid dstRegion, int32_t nChannels,
                                   int32_t interpolation, int32_t* pSize) {
  if (anyNull(pSize)) return StatusNullPointer;
  if (!isValid(srcRegion) || !isValid(dstRegion)) return StatusBadSize;
  if (nChannels != 1) return StatusBadChannels;
  if (!isVolumeInterpolation(interpolation)) return StatusBadInterpolation;

  const CheckedSize words =
      wordsPerThread({dstRegion.width, dstRegion.height, dstRegion.depth}, interpolation);
  const auto bytes = ((words * kWordBytes + resize::WorkBuffer::kAlignment) * ownGetNumThreads()).toInt32();
  if (!bytes) return StatusBadSize;
  *pSize = *bytes;
  return StatusOk;
}

}  // namespace zel
