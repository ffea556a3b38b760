/*
 * Resamples one source row along x, with four taps a column for cubic and two for linear. Most
 * columns are computed in vector blocks and the remainder one by one. Taps are read without
 * clamping, so the columns passed in must have all their taps inside the row. The public functions
 * differ in voxel type and in how they collect neighbouring voxels.
 */
#include "volume/resize/row_kernels.h"

#include "common/neighbours.h"
#include "volume/resize/blocks.h"
#include "volume/resize/fixed_point.h"
#include "volume/resize/formulas.h"

namespace zel::resize {
namespace {

/// (a0 + a1, a2 + a3, b0 + b1, b2 + b3).
Float4 sumPairs(Float4 a, Float4 b) { return evenLanes(a, b) + oddLanes(a, b); }

template <class T>
void rowCubic(const T* src, Columns columns, const CubicWeights* xWeights, float* out) {
  const auto products = [=](ptrdiff_t u) {
    // The four taps start one column before xIndex: an index of 5 reads columns 4 to 7. The
    // aligned load relies on the 16-byte alignment of CubicWeights.
    return loadAsFloat(src + columns.xIndex[u] - 1) * Float4(_mm_load_ps(xWeights[u].w));
  };
  ptrdiff_t u = 0;
  for (; u <= columns.count - kLanes; u += kLanes) {
    // The inner calls leave two half sums a column, and the outer one joins them into one result a
    // lane, in column order.
    sumPairs(sumPairs(products(u), products(u + 1)), sumPairs(products(u + 2), products(u + 3)))
        .store(out + u);
  }
  for (; u < columns.count; ++u) {
    // Float addition rounds, so a column's last bit can depend on whether it falls in a block or
    // in this tail. Regrouping either sum changes results.
    const Float4 p = products(u);
    out[u] = (p[0] + p[2]) + (p[1] + p[3]);
  }
}

template <class T>
float lerpAt(const T* taps, float fraction) {
  return lerp<float>(taps[0], taps[1], fraction);
}

}  // namespace

void m6_ownpi_RowCubic8pl(const uint8_t* src, const Columns& columns, const CubicWeights* xWeights,
                          float* out) {
  rowCubic(src, columns, xWeights, out);
}
void m6_ownpi_RowCubic16pl(const uint16_t* src, const Columns& columns, const CubicWeights* xWeights,
                           float* out) {
  rowCubic(src, columns, xWeights, out);
}
void m6_ownpi_RowCubic32pl(const float* src, const Columns& columns, const CubicWeights* xWeights,
                           float* out) {
  rowCubic(src, columns, xWeights, out);
}

void m6_ownpi_RowLinear8pl(const uint8_t* src, const Columns& columns, const LinearWeightPair* xWeightsQ14,
                           int16_t* out) {
  const int32_t* const xIndex = columns.xIndex;
  Gather<uint8_t, 2>::forEachBlock(
      src, columns,
      [=](ptrdiff_t u, __m128i pairs) {
        // Eight columns make 16 tap bytes, widened in two halves of four columns, each with its
        // own four weight pairs. Taps 100 and 200 at fraction 0.25 have weights 12288 and 4096:
        // the sum 2048000 in Q14 is 8000 in Q6, or 125.
        const Int4 low = lerpToSamples(Short8::fromLowBytes(pairs), Short8::load(xWeightsQ14 + u));
        const Int4 high = lerpToSamples(Short8::fromHighBytes(pairs), Short8::load(xWeightsQ14 + u + kLanes));
        // The largest sample, 255 * 64 = 16320, fits in 16 bits, so saturation does not alter it.
        Short8::saturated(low, high).store(out + u);
      },
      [=](ptrdiff_t u) { out[u] = lerpToSample(src[xIndex[u]], src[xIndex[u] + 1], xWeightsQ14[u]); });
}

void m6_ownpi_RowLinear16pl(const uint16_t* src, const Columns& columns, const float* xFrac, float* out) {
  const int32_t* const xIndex = columns.xIndex;
  Gather<uint16_t, 2>::forEachBlock(
      src, columns,
      [=](ptrdiff_t u, Int4 pairs) {
        // Each 32-bit lane holds both taps of one column, which are separated here into a vector
        // of left and one of right voxels.
        const auto [left, right] = splitNeighbours<uint16_t>(pairs);
        lerp(left, right, Float4::load(xFrac + u)).store(out + u);
      },
      [=](ptrdiff_t u) { out[u] = lerpAt(src + xIndex[u], xFrac[u]); });
}

void m6_ownpi_RowLinear32pl(const float* src, const Columns& columns, const float* xFrac, float* out) {
  const int32_t* const xIndex = columns.xIndex;
  forEachBlock<kLanes>(
      columns.count,
      [=](ptrdiff_t u) {
        // Two floats fill 64 bits, so each column's pair is loaded from its own address, without a
        // gather plan.
        const auto at = [=](int lane) { return src + xIndex[u + lane]; };
        const auto [left, right] = gatherNeighbours(at(0), at(1), at(2), at(3));
        lerp(left, right, Float4::load(xFrac + u)).store(out + u);
      },
      [=](ptrdiff_t u) { out[u] = lerpAt(src + xIndex[u], xFrac[u]); });
}

}  // namespace zel::resize
