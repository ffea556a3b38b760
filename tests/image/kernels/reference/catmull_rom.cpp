/// The Catmull-Rom kernels: a 4 x 4 window around the point, computed in the maps' precision while it
/// lies inside the image, and by the border path in doubles, on clamped taps, when it does not.
#include "image/kernels/reference/catmull_rom.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "image/kernels/reference/fringe.h"
#include "image/kernels/reference/pairings.h"
#include "image/kernels/reference/pixels.h"
#include "image/kernels/reference/region.h"

namespace zel::test::reference {
namespace catmull_rom {
namespace {

/// Added to a coordinate before it is truncated, in the precision of the sum.
constexpr double kEpsilon = 1e-7;

const char* bytesOf(const void* p) { return static_cast<const char*>(p); }

/// Toward zero. NaN and values beyond 32 bits give the lowest 32-bit integer, as the processor's
/// conversion does; the library takes that for the tap indexes, which the contract leaves open.
int64_t truncatedOrLowest(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

/// w(-1), w(0), w(+1), w(+2) of the border path. A float fraction widens exactly, but the square in
/// w(-1) is a float product.
template <class Real>
std::array<double, 4> borderWeights(Real fraction) {
  const double d = fraction;
  double before;
  if constexpr (std::is_same_v<Real, float>) {
    const float square = fraction * fraction;
    before = ((-0.5 * d) * d - 0.5) * d + double{square};
  } else {
    before = (((-0.5 * d) * d + d) - 0.5) * d;
  }
  const double at = ((1.5 * d - 2.5) * d) * d + 1;
  const double after = (((-1.5 * d) * d + (d + d)) + 0.5) * d;
  const double last = ((d * d - d) * d) * 0.5;
  return {before, at, after, last};
}

/// Integers saturate and then take v + 0.5 rounded down; floats lose their subnormal values.
template <class T>
T borderElementOf(double v) {
  if constexpr (std::is_integral_v<T>) {
    constexpr T kLow = std::numeric_limits<T>::min(), kHigh = std::numeric_limits<T>::max();
    if (v > double{kHigh}) return kHigh;
    if (v < double{kLow}) return kLow;
    return static_cast<T>(plusHalfRoundedDown(v));
  } else if constexpr (std::is_same_v<T, float>) {
    if (std::fabs(v) < 0x1p-126) return 0.0f;
    return static_cast<float>(v);
  } else {
    return v;
  }
}

/// One channel or plane whose first tap is at `first`. Rows are summed tap by tap; the pixel kernels
/// then add the last row first, the plane kernels the rows in order.
template <class T>
double borderSum(const char* first, int32_t srcStep, ptrdiff_t pixelBytes, const std::array<double, 4>& wx,
                 const std::array<double, 4>& wy, const BorderForms& taps, bool pixelOrder) {
  std::array<double, 4> r{};
  const char* row = first;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) row += ptrdiff_t{taps.rows[k]} * srcStep;
    std::array<double, 4> p{};
    for (int m = 0; m < 4; ++m) p[m] = double(loadFrom<T>(row + (m == 0 ? 0 : taps.columns[m] * pixelBytes)));
    r[k] = ((p[0] * wx[0] + p[1] * wx[1]) + p[2] * wx[2]) + p[3] * wx[3];
  }
  if (pixelOrder) return ((r[3] * wy[3] + r[0] * wy[0]) + r[1] * wy[1]) + r[2] * wy[2];
  return ((r[0] * wy[0] + r[1] * wy[1]) + r[2] * wy[2]) + r[3] * wy[3];
}

}  // namespace

Taps tapIndexes(double x, int32_t n) {
  const int64_t origin = truncatedOrLowest(x + kEpsilon);
  Taps taps{};
  for (int k = 0; k < 4; ++k) {
    int64_t v = origin - 1 + k;
    if (v < 0) v = 0;
    if (v >= n) v = n - 1;
    taps[k] = static_cast<int32_t>(v);
  }
  return taps;
}

BorderForms borderFormsOf(const Taps& columns, const Taps& rows) {
  return {{columns[0], columns[1] - columns[0], columns[2] - columns[0], columns[3] - columns[0]},
          {rows[3] - rows[0], rows[1] - rows[0], rows[2] - rows[1], rows[3] - rows[2]}};
}

template <class T>
void pixelPoint(const T* tapOrigin, int32_t srcStep, int32_t pixelStride, T* dstPixel, int32_t channelCount,
                WorkingOf<T> dx, WorkingOf<T> dy, const BorderForms& taps) {
  const std::array<double, 4> wx = borderWeights(dx), wy = borderWeights(dy);
  const ptrdiff_t pixelBytes = ptrdiff_t{pixelStride} * ptrdiff_t{sizeof(T)};
  for (int j = 0; j < channelCount; ++j) {
    const char* first = bytesOf(tapOrigin) + ptrdiff_t{j} * ptrdiff_t{sizeof(T)};
    storeTo(dstPixel + j, borderElementOf<T>(borderSum<T>(first, srcStep, pixelBytes, wx, wy, taps, true)));
  }
}

template <class T>
void planePoint(const T* const* planes, int32_t srcStep, ptrdiff_t srcOffset, T* const* dstRows, int32_t dstX,
                int32_t planeCount, WorkingOf<T> dx, WorkingOf<T> dy, const BorderForms& taps) {
  const std::array<double, 4> wx = borderWeights(dx), wy = borderWeights(dy);
  for (int j = 0; j < planeCount; ++j) {
    const char* first = bytesOf(planes[j]) + srcOffset;
    storeTo(dstRows[j] + dstX,
            borderElementOf<T>(borderSum<T>(first, srcStep, sizeof(T), wx, wy, taps, false)));
  }
}

#define CATMULL_ROM_POINT_KERNELS(T)                                                               \
  template void pixelPoint<T>(const T*, int32_t, int32_t, T*, int32_t, WorkingOf<T>, WorkingOf<T>, \
                              const BorderForms&);                                                 \
  template void planePoint<T>(const T* const*, int32_t, ptrdiff_t, T* const*, int32_t, int32_t,    \
                              WorkingOf<T>, WorkingOf<T>, const BorderForms&);
CATMULL_ROM_POINT_KERNELS(uint8_t)
CATMULL_ROM_POINT_KERNELS(uint16_t)
CATMULL_ROM_POINT_KERNELS(int16_t)
CATMULL_ROM_POINT_KERNELS(float)
CATMULL_ROM_POINT_KERNELS(double)
#undef CATMULL_ROM_POINT_KERNELS

namespace {

/// The plane pointers of a planar call's array.
template <class T>
std::array<T*, 4> planesOf(const void* array, Layout layout) {
  std::array<T*, 4> planes{};
  for (int k = 0; k < elementsOf(layout); ++k) planes[k] = planeAt<T>(array, k);
  return planes;
}

/// How a member adds the terms of a window row, and then the weighted rows.
struct Pairings {
  Pairing row, rows;
};

Pairings pairingsOf(KernelKey key) {
  const bool oneElement = key.layout == Layout::C1 || planar(key.layout);
  if (key.type == ElementType::k64f) {
    return oneElement ? Pairings{Pairing::Alternate, Pairing::Alternate}
                      : Pairings{Pairing::InOrder, Pairing::InOrder};
  }
  return {Pairing::Adjacent, oneElement ? Pairing::Alternate : Pairing::Adjacent};
}

/// w(-1), w(0), w(+1), w(+2) of the window inside the image, each operation in `Real`.
template <class Real>
std::array<Real, 4> interiorWeights(Real d) {
  const Real h = Real(0.5) * d, less = d - Real(1), square = d * d;
  return {-((less * h) * less), (square * Real(3) - d * Real(5)) * h + Real(1),
          ((d * Real(4) - square * Real(3)) + Real(1)) * h, d * (less * h)};
}

bool windowInside(int64_t ix, int64_t iy, int32_t srcMaxX, int32_t srcMaxY) {
  return ix >= 1 && ix <= int64_t{srcMaxX} - 2 && iy >= 1 && iy <= int64_t{srcMaxY} - 2;
}

/// Integers round to even and saturate; floats are stored as summed.
template <class T, class Real>
T interiorElementOf(Real sum) {
  if constexpr (std::is_integral_v<T>) {
    return saturated<T>(nearestEven(sum));
  } else {
    return static_cast<T>(sum);
  }
}

/// Pixel (x, y) of `dst` from the window whose second column and row are ix and iy.
template <class T, class Real = WorkingOf<T>>
void interiorPixel(KernelKey key, const Image<T>& src, int64_t ix, int64_t iy, Real dx, Real dy,
                   const Image<T>& dst, int64_t x, int64_t y) {
  const std::array<Real, 4> wx = interiorWeights(dx), wy = interiorWeights(dy);
  const Pairings pairings = pairingsOf(key);
  for (int e = 0; e < computedOf(key.layout); ++e) {
    std::array<Real, 4> rows{};
    for (int r = 0; r < 4; ++r) {
      std::array<Real, 4> terms{};
      for (int k = 0; k < 4; ++k) terms[k] = Real(src.get(ix - 1 + k, iy - 1 + r, e)) * wx[k];
      rows[r] = added(terms, pairings.row) * wy[r];
    }
    dst.set(x, y, e, interiorElementOf<T>(added(rows, pairings.rows)));
  }
}

/// Where a border pixel goes: the pixel itself, or element `dstX` of each plane row.
template <class T>
struct Target {
  T* pixel;
  std::array<T*, 4> rows;
  int32_t dstX;
};

/// Hands one pixel to the point kernel of its layout, with the taps placed around (xTaps, yTaps).
template <class T>
void borderPixel(KernelKey key, const void* pSrc, int32_t srcStep, int32_t srcMaxX, int32_t srcMaxY,
                 double xTaps, double yTaps, WorkingOf<T> dx, WorkingOf<T> dy, const Target<T>& to) {
  const Taps columns = tapIndexes(xTaps, srcMaxX + 1), rows = tapIndexes(yTaps, srcMaxY + 1);
  const BorderForms forms = borderFormsOf(columns, rows);
  const ptrdiff_t firstRow = ptrdiff_t{rows[0]} * srcStep;
  if (planar(key.layout)) {
    const std::array<const T*, 4> planes = planesOf<const T>(pSrc, key.layout);
    planePoint<T>(planes.data(), srcStep, firstRow + ptrdiff_t{columns[0]} * ptrdiff_t{sizeof(T)},
                  to.rows.data(), to.dstX, elementsOf(key.layout), dx, dy, forms);
  } else {
    const ptrdiff_t pixelBytes = ptrdiff_t{elementsOf(key.layout)} * ptrdiff_t{sizeof(T)};
    const auto* origin = reinterpret_cast<const T*>(bytesOf(pSrc) + firstRow + columns[0] * pixelBytes);
    pixelPoint<T>(origin, srcStep, elementsOf(key.layout), to.pixel, computedOf(key.layout), dx, dy, forms);
  }
}

template <class T>
void remapRow(KernelKey key, const RemapRowCall& call) {
  using Real = WorkingOf<T>;
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  const Bounds b = call.region;
  for (int64_t i = 0; i < call.width; ++i) {
    const Real x = mapEntry<Real>(call.xMap, i), y = mapEntry<Real>(call.yMap, i);
    if (key.kind == Kind::SmoothRow) {
      const PointClass where = classify(x, y, b);
      if (where == PointClass::Fringe) blendFringe(src, dst, i, 0, x, y, b);
      if (where != PointClass::Interior) continue;
    } else if (!inside(x, y, b)) {
      continue;
    }
    const int64_t ix = truncated(x + Real(kEpsilon)), iy = truncated(y + Real(kEpsilon));
    const Real dx = x - Real(ix), dy = y - Real(iy);
    if (windowInside(ix, iy, call.srcMaxX, call.srcMaxY)) {
      interiorPixel<T>(key, src, ix, iy, dx, dy, dst, i, 0);
      continue;
    }
    Target<T> to{};
    if (planar(key.layout)) {
      to.rows = planesOf<T>(call.pDst, key.layout);
      to.dstX = static_cast<int32_t>(i);
    } else {
      to.pixel = static_cast<T*>(call.pDst) + i * elementsOf(key.layout);
    }
    // The taps go around the kernel's own truncated index, as the library chooses where the contract
    // leaves it open: at 1 - 2^-23 and 2 - 2^-23 the float sum reaches the integer, the double sum not.
    borderPixel<T>(key, call.pSrc, call.srcStep, call.srcMaxX, call.srcMaxY, double(ix), double(iy), dx, dy,
                   to);
  }
}

/// Pixel (column, i) of a warp, whose row i is destination row firstRow + i, from the point (xs, ys).
template <class T>
void warpPixel(KernelKey key, const WarpCall& call, const Image<T>& src, const Image<T>& dst, int64_t i,
               int64_t column, double xs, double ys) {
  using Real = WorkingOf<T>;
  const double qx = xs + kEpsilon, qy = ys + kEpsilon;
  const int64_t ix = truncated(qx), iy = truncated(qy);
  Real dx, dy;
  if constexpr (std::is_same_v<Real, float>) {
    // The fractions keep the 1e-7 and the rounding of the coordinate to a float.
    dx = static_cast<float>(qx) - static_cast<float>(ix);
    dy = static_cast<float>(qy) - static_cast<float>(iy);
  } else {
    dx = xs - double(ix);
    dy = ys - double(iy);
  }
  if (windowInside(ix, iy, call.srcMaxX, call.srcMaxY)) {
    interiorPixel<T>(key, src, ix, iy, dx, dy, dst, column, i);
    return;
  }
  Target<T> to{};
  if (planar(key.layout)) {
    to.rows = planesOf<T>(call.pDst, key.layout);
    to.dstX = static_cast<int32_t>(i * call.dstStep / int64_t{sizeof(T)} + column);
  } else {
    to.pixel = reinterpret_cast<T*>(static_cast<char*>(call.pDst) + i * call.dstStep +
                                    column * elementsOf(key.layout) * int64_t{sizeof(T)});
  }
  borderPixel<T>(key, call.pSrc, call.srcStep, call.srcMaxX, call.srcMaxY, xs, ys, dx, dy, to);
}

/// Each point is carried from the one before it in doubles; only the first of a span takes a product.
template <class T>
void warp(KernelKey key, const WarpCall& call) {
  if (call.lastRow < call.firstRow) return;
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  forEachWarpPoint(call, [&](int64_t i, int64_t column, double xs, double ys) {
    warpPixel<T>(key, call, src, dst, i, column, limitedToImage(xs, call.srcMaxX),
                 limitedToImage(ys, call.srcMaxY));
  });
}

}  // namespace
}  // namespace catmull_rom

void catmullRom(KernelKey key, const AnyCall& call) {
  withElementOf(key.type, [&](auto zero) {
    using T = decltype(zero);
    if (const auto* row = std::get_if<RemapRowCall>(&call)) catmull_rom::remapRow<T>(key, *row);
    if (const auto* whole = std::get_if<WarpCall>(&call)) catmull_rom::warp<T>(key, *whole);
  });
}

}  // namespace zel::test::reference
