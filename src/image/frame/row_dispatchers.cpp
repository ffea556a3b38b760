/*
 * Defines the region kernels that work row by row. The name of each is parsed at compile time into
 * a key, which gives both the layout and the matching row kernel, and its body just passes these
 * to one shared loop.
 */
#include "image/frame/row_dispatchers.h"

#include "common/rows.h"
#include "image/frame/destination_rows.h"
#include "image/frame/kernel_by_key.h"

namespace zel::image {
namespace {

// One copy serves every dispatcher: a call per row costs nothing beside the row.
[[gnu::noinline]] void dispatchRows(const RemapRegionCall& call, Layout layout, RemapRowKernel* kernel) {
  DestinationRows dst(call.pDst, call.dstStep, layout);
  const Rows<const void> xMap{call.xMap, call.xMapStep};
  const Rows<const void> yMap{call.yMap, call.yMapStep};
  for (int32_t y = 0; y < call.height; ++y) {
    // Only the destination and the maps advance, since the maps hold coordinates in the whole
    // source. For planar data the next moveTo overwrites the same pointer array, so a row kernel
    // must not keep its pDst.
    kernel({call.pSrc, call.srcStep, dst.moveTo(y), xMap[y], yMap[y], call.width, call.region, call.srcMaxX,
            call.srcMaxY});
  }
}

template <Layout L>
void sharedCubicKernel(const RemapRowCall& call) {
  if constexpr (isPlanar(L)) {
    m6_ownpi_dInterVectorClip_C_32f_P(call, channelCountOf(L));
  } else {
    m6_ownpi_dInterVectorClip_C_32f_C(call, pixelStrideOf(L), channelCountOf(L));
  }
}

template <KernelKey Dispatcher>
constexpr RemapRowKernel* rowKernelOf() {
  // The key of the row kernel differs from the dispatcher's in its kind alone.
  constexpr KernelKey kKey{isSmooth(Dispatcher.kind) ? Kind::SmoothRow : Kind::Row, Dispatcher.method,
                           Dispatcher.type, Dispatcher.layout};
  // The plain 32f cubic kernels take the channel count as an argument, so an adapter per layout
  // gives them the common signature.
  if constexpr (kKey.kind == Kind::Row && kKey.method == Method::Cubic && kKey.type == ElementType::k32f) {
    return sharedCubicKernel<kKey.layout>;
  } else {
    return ByKey<kKey>::function;
  }
}

}  // namespace

#define DISPATCHER(name)                                                  \
  void name(const RemapRegionCall& call) {                                \
    dispatchRows(call, keyOf(#name).layout, rowKernelOf<keyOf(#name)>()); \
  }
#include "image/frame/row_dispatchers.def"
#undef DISPATCHER

}  // namespace zel::image
