/// The loops of the affine-warp kernels, whose points are carried from pixel to pixel.
///
/// Each addition is rounded, and so the order of the additions is part of the result.
#pragma once

#include "image/kernels/contracts/map_walk.h"

namespace zel::image::kernel {

/// A source point, or a step from one to another: x and y in the two lanes.
using PointPair = __m128d;

inline Points<Double4> pointsOf(PointPair p0, PointPair p1, PointPair p2, PointPair p3) {
  return {{_mm_unpacklo_pd(p0, p1), _mm_unpacklo_pd(p2, p3)},
          {_mm_unpackhi_pd(p0, p1), _mm_unpackhi_pd(p2, p3)}};
}

/// Each point is the one before it plus the step.
class SingleSteps {
 public:
  SingleSteps(PointPair start, PointPair step) : point_(start), step_(step) {}

  Points<Double4> nextFour() {
    const PointPair p0 = point_, p1 = p0 + step_, p2 = p1 + step_, p3 = p2 + step_;
    point_ = p3 + step_;
    return pointsOf(p0, p1, p2, p3);
  }

 private:
  PointPair point_, step_;
};

/// The same from a start that is half a pixel further along both axes.
struct SingleStepsPlusHalf : SingleSteps {
  SingleStepsPlusHalf(PointPair start, PointPair step) : SingleSteps(start + _mm_set1_pd(0.5), step) {}
};

/// Even and odd pixels each carry their own point, by doubled steps.
class DoubleSteps {
 public:
  DoubleSteps(PointPair start, PointPair step) : even_(start), odd_(start + step), step_(step + step) {}

  Points<Double4> nextFour() {
    const PointPair p0 = even_, p1 = odd_, p2 = p0 + step_, p3 = p1 + step_;
    even_ = p2 + step_;
    odd_ = p3 + step_;
    return pointsOf(p0, p1, p2, p3);
  }

 private:
  PointPair even_, odd_, step_;
};

/// Calls `visit(dst, count, steps)` for each span that is not empty, `dst` being its first pixel.
template <class F, class Steps, class Visit>
void forEachSpan(const WarpCall& call, Shape shape, const Visit& visit) {
  const auto column = [&](int k) { return _mm_setr_pd(call.invCoeffs[k], call.invCoeffs[k + 3]); };
  const PointPair alongRow = column(0), downRows = column(1);
  const ptrdiff_t pixelBytes = shape.pixelStride * ptrdiff_t{sizeof(typename F::Element)};

  PointPair rowBase = downRows * _mm_set1_pd(call.firstRow) + column(2);
  for (ptrdiff_t i = 0; i <= call.lastRow - call.firstRow; ++i, rowBase += downRows) {
    const RowSpan span = call.spans[i];
    if (span.lastColumn < span.firstColumn) continue;
    visit(DestinationRow<F>(call.pDst, shape, i * call.dstStep + span.firstColumn * pixelBytes),
          span.lastColumn - span.firstColumn + 1,
          Steps(alongRow * _mm_set1_pd(span.firstColumn) + rowBase, alongRow));
  }
}

/// A warp's sampler also names its `Steps`, and the precision, `Coordinate`, of the points that it takes.
template <class Sampler, Edge, class F = typename Sampler::Format>
ZEL_FLAT_FUNCTION void walk(const WarpCall& call, Shape shape) {
  using Coordinate = typename Sampler::Coordinate;
  const Source<F> src{{call.pSrc, shape}, call.srcStep, call.srcMaxX, call.srcMaxY};
  const Region<Coordinate> image(src.whole());
  const Sampler sample(src, src.whole());

  forEachSpan<F, typename Sampler::Steps>(call, shape, [&](DestinationRow<F> dst, int32_t count, auto steps) {
    forEachGroup(count, [&](int32_t first, LaneSet lanes) {
      // The spans of an extreme matrix are not exact, and their points can be anywhere.
      sample(image.limit(convert<LanesOf<Coordinate>>(steps.nextFour())), Group<F>{dst, first, lanes});
    });
  });
}

}  // namespace zel::image::kernel
