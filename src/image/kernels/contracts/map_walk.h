/// The loops of the remap kernels, whose points come from two maps.
///
/// They drive a sampler: an object made from the source and the region, whose
/// `operator()(Points, Group)` computes a group of pixels. All four of its points lie in the region.
#pragma once

#include "image/kernels/contracts/fringe.h"
#include "image/kernels/contracts/pixels.h"
#include "image/kernels/contracts/region.h"

namespace zel::image::kernel {

/// Calls `visit(first, lanes)` for the groups that cover 0..count - 1.
template <class Visit>
void forEachGroup(int32_t count, const Visit& visit) {
  int32_t first = 0;
  for (; count - first >= kLanes; first += kLanes) visit(first, LaneSet::all());
  if (first < count) visit(first, LaneSet::first(count - first));
}

/// One row of both maps.
template <class Real>
struct MapRow {
  const void* x;
  const void* y;

  /// Lanes that are not asked for get the point (0, 0).
  Points<LanesOf<Real>> load(int32_t first, LaneSet lanes) const {
    const auto loadAxis = [&](const void* map) {
      const Real* entries = static_cast<const Real*>(map) + first;
      if (lanes.isFull()) return LanesOf<Real>::load(entries);
      Real padded[kLanes] = {};
      lanes.forEach([&](int lane) { padded[lane] = loadUnaligned<Real>(entries + lane); });
      return LanesOf<Real>::load(padded);
    };
    return {loadAxis(x), loadAxis(y)};
  }
};

template <class Sampler, Edge Rule, class F = typename Sampler::Format>
ZEL_FLAT_FUNCTION void walk(const RemapRowCall& call, Shape shape) {
  using Real = typename F::Real;
  const Source<F> src{{call.pSrc, shape}, call.srcStep, call.srcMaxX, call.srcMaxY};
  const DestinationRow<F> dst(call.pDst, shape);
  const MapRow<Real> map{call.xMap, call.yMap};
  const Region<Real> region(call.region);
  const Sampler sample(src, call.region);

  forEachGroup(call.width, [&](int32_t first, LaneSet lanes) {
    auto points = map.load(first, lanes);
    const LaneSet inside(region.contains(points));
    if (!inside.isFull()) [[unlikely]] {
      if constexpr (Rule != Edge::Hard) {
        lanes.without(inside).forEach([&](int lane) {
          blendFringe<Rule>(src, call.region, points.x[lane], points.y[lane], dst, first + lane);
        });
      }
      lanes = lanes & inside;
      if (lanes.isEmpty()) return;
      points = region.limit(points);
    }
    sample(points, Group<F>{dst, first, lanes});
  });
}

template <class Sampler, Edge Rule, class F = typename Sampler::Format>
void walk(const RemapRegionCall& call, Shape shape) {
  for (ptrdiff_t y = 0; y < call.height; ++y) {
    DestinationRow<F> dst(call.pDst, shape, y * call.dstStep);
    walk<Sampler, Rule>(
        RemapRowCall{call.pSrc, call.srcStep, dst.asArgument(), offsetBytes(call.xMap, y * call.xMapStep),
                     offsetBytes(call.yMap, y * call.yMapStep), call.width, call.region, call.srcMaxX,
                     call.srcMaxY},
        shape);
  }
}

/// Writes the pixels `begin` to `end` - 1 of the row, taking each point as the nearest one of `bounds`.
template <class Sampler, class F = typename Sampler::Format>
ZEL_FLAT_FUNCTION void walkUnclipped(const UnclippedRowCall& call, Shape shape, Bounds bounds, int32_t begin,
                                     int32_t end) {
  using Real = typename F::Real;
  const Source<F> src{{call.pSrc, shape}, call.srcStep, bounds.xMax, bounds.yMax};
  const DestinationRow<F> dst(call.pDst, shape);
  const MapRow<Real> map{call.xMap, call.yMap};
  const Region<Real> region(bounds);
  const Sampler sample(src, bounds);

  forEachGroup(end - begin, [&](int32_t first, LaneSet lanes) {
    sample(region.limit(map.load(begin + first, lanes)), Group<F>{dst, begin + first, lanes});
  });
}

}  // namespace zel::image::kernel
