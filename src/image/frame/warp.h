/// The image affine warp. It writes the pixels of `dstRoi` whose centres lie in the image of the source
/// region, clipped to the source, and whose points lie within kSourceMargin of that region; the others
/// keep their values. With InterSmoothEdge in the code, the pixels just outside a slanted edge are then
/// blended with their neighbours inside.
///
/// Every function first checks, in this order: StatusNullPointer, StatusBadSize, StatusBadInterpolation,
/// and StatusNullPointer for a plane. Steps are not checked. StatusNoQuadOverlap also stands for a lack
/// of memory, and for an outline whose pixels all take their points from outside the source region. Nothing
/// is written unless the status is StatusOk or StatusQuadNotAffine.
#pragma once

#include "image/frame/arguments.h"
#include "image/frame/polygon.h"
#include "image/frame/transforms.h"

namespace zel::image {

/// `pSrc` and `pDst` address pixel (0, 0) of their images or, for a planar layout, arrays of such addresses.
struct WarpImages {
  const void* pSrc;
  ImageSize srcSize;
  int32_t srcStep;
  ImageRect srcRoi;
  void* pDst;
  int32_t dstStep;
  ImageRect dstRoi;
  FormatCode format;  ///< Any but those of 16s.
};

/// Warps by a source-to-destination matrix, with InterNearest, InterLinear, InterCubic or InterCatmullRom.
/// Further statuses: StatusSingularMatrix, StatusNoImageOverlap, StatusRegionTooSmall, StatusSingularMatrix
/// for a degenerate outline, StatusNoQuadOverlap.
StatusCode m6_ownpi_WarpAffine(const WarpImages& images, const AffineCoeffs& coeffs, int32_t interpolation);

/// The same for 64f data.
StatusCode m6_ownpi_WarpAffine_64f(const WarpImages& images, const AffineCoeffs& coeffs,
                                   int32_t interpolation);

/// Warps by a destination-to-source matrix. It has no InterCatmullRom and ignores InterSmoothEdge, and a
/// region of one column or row is a degenerate outline.
StatusCode m6_ownpi_WarpAffineBack(const WarpImages& images, const AffineCoeffs& coeffs,
                                   int32_t interpolation);

/// Warps the inside of `srcQuad` by the map that takes its first three corners onto those of `dstQuad`.
/// It has no InterCatmullRom, and smooths only when `srcQuad` lies within the source region.
/// Further statuses: StatusBadQuadrangle, StatusNoImageOverlap, StatusNoQuadOverlap, and
/// StatusQuadNotAffine when the fourth corners do not fit the map.
StatusCode m6_ownpi_WarpAffineQ(const WarpImages& images, const Quadrangle& srcQuad,
                                const Quadrangle& dstQuad, int32_t interpolation);

/// m6_ownpi_WarpAffine for one channel.
template <class T>
using WarpEntry = StatusCode(const T* pSrc, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, T* pDst,
                             int32_t dstStep, ImageRect dstRoi, const AffineCoeffs& coeffs,
                             int32_t interpolation);

WarpEntry<uint8_t> m6_zeliWarpAffine_8u_C1R;
WarpEntry<uint16_t> m6_zeliWarpAffine_16u_C1R;
WarpEntry<float> m6_zeliWarpAffine_32f_C1R;

}  // namespace zel::image
