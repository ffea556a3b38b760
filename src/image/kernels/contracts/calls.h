/// What the frame hands to a kernel. Kernels check nothing, allocate nothing and keep no state.
///
/// For P3 and P4, `pSrc` and `pDst` address arrays of plane pointers, which a kernel only reads.
/// Steps are bytes. Maps hold floats, or doubles for 64f data. Coordinates are those of the whole
/// source image, with pixel (i, j) at the point (i, j); `srcMaxX` and `srcMaxY` are its last column
/// and row. The source is at least 2 x 2 for a linear kernel and 4 x 4 for a Lagrange cubic one, and
/// does not overlap the destination.
#pragma once

#include <cstdint>

namespace zel::image {

/// First and last column and row, inclusive.
struct Bounds {
  int32_t xMin, yMin, xMax, yMax;
};

/// Remaps a whole destination region. A pixel whose point misses `region` (NaN does) keeps its
/// value, except in the one-pixel fringe that the smooth-edge kernels blend.
struct RemapRegionCall {
  const void* pSrc;  ///< Pixel (0, 0).
  int32_t srcStep;
  void* pDst;  ///< The first pixel of the destination region.
  int32_t dstStep;
  const void* xMap;
  int32_t xMapStep;
  const void* yMap;
  int32_t yMapStep;
  int32_t width, height;
  Bounds region;  ///< Inside the source image, and not empty.
  int32_t srcMaxX, srcMaxY;
};

/// The same for one destination row.
struct RemapRowCall {
  const void* pSrc;
  int32_t srcStep;
  void* pDst;  ///< The first pixel of the row.
  const void* xMap;
  const void* yMap;
  int32_t width;
  Bounds region;
  int32_t srcMaxX, srcMaxY;
};

/// Remaps one row without a region test, and writes every pixel.
struct UnclippedRowCall {
  const void* pSrc;
  int32_t srcStep;
  void* pDst;
  const void* xMap;
  const void* yMap;
  int32_t width;
  /// The last column and row that the points may reach: the kernels limit every point to 0..xMax
  /// and 0..yMax (NaN going to 0), and so read nothing outside them. Both are 1 or more for the
  /// linear kernels, 0 or more for the nearest ones.
  int32_t xMax, yMax;
};

/// The destination columns of one row, inclusive. Empty when `lastColumn` is below `firstColumn`.
struct RowSpan {
  int32_t firstColumn, lastColumn;
};

/// Writes every pixel of every span. The drivers give only spans whose points lie in the clipped
/// source region, up to the rounding of the span ends and of the matrix; a point that strays from
/// the source image all the same is limited to it, so that nothing outside is read. The Catmull-Rom
/// kernels take a point's fractions in floats, from the point plus 1e-7 less its origin. They lie in
/// 0..1 and may be 1 exactly: on sources of 2^24 columns or rows or more the point and its origin can
/// round to floats two apart, and the fraction is limited to 1.
struct WarpCall {
  const void* pSrc;
  void* pDst;  ///< Column 0 of row `firstRow`.
  int32_t srcStep, dstStep;
  int32_t firstRow, lastRow;
  const RowSpan* spans;     ///< One for each row from `firstRow` to `lastRow`.
  const double* invCoeffs;  ///< a00, a01, a02, a10, a11, a12: from destination to source.
  int32_t srcMaxX, srcMaxY;
  float* coordBuffer;  ///< Two floats per pixel of the widest span; for 8u, 16u and 32f cubic only.
};

using RemapRegionKernel = void(const RemapRegionCall&);
using RemapRowKernel = void(const RemapRowCall&);
using WarpKernel = void(const WarpCall&);

}  // namespace zel::image
