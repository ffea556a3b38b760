/*
 * Resamples the frame of a destination plane from one source plane for the linear method.
 * resampleFrame visits the frame's lines through forEachLine, picks the edge row or column of the
 * source, and interpolates along it with the given formula. Three of the exported functions fill a
 * border buffer for a later depth blend, and the other three write the destination plane itself.
 */
#include "volume/resize/fixed_point.h"
#include "volume/resize/formulas.h"
#include "volume/resize/frame.h"
#include "volume/resize/frame_lines.h"

namespace zel::resize {
namespace {

float secondWeight(float fraction) { return fraction; }
// The x table for 8-bit voxels stores weights in pairs, while the formulas take the second weight
// alone; the y weights are single already.
int32_t secondWeight(LinearWeightPair weights) { return weights.w1; }

/// Both taps across a line of the frame are the source's edge, which leaves one interpolation along it.
/// `dst` is a destination plane or a border buffer.
template <class Lerp, class T, class Target>
void resampleFrame(Rows<const T> src, Target dst, const PlaneMap<Linear<T>>& map) {
  using Value = std::conditional_t<std::is_same_v<T, uint8_t>, int32_t, float>;
  const int32_t lastColumn = map.srcSize.width - 1, lastRow = map.srcSize.height - 1;
  const Runs x = map.frame.x;

  forEachLine(map.frame, [&](FrameLine line) {
    const auto out = line.in(dst);
    const auto put = [out](int32_t i, Value p0, Value p1, auto weight) {
      out[i] = toFrameVoxel<std::remove_reference_t<decltype(out[i])>>(Lerp{weight}(p0, p1));
    };
    if (line.isRow) {
      const T* const row = src[line.isLeading ? 0 : lastRow];
      const int32_t* const xIndex = map.xIndex;
      const auto* const xWeights = map.xWeights;
      int32_t u = 0;
      // xIndex is -1 here, so the edge voxel serves as both taps and the table is not used as an
      // index. Enlarging 4 columns to 8 gives one such column, six inner ones and one trailing.
      for (; u < x.lead; ++u) put(u, row[0], row[0], secondWeight(xWeights[u]));
      for (; u < x.innerEnd(); ++u) put(u, row[xIndex[u]], row[xIndex[u] + 1], secondWeight(xWeights[u]));
      for (; u < x.count; ++u) put(u, row[lastColumn], row[lastColumn], secondWeight(xWeights[u]));
    } else {
      // Steps down the source by its row step. These lines have row offsets from 0 to lastRow - 1,
      // so the second tap exists.
      const Line<const T> column{src[0] + (line.isLeading ? 0 : lastColumn), src.step};
      const int32_t* const rowOffset = map.rowOffset + line.y;
      const auto* const yWeights = map.yWeights + line.y;
      for (int32_t j = 0; j < line.count; ++j)
        put(j, column[rowOffset[j]], column[rowOffset[j] + 1], yWeights[j]);
    }
  });
}

}  // namespace

void m6_ownpr_CalcBorder8plL(Rows<const uint8_t> src, int16_t* buffer, const PlaneMap<Linear<uint8_t>>& map) {
  resampleFrame<LerpKeepingScale>(src, buffer, map);
}
void m6_ownpr_CalcBorder16plL(Rows<const uint16_t> src, float* buffer,
                              const PlaneMap<Linear<uint16_t>>& map) {
  resampleFrame<LerpByWeights>(src, buffer, map);
}
void m6_ownpr_CalcBorder32plL(Rows<const float> src, float* buffer, const PlaneMap<Linear<float>>& map) {
  resampleFrame<LerpByWeights>(src, buffer, map);
}

void m6_ownpi_CalcBorder8plL(Rows<const uint8_t> src, Rows<uint8_t> dst,
                             const PlaneMap<Linear<uint8_t>>& map) {
  resampleFrame<LerpKeepingScale>(src, dst, map);
}
// The target is an integer plane, so toFrameVoxel rounds results at once, 10.75 to 11; the border
// buffer kernel above keeps the float for the depth blend.
void m6_ownpi_CalcBorder16plL(Rows<const uint16_t> src, Rows<uint16_t> dst,
                              const PlaneMap<Linear<uint16_t>>& map) {
  resampleFrame<LerpByDifference>(src, dst, map);
}
void m6_ownpi_CalcBorder32plL(Rows<const float> src, Rows<float> dst, const PlaneMap<Linear<float>>& map) {
  resampleFrame<LerpByDifference>(src, dst, map);
}

}  // namespace zel::resize
