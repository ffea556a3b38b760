/*
 * Every public remap entry packs its typed arguments into one untyped struct and passes it on with
 * the table row of its format. A single function then checks the arguments, picks a kernel by
 * smoothing, format and method, and calls it once for the whole destination region. The entries
 * are generated from the same list that orders the table rows, so the two stay in step.
 */
#include "image/frame/remap.h"

namespace zel::image {
namespace {

Method loweredForRemap(Method method, ImageSize srcSize) {
  const int32_t side = std::min(srcSize.width, srcSize.height);
  if (side < kLinearWindow) return Method::Nearest;
  // The minimum works because Nearest and Linear come first in Method. With a shorter side of 3
  // pixels, cubic becomes linear and nearest stays; with 5, only Lanczos changes, to cubic.
  if (side < kCubicWindow) return std::min(method, Method::Linear);
  return side < kLanczosWindow && method == Method::Lanczos ? Method::Cubic : method;
}

// The entry macro fills this by position, so the field order must follow it. Swapping two fields
// of the same type, such as the maps, would still compile.
struct RemapArguments {
  const void* pSrc;
  ImageSize srcSize;
  int32_t srcStep;
  ImageRect srcRoi;
  const void* xMap;
  int32_t xMapStep;
  const void* yMap;
  int32_t yMapStep;
  void* pDst;
  int32_t dstStep;
  ImageSize dstRoiSize;
  int32_t interpolation;
};

// When several arguments are bad, the first failing check decides the status, so reordering the
// checks changes what callers see.
StatusCode remap(const RemapArguments& args, size_t row) {
  if (anyNull(args.pSrc, args.pDst, args.xMap, args.yMap)) return StatusNullPointer;
  if (!isValid(args.srcSize) || !isValid(args.srcRoi) || !isValid(args.dstRoiSize)) return StatusBadSize;
  const auto method = methodOf(args.interpolation, Method::Lanczos);
  if (!method) return StatusBadInterpolation;
  if (std::min({args.srcStep, args.dstStep, args.xMapStep, args.yMapStep}) < 1) return StatusBadStep;
  if (!startsInside(args.srcRoi, args.srcSize)) return StatusNoImageOverlap;
  const Layout layout = kRemapFormats[row].layout();
  // This reads the arrays of plane pointers, so it must come after the null check on the arrays
  // themselves.
  if (lacksAPlane(args.pSrc, layout) || lacksAPlane(args.pDst, layout)) return StatusNullPointer;

  const RemapTable& table = asksSmoothEdge(args.interpolation) ? ownpi_RemapSFunc : ownpi_RemapFunc;
  // The method is lowered by the size of the whole source, not of its region. The slot stays in
  // range because methodOf accepts nothing beyond Lanczos, the last slot.
  RemapRegionKernel* const kernel = table[row][static_cast<size_t>(loweredForRemap(*method, args.srcSize))];
  // For a source 10 pixels wide and a region with x = 6 and width 8, the region passed on covers
  // columns 6 to 9, and srcMaxX is 9.
  kernel({.pSrc = args.pSrc,
          .srcStep = args.srcStep,
          .pDst = args.pDst,
          .dstStep = args.dstStep,
          .xMap = args.xMap,
          .xMapStep = args.xMapStep,
          .yMap = args.yMap,
          .yMapStep = args.yMapStep,
          .width = args.dstRoiSize.width,
          .height = args.dstRoiSize.height,
          .region = boundsOf(clipped(args.srcRoi, args.srcSize)),
          .srcMaxX = args.srcSize.width - 1,
          .srcMaxY = args.srcSize.height - 1});
  // The kernel reports nothing back, so the status is the same when no map point hits the region.
  return StatusOk;
}

/// Kernels only read an array of plane pointers, though they take it through their writable `pDst`.
void* untyped(const void* pDst) { return const_cast<void*>(pDst); }

}  // namespace

#define ENTRY_OF_FORMAT(name, format)                                                                      \
  StatusCode name(SrcPointer<format> pSrc, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,           \
                  MapPointer<format> xMap, int32_t xMapStep, MapPointer<format> yMap, int32_t yMapStep,    \
                  DstPointer<format> pDst, int32_t dstStep, ImageSize dstRoiSize, int32_t interpolation) { \
    constexpr size_t kRow = remapRowOf(format);                                                            \
    return remap({pSrc, srcSize, srcStep, srcRoi, xMap, xMapStep, yMap, yMapStep, untyped(pDst), dstStep,  \
                  dstRoiSize, interpolation},                                                              \
                 kRow);                                                                                    \
  }
#define ENTRY(name) ENTRY_OF_FORMAT(name, formatOfEntry(#name))
#include "image/frame/remap_entries.def"
#undef ENTRY
#undef ENTRY_OF_FORMAT

}  // namespace zel::image
