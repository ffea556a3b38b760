/// The image remap: destination pixel (i, j) takes the source at (xMap(i, j), yMap(i, j)).
#pragma once

#include <type_traits>

#include "image/frame/arguments.h"
#include "image/frame/dispatch_tables.h"

namespace zel::image {

/// An image of `T`: the address of a pixel or, for a planar layout, of an array of such addresses.
template <class T, Layout L>
using ImagePointer = std::conditional_t<isPlanar(L), T* const*, T*>;

template <FormatCode F>
using SrcPointer = ImagePointer<const ElementOf<F.type()>, F.layout()>;
template <FormatCode F>
using DstPointer = ImagePointer<ElementOf<F.type()>, F.layout()>;
template <FormatCode F>
using MapPointer = const RealOf<ElementOf<F.type()>>*;

/// `pSrc` addresses pixel (0, 0) of the source, which is also the origin of the maps' coordinates;
/// `pDst` addresses the first pixel of the destination region. Steps are bytes. A pixel whose point
/// misses `srcRoi`, clipped to the source, keeps its value.
///
/// `interpolation` is InterNearest, InterLinear, InterCubic, InterCatmullRom or InterLanczos, with or
/// without InterSmoothEdge. A source too small for the method's window gets a simpler method.
///
/// Statuses, in checking order: StatusNullPointer, StatusBadSize, StatusBadInterpolation, StatusBadStep,
/// StatusNoImageOverlap, and StatusNullPointer for a plane.
template <FormatCode F>
using RemapEntry = StatusCode(SrcPointer<F> pSrc, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                              MapPointer<F> xMap, int32_t xMapStep, MapPointer<F> yMap, int32_t yMapStep,
                              DstPointer<F> pDst, int32_t dstStep, ImageSize dstRoiSize,
                              int32_t interpolation);

#define ENTRY(name) RemapEntry<formatOfEntry(#name)> name;  // NOLINT(bugprone-macro-parentheses)
#include "image/frame/remap_entries.def"
#undef ENTRY

}  // namespace zel::image
