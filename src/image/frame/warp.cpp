/*
 * Runs the affine warps, which differ in how they obtain an outline in the destination and a map
 * from destination to source. Each entry checks its arguments, builds these two, and hands them on
 * with a kernel table. The outline becomes a table of spans, which is narrowed to the source
 * region before a kernel is chosen and run. Edge smoothing, where offered, comes last, since it
 * works on pixels the kernel has filled. Failures are returned before the destination is touched.
 */
#include "image/frame/warp.h"

#include <algorithm>

#include "common/checked_size.h"
#include "frame/memory.h"
#include "image/frame/clipping.h"
#include "image/frame/destination_rows.h"
#include "image/frame/dispatch_tables.h"
#include "image/frame/smoothing.h"
#include "image/frame/source_reach.h"
#include "image/frame/spans.h"

namespace zel::image {
namespace {

// The plane check comes last because, for a planar layout, the pointers must first be known not to
// be null before the addresses behind them can be read.
StatusCode checkArguments(const WarpImages& images, std::optional<Method> method) {
  if (anyNull(images.pSrc, images.pDst)) return StatusNullPointer;
  if (!isValid(images.srcSize) || !isValid(images.srcRoi) || !isValid(images.dstRoi)) return StatusBadSize;
  if (!method) return StatusBadInterpolation;
  const Layout layout = images.format.layout();
  return lacksAPlane(images.pSrc, layout) || lacksAPlane(images.pDst, layout) ? StatusNullPointer : StatusOk;
}

/// Catmull-Rom repeats the edge pixels, so it needs no room for its window.
Method loweredForWarp(Method method, ImageSize srcSize) {
  // The whole source image counts here, not the region, since the kernels are bounded by srcSize.
  // A side below kLinearWindow forces Nearest for every method; a side below kCubicWindow changes
  // only Cubic.
  const int32_t side = std::min(srcSize.width, srcSize.height);
  if (side < kLinearWindow) return Method::Nearest;
  return side < kCubicWindow && method == Method::Cubic ? Method::Linear : method;
}

// Room for two floats per destination column, so a width of 100 takes 800 bytes. Null when the
// size does not fit 32 bits or the allocation fails.
Block<float> allocateCoordBuffer(int32_t width) {
  constexpr int kBytesPerColumn = 2 * sizeof(float);
  const auto bytes = (CheckedSize(width) * kBytesPerColumn).toInt32();
  return Block<float>(bytes ? reinterpret_cast<float*>(m6_zelsMalloc_8u(*bytes)) : nullptr);
}

/// Runs one of `kernels` over the spans, narrowed to the source region. Without spans, without memory, or
/// when the narrowing leaves no pixel, it writes nothing.
StatusCode fillSpans(const WarpImages& images, std::optional<SpanTable> table, const AffineCoeffs& back,
                     const WarpSlots& kernels, Method requested) {
  if (!table) return StatusNoQuadOverlap;
  // The region is clipped exactly as the callers clip it for the outline, so both limits refer to
  // the same source pixels.
  if (!keepWithinSource(*table, back, boundsOf(clipped(images.srcRoi, images.srcSize)))) {
    return StatusNoQuadOverlap;
  }
  // The method is lowered before the buffer is considered, so a cubic request on a tiny source
  // runs without one. Kernels that are given no buffer receive a null coordBuffer.
  const Method method = loweredForWarp(requested, images.srcSize);
  Block<float> coordBuffer;
  if (method == Method::Cubic && images.format.type() != ElementType::k64f) {
    coordBuffer = allocateCoordBuffer(images.dstRoi.width);
    if (!coordBuffer) return StatusNoQuadOverlap;
  }

  DestinationRows dst(images.pDst, images.dstStep, images.format.layout());
  const double invCoeffs[] = {back.c00, back.c01, back.c02, back.c10, back.c11, back.c12};
  // The numeric value of Method is the index into the table, so the enum and the tables must keep
  // the same order. `pDst` is moved to the table's first row, to match record 0 of the spans. The
  // coefficients, spans and buffer belong to this function and last only until it returns.
  kernels[static_cast<size_t>(method)]({.pSrc = images.pSrc,
                                        .pDst = dst.moveTo(table->firstRow),
                                        .srcStep = images.srcStep,
                                        .dstStep = images.dstStep,
                                        .firstRow = table->firstRow,
                                        .lastRow = table->lastRow,
                                        .spans = table->spans.get(),
                                        .invCoeffs = invCoeffs,
                                        .srcMaxX = images.srcSize.width - 1,
                                        .srcMaxY = images.srcSize.height - 1,
                                        .coordBuffer = coordBuffer.get()});
  return StatusOk;
}

/// Fills a quadrangle of the destination, and smooths its edges if asked to.
StatusCode fillQuad(const WarpImages& images, const Quadrangle& quad, const FittedMap& back,
                    const WarpSlots& kernels, Method method, bool smooth) {
  const Bounds dstBox = boundsOf(images.dstRoi);
  const StatusCode status =
      fillSpans(images, m6_ownpi_ClipQuad(quad, dstBox, back.orientation), back.coeffs, kernels, method);
  // A failed fill must skip the smoothing, which would otherwise change pixels under a status that
  // promises none were written.
  if (status == StatusOk && smooth) {
    m6_ownpi_SmoothBorder({images.pDst, images.dstStep, images.format}, quad, dstBox, back.orientation);
  }
  return status;
}

const WarpSlots& kernelsOf(FormatCode format) { return ownpi_WarpAffineFunc[warpRowOf(format)]; }

StatusCode warpForward(const WarpImages& images, const AffineCoeffs& coeffs, int32_t interpolation,
                       const WarpSlots& kernels) {
  // One column or row would give the quadrangle an edge of zero length. Testing for it here
  // reports StatusRegionTooSmall before the convexity check can report a singular matrix.
  constexpr int32_t kSmallestRegionSide = 2;
  const auto method = methodOf(interpolation, Method::CatmullRom);
  if (const StatusCode status = checkArguments(images, method); status != StatusOk) return status;
  if (isSingular(coeffs)) return StatusSingularMatrix;
  if (!startsInside(images.srcRoi, images.srcSize)) return StatusNoImageOverlap;
  const ImageRect region = clipped(images.srcRoi, images.srcSize);
  if (std::min(region.width, region.height) < kSmallestRegionSide) return StatusRegionTooSmall;

  Quadrangle quad;
  if (const StatusCode status = m6_zeliGetAffineQuad(region, quad, coeffs); status != StatusOk) return status;
  // The map back is fitted to the quadrangle just computed instead of inverting `coeffs`, so the
  // outline and the sampled points derive from the same corners.
  const FittedMap back = mapBackToSource(boundsOf(region), quad);
  return fillQuad(images, quad, back, kernels, *method, asksSmoothEdge(interpolation));
}

/// The quadrangle warp adds the translation before the y term, unlike m6_ownpi_WarpAffineRect.
Vertex mapCorner(const AffineCoeffs& m, Vertex p) {
  return {m.c00 * p.x + m.c02 + m.c01 * p.y, m.c10 * p.x + m.c12 + m.c11 * p.y};
}

}  // namespace

StatusCode m6_ownpi_WarpAffine(const WarpImages& images, const AffineCoeffs& coeffs, int32_t interpolation) {
  return warpForward(images, coeffs, interpolation, kernelsOf(images.format));
}

// The table is indexed by layout alone, and the element type is not checked, so `images.format`
// must be a 64f format.
StatusCode m6_ownpi_WarpAffine_64f(const WarpImages& images, const AffineCoeffs& coeffs,
                                   int32_t interpolation) {
  return warpForward(images, coeffs, interpolation,
                     ownpi_WarpAffineFuncD[static_cast<size_t>(images.format.layout())]);
}

// `coeffs` already leads from destination to source and reaches the kernels unchanged. Its inverse
// serves only to draw the outline, so rounding in the inversion does not shift the sampled points.
StatusCode m6_ownpi_WarpAffineBack(const WarpImages& images, const AffineCoeffs& coeffs,
                                   int32_t interpolation) {
  const auto method = methodOf(interpolation, Method::Cubic);
  if (const StatusCode status = checkArguments(images, method); status != StatusOk) return status;
  if (isSingular(coeffs)) return StatusSingularMatrix;
  if (!startsInside(images.srcRoi, images.srcSize)) return StatusNoImageOverlap;

  const Quadrangle quad =
      m6_ownpi_WarpAffineRect(inverseOf(coeffs), boundsOf(clipped(images.srcRoi, images.srcSize)));
  const QuadShape shape = m6_ownpi_CheckQuad(quad);
  if (!isConvex(shape)) return StatusSingularMatrix;
  return fillSpans(images, m6_ownpi_ClipQuad(quad, boundsOf(images.dstRoi), orientationOf(shape)), coeffs,
                   kernelsOf(images.format), *method);
}

StatusCode m6_ownpi_WarpAffineQ(const WarpImages& images, const Quadrangle& srcQuad,
                                const Quadrangle& dstQuad, int32_t interpolation) {
  const auto method = methodOf(interpolation, Method::Cubic);
  if (const StatusCode status = checkArguments(images, method); status != StatusOk) return status;
  if (!isConvex(m6_ownpi_CheckQuad(srcQuad)) || !isConvex(m6_ownpi_CheckQuad(dstQuad))) {
    return StatusBadQuadrangle;
  }
  if (!startsInside(images.srcRoi, images.srcSize)) return StatusNoImageOverlap;

  const AffineCoeffs forward = m6_ownpi_GetAffineTransformQ(dstQuad, srcQuad).coeffs;
  // The orientation returned is that of the second argument, here `dstQuad`, which is what the
  // scan conversion in the destination needs.
  const FittedMap back = m6_ownpi_GetAffineTransformQ(srcQuad, dstQuad);
  // The map is fixed by three corners, so the fourth one follows from it. The caller's own fourth
  // destination corner is used for the convexity check and the final comparison, never for the
  // outline.
  const Vertex fourth = mapCorner(forward, srcQuad[3]);
  const Bounds srcBox = boundsOf(clipped(images.srcRoi, images.srcSize));
  const WarpSlots& kernels = kernelsOf(images.format);

  StatusCode status;
  // A source quadrangle inside the region maps to a whole quadrangle, which fillQuad can smooth.
  // Otherwise the clipping happens in source space and may change the number of corners, so the
  // mapped outline goes through the general polygon path without smoothing.
  if (std::all_of(srcQuad.begin(), srcQuad.end(), [=](Vertex corner) { return liesIn(corner, srcBox); })) {
    const Quadrangle quad{dstQuad[0], dstQuad[1], dstQuad[2], fourth};
    status = fillQuad(images, quad, back, kernels, *method, asksSmoothEdge(interpolation));
  } else {
    Polygon outline = m6_ownpi_ClipPolygon(Polygon(srcQuad), srcBox);
    for (Vertex& corner : outline) corner = mapCorner(forward, corner);
    status = fillSpans(images, scanConvert(outline, boundsOf(images.dstRoi), back.orientation), back.coeffs,
                       kernels, *method);
  }
  // With the unit square as source and (0, 0), (2, 0), (2, 2), (0, 3) as destination, the map
  // doubles and the fourth corner lands on (0, 2). The pixels of that square are written, and the
  // status becomes StatusQuadNotAffine. An error from the fill takes precedence.
  const bool fourthFits = nearlyEqual(fourth.x, dstQuad[3].x) && nearlyEqual(fourth.y, dstQuad[3].y);
  return status == StatusOk && !fourthFits ? StatusQuadNotAffine : status;
}

// `type` sets both the pointer types and the format code, so the pixel type and the chosen kernels
// cannot disagree.
#define WARP_ENTRY(name, type)                                                                              \
  StatusCode name(const ElementOf<type>* pSrc, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,        \
                  ElementOf<type>* pDst, int32_t dstStep, ImageRect dstRoi, const AffineCoeffs& coeffs,     \
                  int32_t interpolation) {                                                                  \
    return m6_ownpi_WarpAffine({pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, {type, Layout::C1}}, \
                               coeffs, interpolation);                                                      \
  }
WARP_ENTRY(m6_zeliWarpAffine_8u_C1R, ElementType::k8u)
WARP_ENTRY(m6_zeliWarpAffine_16u_C1R, ElementType::k16u)
WARP_ENTRY(m6_zeliWarpAffine_32f_C1R, ElementType::k32f)
#undef WARP_ENTRY

}  // namespace zel::image
