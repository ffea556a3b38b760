/// The smooth edge: within one pixel outside the source region, the region's edge fades into what the
/// destination held before.
#pragma once

#include <optional>

#include "image/kernels/contracts/pixels.h"
#include "image/kernels/contracts/region.h"

namespace zel::image::kernel {

/// What becomes of a pixel whose point misses the region.
enum class Edge {
  Hard,         ///< It keeps its value.
  Smooth,       ///< In the fringe: source + (old - source) * share of old.
  SmoothShares  ///< In the fringe: share of source * source + share of old * old.
};

template <class Real>
struct FringeAxis {
  int32_t index;  ///< Of the source pixel.
  Real beyond;    ///< The point's distance from the region: 0 to 1.
};

/// Nothing when `x` is more than one pixel from first..last, or NaN.
template <class Real>
std::optional<FringeAxis<Real>> fringeAxisOf(Real x, int32_t first, int32_t last) {
  const Real low = coordinateOf<Real>(first), high = coordinateOf<Real>(last);
  if (!(low - 1 <= x && x <= high + 1)) return std::nullopt;
  if (x < low) return {{first, low - x}};
  if (x > high) return {{last, x - high}};
  return {{std::clamp(truncateToInt(x), first, last), 0}};
}

/// Planar integer layouts truncate the blend where the others round it.
template <class F>
typename F::Element fringeElementOf(typename F::Real blend) {
  using T = typename F::Element;
  if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(F::kPlanar ? truncateToInt(blend) : roundHalfEven(blend));
  } else {
    return blend;
  }
}

/// Blends one destination pixel whose point (x, y) misses the region, if that is in the fringe.
template <Edge Rule, class F, class Real>
[[gnu::noinline]] void blendFringe(const Source<F>& src, Bounds region, Real x, Real y,
                                   const DestinationRow<F>& dst, int32_t dstX) {
  using T = typename F::Element;
  const auto column = fringeAxisOf(x, region.xMin, region.xMax);
  const auto row = fringeAxisOf(y, region.yMin, region.yMax);
  if (!column || !row) return;

  const Real sourceShare = (1 - column->beyond) * (1 - row->beyond);
  const bool pastCorner = column->beyond > 0 && row->beyond > 0;
  const Real oldShare = pastCorner ? 1 - sourceShare : column->beyond + row->beyond;
  const ptrdiff_t offset = src.offsetOf(column->index, row->index);
  for (int c = 0; c < dst.count(); ++c) {
    const Real source = loadUnaligned<T>(src.at(c, offset)), old = loadUnaligned<T>(dst.at(c, dstX));
    const Real blend =
        Rule == Edge::Smooth ? source + (old - source) * oldShare : sourceShare * source + oldShare * old;
    storeUnaligned(dst.at(c, dstX), fringeElementOf<F>(blend));
  }
}

}  // namespace zel::image::kernel
