/// The nearest-neighbour kernels: each copies the elements of one source pixel, chosen from its point
/// by the rounding rule of its kind, or blends the smooth edge's fringe.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "image/kernels/reference/conversions.h"
#include "image/kernels/reference/fringe.h"
#include "image/kernels/reference/pixels.h"
#include "image/kernels/reference/region.h"

namespace zel::test::reference {
namespace {

template <class T>
void copyPixel(const Image<T>& src, int64_t sx, int64_t sy, const Image<T>& dst, int64_t dx, int64_t dy) {
  for (int e = 0; e < computedOf(dst.layout()); ++e) dst.set(dx, dy, e, src.get(sx, sy, e));
}

/// The column of an interior point of a region remap: v + 0.5 in the maps' precision, truncated.
/// Beyond 2^23 a float sum may pass the last bound; the library then takes the bound.
template <class Real>
int64_t halfUpColumn(Real v, int32_t first, int32_t last) {
  const int64_t column = plusHalfTruncated(v);
  if (column < first) return first;
  return column > last ? last : column;
}

/// The region remaps, plain and with a smooth edge.
template <class T>
void remapRegion(KernelKey key, const RemapRegionCall& call) {
  using Real = WorkingOf<T>;
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  const Bounds b = call.region;
  for (int64_t j = 0; j < call.height; ++j) {
    const void* xRow = movedBy(call.xMap, j * call.xMapStep);
    const void* yRow = movedBy(call.yMap, j * call.yMapStep);
    for (int64_t i = 0; i < call.width; ++i) {
      const Real x = mapEntry<Real>(xRow, i), y = mapEntry<Real>(yRow, i);
      if (key.kind == Kind::SmoothRegion) {
        const PointClass where = classify(x, y, b);
        if (where == PointClass::Fringe) blendFringe(src, dst, i, j, x, y, b);
        if (where != PointClass::Interior) continue;
      } else if (!inside(x, y, b)) {
        continue;
      }
      copyPixel(src, halfUpColumn(x, b.xMin, b.xMax), halfUpColumn(y, b.yMin, b.yMax), dst, i, j);
    }
  }
}

/// The row remaps: the nearest pixel with ties to even, inside the region only.
template <class T>
void remapRow(KernelKey key, const RemapRowCall& call) {
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  for (int64_t i = 0; i < call.width; ++i) {
    const float x = mapEntry<float>(call.xMap, i), y = mapEntry<float>(call.yMap, i);
    if (inside(x, y, call.region)) copyPixel(src, nearestEven(x), nearestEven(y), dst, i, 0);
  }
}

/// The same with no region: every pixel is written. A point beyond 0..xMax or 0..yMax is a fault of
/// the caller, which the kernels meet by taking the nearest point of that rectangle (NaN goes to 0),
/// so that they read nothing outside the source.
template <class T>
void remapUnclipped(KernelKey key, const UnclippedRowCall& call) {
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  for (int64_t i = 0; i < call.width; ++i) {
    const float x = limitedToImage(mapEntry<float>(call.xMap, i), call.xMax);
    const float y = limitedToImage(mapEntry<float>(call.yMap, i), call.yMax);
    copyPixel(src, nearestEven(x), nearestEven(y), dst, i, 0);
  }
}

/// The warps step their point in doubles: a row base carried from row to row, the first point of a
/// span from one product, and every further point the one before plus (a00, a10). The 8-, 16- and
/// 32-bit kernels add the half to the first point of a span and truncate; the 64-bit kernels round
/// half to even. A point that strays from the image is limited to it (NaN going to 0), the half
/// included, before it becomes a pixel.
template <class T>
void warp(KernelKey key, const WarpCall& call) {
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  const double* a = call.invCoeffs;
  const bool halfEven = key.type == ElementType::k64f;
  double xr = a[1] * double(call.firstRow) + a[2];
  double yr = a[4] * double(call.firstRow) + a[5];
  for (int64_t row = 0; row <= int64_t{call.lastRow} - call.firstRow; ++row) {
    const RowSpan span = call.spans[row];
    if (span.firstColumn <= span.lastColumn) {
      double qx = a[0] * double(span.firstColumn) + xr;
      double qy = a[3] * double(span.firstColumn) + yr;
      if (!halfEven) {
        qx = qx + 0.5;
        qy = qy + 0.5;
      }
      for (int64_t x = span.firstColumn; x <= span.lastColumn; ++x) {
        const double px = limitedToImage(qx, call.srcMaxX), py = limitedToImage(qy, call.srcMaxY);
        if (halfEven) {
          copyPixel(src, nearestEven(px), nearestEven(py), dst, x, row);
        } else {
          copyPixel(src, truncated(px), truncated(py), dst, x, row);
        }
        qx = qx + a[0];
        qy = qy + a[3];
      }
    }
    xr = xr + a[1];
    yr = yr + a[4];
  }
}

}  // namespace

void nearest(KernelKey key, const AnyCall& call) {
  withElementOf(key.type, [&](auto element) {
    using T = decltype(element);
    switch (key.kind) {
      case Kind::Region:
      case Kind::SmoothRegion:
        return remapRegion<T>(key, std::get<RemapRegionCall>(call));
      case Kind::Row:
        return remapRow<T>(key, std::get<RemapRowCall>(call));
      case Kind::UnclippedRow:
        return remapUnclipped<T>(key, std::get<UnclippedRowCall>(call));
      case Kind::Warp:
        return warp<T>(key, std::get<WarpCall>(call));
      case Kind::SmoothRow:
        return;
    }
  });
}

}  // namespace zel::test::reference
