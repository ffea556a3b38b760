/*
 * Resamples the interior of one source plane in two stages: a row kernel interpolates source rows
 * along x into the map's row buffers, and a column kernel combines two or four of them into a
 * destination row. resampleInterior drives both, while the exported functions choose the kernels
 * and whether samples for a depth blend or finished voxels come out.
 */
#include "volume/resize/interior.h"

#include "volume/resize/column_kernels.h"
#include "volume/resize/row_kernels.h"
#include "volume/resize/tap_ring.h"

namespace zel::resize {
namespace {

template <auto rowKernel, auto columnKernel, class Method, class Out>
void resampleInterior(Rows<const typename Method::Voxel> src, Rows<Out> dst, const PlaneMap<Method>& map) {
  const auto [width, height] = map.frame.interiorSize();
  // These tables cover the whole box, so they are advanced past the leading part of the frame;
  // innerColumns already starts there.
  const auto* const xWeights = map.xWeights + map.frame.x.lead;
  const auto* const yWeights = map.yWeights + map.frame.y.lead;
  const int32_t* const rowOffset = map.rowOffset + map.frame.y.lead;

  // One ring per call, because the map's row buffers serve the next source plane too, where rows
  // of this one would be wrong.
  TapRing ring(map.rowBuffers);
  const auto resample = [&](int32_t y, auto* out) { rowKernel(src[y], map.innerColumns, xWeights, out); };
  for (int32_t j = 0; j < height; ++j) {
    const int32_t y = rowOffset[j];
    // Named, so that the rows are read from top to bottom.
    if constexpr (Method::kTaps == 2) {
      const auto* const r0 = ring.fetch(y, resample);
      const auto* const r1 = ring.fetch(y + 1, resample);
      columnKernel(dst[j], width, yWeights[j], r0, r1);
    } else {
      // An offset of 5 takes rows 4 to 7. The interior holds just the rows whose taps all exist,
      // so y - 1 and y + 2 need no check.
      const auto* const r0 = ring.fetch(y - 1, resample);
      const auto* const r1 = ring.fetch(y, resample);
      const auto* const r2 = ring.fetch(y + 1, resample);
      const auto* const r3 = ring.fetch(y + 2, resample);
      columnKernel(dst[j], width, yWeights[j], r0, r1, r2, r3);
    }
  }
}

}  // namespace

// The cubic row kernels all feed float rows to the column stage, hence one column kernel for three
// voxel types.
void m6_ownrResize8plC(Rows<const uint8_t> src, Rows<float> dst, const PlaneMap<Cubic<uint8_t>>& map) {
  resampleInterior<m6_ownpi_RowCubic8pl, m6_ownpi_ColCubic32pl>(src, dst, map);
}
void m6_ownrResize16plC(Rows<const uint16_t> src, Rows<float> dst, const PlaneMap<Cubic<uint16_t>>& map) {
  resampleInterior<m6_ownpi_RowCubic16pl, m6_ownpi_ColCubic32pl>(src, dst, map);
}
void m6_ownrResize32plC(Rows<const float> src, Rows<float> dst, const PlaneMap<Cubic<float>>& map) {
  resampleInterior<m6_ownpi_RowCubic32pl, m6_ownpi_ColCubic32pl>(src, dst, map);
}

void m6_ownrResize8plL(Rows<const uint8_t> src, Rows<int16_t> dst, const PlaneMap<Linear<uint8_t>>& map) {
  resampleInterior<m6_ownpi_RowLinear8pl, m6_ownpi_ColLinearR16pl>(src, dst, map);
}
void m6_ownrResize16plL(Rows<const uint16_t> src, Rows<float> dst, const PlaneMap<Linear<uint16_t>>& map) {
  resampleInterior<m6_ownpi_RowLinear16pl, m6_ownpi_ColLinear32pl>(src, dst, map);
}
void m6_ownrResize32plL(Rows<const float> src, Rows<float> dst, const PlaneMap<Linear<float>>& map) {
  resampleInterior<m6_ownpi_RowLinear32pl, m6_ownpi_ColLinear32pl>(src, dst, map);
}

// Shares its row kernel with m6_ownrResize8plL; the column kernel decides whether 8-bit voxels or
// 16-bit samples come out.
void m6_ownResize8plL2(Rows<const uint8_t> src, Rows<uint8_t> dst, const PlaneMap<Linear<uint8_t>>& map) {
  resampleInterior<m6_ownpi_RowLinear8pl, m6_ownpi_ColLinear8pl>(src, dst, map);
}
void m6_ownResize16plL2(Rows<const uint16_t> src, Rows<uint16_t> dst, const PlaneMap<Linear<uint16_t>>& map) {
  resampleInterior<m6_ownpi_RowLinear16pl, m6_ownpi_ColLinear16pl>(src, dst, map);
}
void m6_ownResize32plL2(Rows<const float> src, Rows<float> dst, const PlaneMap<Linear<float>>& map) {
  resampleInterior<m6_ownpi_RowLinear32pl, m6_ownpi_ColLinear32pl>(src, dst, map);
}

}  // namespace zel::resize
