// The kernel's shape and taps and the destination's width choose a path, which fixes the rounding:
//
//   fast             the exact sum, shifted or scaled in single precision
//   float fallback   3x3x3 and 5x5x5: kernel rows added, and scaled, in single precision
//   64-bit fallback  every other shape: the exact sum, divided exactly
//
// How wide the integers are is a separate choice that changes no result: 32 bits wherever the taps prove
// that enough.
#include "volume/filter/driver.h"

#include <algorithm>
#include <numeric>

#include "volume/filter/convert.h"
#include "volume/filter/row_kernels.h"
#include "volume/filter/wide_sums.h"

namespace zel::filter {
namespace {

constexpr int64_t kMaxFastTapSum = 3 * INT16_MAX;
constexpr int32_t kMinFastWidth = 16;
constexpr int32_t kMinFastKernelExtent = 3;

enum class Shape { Cube3, Cube5, General };

Shape shapeOf(VolumeSize size) {
  if (size.width != size.height || size.width != size.depth) return Shape::General;
  if (size.width == 3) return Shape::Cube3;
  return size.width == 5 ? Shape::Cube5 : Shape::General;
}

bool allowsFastPath(Kernel kernel, int32_t width) {
  const auto taps = kernel.taps();
  return width >= kMinFastWidth &&
         std::min({kernel.size.width, kernel.size.height, kernel.size.depth}) >= kMinFastKernelExtent &&
         std::accumulate(taps.begin(), taps.end(), int64_t{0}) <= kMaxFastTapSum;
}

/// `blocks`, filled; or null if a tap is too large.
const TapPairBlock* prepare(Kernel kernel, TapPairBlock* blocks) {
  const int32_t* const lastTap = &kernel.taps().back();
  const Shape shape = shapeOf(kernel.size);
  const bool prepared = shape == Shape::Cube3   ? m6_ownPrepareTaps3x3x3_32s16s(lastTap, blocks)
                        : shape == Shape::Cube5 ? m6_ownPrepareTaps5x5x5_32s16s(lastTap, blocks)
                                                : m6_ownPrepareTaps_32s16s(lastTap, kernel.size, blocks);
  return prepared ? blocks : nullptr;
}

void sumIn32Bits(const Window& window, int32_t* sums, const TapPairBlock* blocks, int32_t width,
                 VolumeSize kernelSize) {
  const Shape shape = shapeOf(kernelSize);
  if (shape == Shape::Cube3) return m6_ownpr_Filter3x3x3_16s(window, sums, blocks, width);
  if (shape == Shape::Cube5) return m6_ownpr_Filter5x5x5_16s(window, sums, blocks, width);

  const int32_t blocksPerPlane = blocksPerRow(kernelSize.width) * kernelSize.height;
  for (int32_t p = 0; p < kernelSize.depth; ++p) {
    m6_ownpr_Filter_16s(window[p], sums, blocks + p * blocksPerPlane, width,
                        {kernelSize.width, kernelSize.height}, p > 0);
  }
}

/// The destination rows of a slab, each with its window.
struct RowWalk {
  Planes<const int16_t> src;
  Planes<int16_t> dst;
  VolumeSize size;
  ptrdiff_t columnsBefore, rowsBefore, planesBefore;  ///< How far a window starts before its voxel.

  /// Calls `filter(window, dstRow)`.
  template <class Filter>
  void forEachRow(const Filter& filter) const {
    for (int32_t z = 0; z < size.depth; ++z) {
      const Planes<const int16_t> planes{src.pointers + (z - planesBefore), src.rowStep};
      for (int32_t y = 0; y < size.height; ++y) {
        filter(Window{planes, (y - rowsBefore) * src.rowStep}.from(-columnsBefore), dst[z][y]);
      }
    }
  }

  /// Calls `filter(window, dstVoxels, width)` for pieces of rows that a WideSummer can take.
  template <class Filter>
  void forEachTile(const Filter& filter) const {
    forEachRow([&](const Window& window, int16_t* row) {
      for (int32_t x = 0; x < size.width; x += WideSummer::kTileWidth) {
        filter(window.from(x), row + x, std::min(size.width - x, WideSummer::kTileWidth));
      }
    });
  }
};

void filterInFloats(const RowWalk& walk, const WideSummer& summer, float* sums, float reciprocal) {
  walk.forEachTile([&](const Window& window, int16_t* dst, int32_t width) {
    summer.sumInFloats(window, sums, width);
    m6_ownrMullConvertNR_32f16s(sums, dst, width, reciprocal);
  });
}

template <auto Convert>
void filterIn64Bits(const RowWalk& walk, const WideSummer& summer, const DivisorScale& divisor) {
  walk.forEachTile([&](const Window& window, int16_t* dst, int32_t width) {
    int64_t sums[WideSummer::kTileWidth];
    summer.sumExactly(window, sums, width);
    for (int32_t x = 0; x < width; ++x) dst[x] = Convert(divisor, sums[x]);
  });
}

}  // namespace

CheckedSize shareSize(int32_t width, VolumeSize kernelSize) {
  const CheckedSize preparedKernel = CheckedSize(blocksPerRow(kernelSize.width)) * sizeof(TapPairBlock) *
                                     kernelSize.height * kernelSize.depth;
  const CheckedSize rowOfSums = (CheckedSize(width) * sizeof(int32_t)).roundedUpTo(kCacheLineBytes);
  return preparedKernel * 2 + rowOfSums + kCacheLineBytes;
}

void m6_ownrFilter_16s_C1PV(Planes<const int16_t> src, Planes<int16_t> dst, VolumeSize size, Kernel kernel,
                            VolumePoint anchor, int32_t divisor, uint8_t* share) {
  auto* const blockArea = reinterpret_cast<TapPairBlock*>(alignUp(share));
  void* const rowArea =
      alignUp(blockArea + blocksPerRow(kernel.size.width) * kernel.rowCount(), kCacheLineBytes);

  const auto before = [](ptrdiff_t extent, ptrdiff_t anchorAt) { return extent - 1 - anchorAt; };
  const RowWalk walk{src,
                     dst,
                     size,
                     before(kernel.size.width, anchor.x),
                     before(kernel.size.height, anchor.y),
                     before(kernel.size.depth, anchor.z)};
  const auto scale = DivisorScale::of(divisor);
  const TapPairBlock* const blocks = prepare(kernel, blockArea);
  const bool fast = blocks != nullptr && allowsFastPath(kernel, size.width);

  if (!fast && shapeOf(kernel.size) != Shape::General) {
    filterInFloats(walk, {kernel, blocks}, static_cast<float*>(rowArea), 1.0f / scale.divisorF);
  } else if (blocks != nullptr && sumFits32Bits(kernel.taps())) {
    auto* const sums = static_cast<int32_t*>(rowArea);
    walk.forEachRow([&](const Window& window, int16_t* row) {
      sumIn32Bits(window, sums, blocks, size.width, kernel.size);
      if (fast) {
        m6_ownpr_Convert_32s16s(sums, row, scale.scale, scale.shift, size.width);
      } else {
        scaleSaturateRow(scale, sums, row, size.width);
      }
    });
  } else if (fast) {
    filterIn64Bits<convertWideSum>(walk, {kernel, blocks}, scale);
  } else {
    filterIn64Bits<m6_ownScaleSaturate_64s16s>(walk, {kernel, blocks}, scale);
  }
}

}  // namespace zel::filter
