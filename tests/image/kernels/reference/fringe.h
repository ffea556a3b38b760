/// The smooth edge's blend of a point that lies at most one pixel beyond the region: the edge pixel
/// fades into what the destination held.
#pragma once

#include <cstdint>
#include <type_traits>

#include "image/kernels/reference/conversions.h"
#include "image/kernels/reference/pixels.h"

namespace zel::test::reference {

template <class Real>
struct FringeAxis {
  int64_t index;  ///< Of the source pixel.
  Real beyond;    ///< How far the point lies past the region: more than 0 and at most 1 when out.
  bool out;
};

template <class Real>
FringeAxis<Real> fringeAxis(Real v, int32_t first, int32_t last) {
  if (Real(first) > v) return {first, Real(first) - v, true};
  if (v > Real(last)) return {last, v - Real(last), true};
  return {truncated(v), Real(0), false};
}

/// Blends pixel (dx, dy) of `dst` for the fringe point (x, y): d = old - s, p = d * w, v = s + p,
/// where w, the share of the old value, is 1 - (1 - wx) * (1 - wy) past a corner.
template <class T, class Real = WorkingOf<T>>
void blendFringe(const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, Real x, Real y, Bounds b) {
  const FringeAxis<Real> column = fringeAxis(x, b.xMin, b.xMax), row = fringeAxis(y, b.yMin, b.yMax);
  Real w;
  if (column.out && row.out) {
    const Real a = Real(1) - column.beyond, c = Real(1) - row.beyond;
    const Real product = a * c;
    w = Real(1) - product;
  } else {
    w = column.out ? column.beyond : Real(1) * row.beyond;
  }
  for (int e = 0; e < computedOf(dst.layout()); ++e) {
    const Real s = Real(src.get(column.index, row.index, e)), old = Real(dst.get(dx, dy, e));
    const Real d = old - s;
    const Real p = d * w;
    const Real v = s + p;
    if constexpr (std::is_integral_v<T>) {
      dst.set(dx, dy, e, static_cast<T>(planar(dst.layout()) ? truncated(v) : nearestEven(v)));
    } else {
      dst.set(dx, dy, e, static_cast<T>(v));
    }
  }
}

}  // namespace zel::test::reference
