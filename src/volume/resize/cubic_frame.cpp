#include "volume/resize/formulas.h"
#include "volume/resize/frame.h"
#include "volume/resize/frame_lines.h"
#include "volume/resize/row_kernels.h"
#include "volume/resize/tap_ring.h"

namespace zel::resize {
namespace {

/// The terms of a cubic sum near an edge of the source.
struct EdgeTaps {
  std::array<int32_t, 4> index;
  CubicWeights weights;
  int count = 4;

  /// The same with one term for each source index.
  EdgeTaps merged() const {
    EdgeTaps result{index, weights, 1};
    for (int k = 1; k < count; ++k) {
      if (index[k] == index[k - 1]) {
        result.weights.w[result.count - 1] += weights.w[k];
      } else {
        result.index[result.count] = index[k];
        result.weights.w[result.count++] = weights.w[k];
      }
    }
    return result;
  }

  template <class T>
  float sumOf(const T* row) const {
    float sum = weights.w[0] * row[index[0]];
    for (int k = 1; k < count; ++k) sum += weights.w[k] * row[index[k]];
    return sum;
  }
};

template <class T>
EdgeTaps columnTaps(const PlaneMap<Cubic<T>>& map, int32_t u) {
  return {clampedTaps<4>(map.xIndex[u], map.srcSize.width), map.xWeights[u]};
}

template <class T>
EdgeTaps rowTaps(const PlaneMap<Cubic<T>>& map, int32_t v) {
  return {clampedTaps<4>(map.rowOffset[v], map.srcSize.height), map.yWeights[v]};
}

/// Resamples a source row over the whole width of the box.
template <auto rowKernel, class T>
void resampleRow(const T* row, const PlaneMap<Cubic<T>>& map, float* out) {
  const Runs x = map.frame.x;
  for (int32_t u = 0; u < x.lead; ++u) out[u] = columnTaps(map, u).sumOf(row);
  rowKernel(row, map.innerColumns, map.xWeights + x.lead, out + x.lead);
  for (int32_t u = x.innerEnd(); u < x.count; ++u) out[u] = columnTaps(map, u).sumOf(row);
}

/// One top or bottom row, from the resampled source rows that `rowAt(y)` gives.
template <class RowAt>
void combineRows(EdgeTaps taps, const RowAt& rowAt, int32_t width, float* out) {
  const float* const first = rowAt(taps.index[0]);
  for (int32_t u = 0; u < width; ++u) out[u] = taps.weights.w[0] * first[u];
  for (int k = 1; k < taps.count; ++k) {
    const float* const row = rowAt(taps.index[k]);
    for (int32_t u = 0; u < width; ++u) out[u] += taps.weights.w[k] * row[u];
  }
}

/// One left or right column. A window of four rows slides down the source.
template <class T>
void resampleColumn(Rows<const T> src, const PlaneMap<Cubic<T>>& map, FrameLine line, float* out) {
  const EdgeTaps taps = columnTaps(map, line.x).merged();
  float p0 = 0, p1 = 0, p2 = 0, p3 = 0;
  int32_t nextRow = 0;
  for (int32_t j = 0; j < line.count; ++j) {
    const int32_t y = map.rowOffset[line.y + j];
    for (nextRow = std::max(nextRow, y - 1); nextRow <= y + 2; ++nextRow) {
      p0 = p1;
      p1 = p2;
      p2 = p3;
      p3 = taps.sumOf(src[nextRow]);
    }
    out[j] = CubicInOrder{map.yWeights[line.y + j]}(p0, p1, p2, p3);
  }
}

template <auto rowKernel, class T>
void resampleFrame(Rows<const T> src, float* buffer, const PlaneMap<Cubic<T>>& map) {
  TapRing ring(map.rowBuffers);
  const auto resample = [&](int32_t y, float* out) { resampleRow<rowKernel>(src[y], map, out); };
  const auto rowAt = [&](int32_t y) { return ring.fetch(y, resample); };

  forEachLine(map.frame, [&](FrameLine line) {
    float* const out = buffer + line.position;
    if (line.isRow) {
      // The bottom rows weigh a repeated source row once for each tap, which rounds differently.
      const EdgeTaps taps = rowTaps(map, line.y);
      combineRows(line.isLeading ? taps.merged() : taps, rowAt, line.count, out);
    } else {
      resampleColumn(src, map, line, out);
    }
  });
}

}  // namespace

void m6_ownpr_CalcBorder8plC(Rows<const uint8_t> src, float* buffer, const PlaneMap<Cubic<uint8_t>>& map) {
  resampleFrame<m6_ownpi_RowCubic8pl>(src, buffer, map);
}
void m6_ownpr_CalcBorder16plC(Rows<const uint16_t> src, float* buffer, const PlaneMap<Cubic<uint16_t>>& map) {
  resampleFrame<m6_ownpi_RowCubic16pl>(src, buffer, map);
}
void m6_ownpr_CalcBorder32plC(Rows<const float> src, float* buffer, const PlaneMap<Cubic<float>>& map) {
  resampleFrame<m6_ownpi_RowCubic32pl>(src, buffer, map);
}

}  // namespace zel::resize
