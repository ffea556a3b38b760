/// The bilinear kernels: each weighs the 2 x 2 source pixels around its point with the fractions of the
/// point, in the sum form, the precision and the rounding that its kind, type and layout name; the
/// smooth-edge ones also blend the fringe.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "image/kernels/reference/conversions.h"
#include "image/kernels/reference/fringe.h"
#include "image/kernels/reference/pixels.h"
#include "image/kernels/reference/region.h"

namespace zel::test::reference {
namespace {

constexpr int32_t kQ14One = 16384;
constexpr int kQ14RowShift = 8;
constexpr int kQ14SumShift = 20;
/// Added before the last shift by the 8u remap kernels, where the 8u warps add half of 2^20.
constexpr int32_t kRemapQ14Bias = 33;
constexpr int32_t kWarpQ14Bias = 0x80000;

/// How the four pixels of a window are summed, each operation rounded in the order written.
enum class Sum {
  Differences,          ///< top = TL + (TR - TL) fx, bottom likewise, v = top + (bottom - top) fy.
  WeightsRowsFirst,     ///< top = TL (1 - fx) + TR fx, bottom likewise, v = top (1 - fy) + bottom fy.
  WeightsColumnsFirst,  ///< left = TL (1 - fy) + BL fy, right likewise, v = left (1 - fx) + right fx.
  Q14                   ///< Integer weights in units of 1/16384, row sums shifted by 8, the total by 20.
};

/// How a float result becomes an integer element.
enum class Rounding { NearestEven, PlusHalfTruncated };

/// Everything about one kernel's arithmetic that its name decides.
struct Recipe {
  Sum sum;
  int32_t q14Bias = 0;
  bool q14LimitsWeights = false;  ///< Weights above 16384 are taken as 16384.
  Rounding rounding = Rounding::NearestEven;
  bool saturates = false;  ///< Else the low bits of the integer are kept.
};

/// A window's first column and row, and the point's fractions in it. The fractions hold values of
/// the kernel's own precision (a float fraction is exact in a double).
struct Placement {
  int64_t ix, iy;
  double fx, fy;
};

/// Truncation, then one pixel back where the index falls on `lastX` or `lastY`; the fractions are
/// taken from the moved indexes, in the precision of the point.
template <class Real>
Placement placed(Real x, Real y, int32_t lastX, int32_t lastY) {
  int64_t ix = truncated(x), iy = truncated(y);
  if (ix == lastX) --ix;
  if (iy == lastY) --iy;
  const Real fx = x - Real(ix), fy = y - Real(iy);
  return {ix, iy, double(fx), double(fy)};
}

template <class Real>
struct Window {
  Real tl, tr, bl, br;
};

template <class Real>
Real summed(Sum sum, Window<Real> w, Real fx, Real fy) {
  const Real gx = Real(1) - fx, gy = Real(1) - fy;
  switch (sum) {
    case Sum::Differences: {
      const Real top = w.tl + (w.tr - w.tl) * fx;
      const Real bottom = w.bl + (w.br - w.bl) * fx;
      return top + (bottom - top) * fy;
    }
    case Sum::WeightsRowsFirst: {
      const Real top = w.tl * gx + w.tr * fx;
      const Real bottom = w.bl * gx + w.br * fx;
      return top * gy + bottom * fy;
    }
    case Sum::WeightsColumnsFirst: {
      const Real left = w.tl * gy + w.bl * fy;
      const Real right = w.tr * gy + w.br * fy;
      return left * gx + right * fx;
    }
    case Sum::Q14:
      break;
  }
  return Real(0);
}

/// A Q14 weight: the fraction times 16384 (exact), nearest integer, ties to even.
int32_t q14WeightOf(double fraction, bool limits) {
  const double scaled = fraction * kQ14One;
  return static_cast<int32_t>(nearestEven(limits ? std::min(scaled, double(kQ14One)) : scaled));
}

int32_t q14Summed(Window<int32_t> w, int32_t wx, int32_t wy, int32_t bias) {
  const int32_t top = (w.tl * (kQ14One - wx) + w.tr * wx) >> kQ14RowShift;
  const int32_t bottom = (w.bl * (kQ14One - wx) + w.br * wx) >> kQ14RowShift;
  return (top * (kQ14One - wy) + bottom * wy + bias) >> kQ14SumShift;
}

template <class T>
T integerElement(int64_t v, const Recipe& recipe) {
  return recipe.saturates ? saturated<T>(v) : lowBitsKept<T>(v);
}

/// Writes pixel (dx, dy) of `dst` from the window that `at` places, every computed element.
template <class T>
void writeWindow(const Image<T>& src, Placement at, const Recipe& recipe, const Image<T>& dst, int64_t dx,
                 int64_t dy) {
  using Real = WorkingOf<T>;
  // A window moved back from column 0 or row 0 (a region one pixel wide or high there) takes zeros
  // for the pixels that the image lacks; they have a weight of 0.
  const auto element = [&](int64_t x, int64_t y, int e) { return x < 0 || y < 0 ? T(0) : src.get(x, y, e); };
  for (int e = 0; e < computedOf(dst.layout()); ++e) {
    const T tl = element(at.ix, at.iy, e), tr = element(at.ix + 1, at.iy, e);
    const T bl = element(at.ix, at.iy + 1, e), br = element(at.ix + 1, at.iy + 1, e);
    if (recipe.sum == Sum::Q14) {
      if constexpr (std::is_integral_v<T>) {
        const int32_t wx = q14WeightOf(at.fx, recipe.q14LimitsWeights);
        const int32_t wy = q14WeightOf(at.fy, recipe.q14LimitsWeights);
        const int32_t v = q14Summed({tl, tr, bl, br}, wx, wy, recipe.q14Bias);
        dst.set(dx, dy, e, integerElement<T>(v, recipe));
      }
      continue;
    }
    const Real v =
        summed<Real>(recipe.sum, {Real(tl), Real(tr), Real(bl), Real(br)}, Real(at.fx), Real(at.fy));
    if constexpr (std::is_integral_v<T>) {
      const int64_t rounded =
          recipe.rounding == Rounding::NearestEven ? nearestEven(v) : plusHalfTruncated(v);
      dst.set(dx, dy, e, integerElement<T>(rounded, recipe));
    } else {
      dst.set(dx, dy, e, static_cast<T>(v));
    }
  }
}

constexpr bool isThreeOrFourInterleaved(Layout layout) {
  return layout == Layout::C3 || layout == Layout::C4 || layout == Layout::AC4;
}

/// The member tables of the plain remap row kernels and of their unclipped twins.
Recipe plainRemapRecipe(KernelKey key) {
  switch (key.type) {
    case ElementType::k8u:
      return {Sum::Q14, kRemapQ14Bias, key.kind == Kind::UnclippedRow, Rounding::NearestEven,
              key.layout == Layout::C4};
    case ElementType::k16u:
    case ElementType::k32f:
      return {key.layout == Layout::C1 ? Sum::WeightsRowsFirst : Sum::Differences};
    case ElementType::k16s:
      return {Sum::Differences, 0, false, Rounding::NearestEven, isThreeOrFourInterleaved(key.layout)};
    case ElementType::k64f:
      break;
  }
  return {Sum::Differences};
}

Recipe smoothInteriorRecipe(KernelKey key) {
  const bool narrows = key.type == ElementType::k8u || isThreeOrFourInterleaved(key.layout);
  return {Sum::Differences, 0, false, Rounding::NearestEven, narrows};
}

Recipe warpRecipe(KernelKey key) {
  const bool oneChannel = key.layout == Layout::C1;
  switch (key.type) {
    case ElementType::k8u:
      if (oneChannel) return {Sum::Differences, 0, false, Rounding::PlusHalfTruncated, true};
      return {Sum::Q14, kWarpQ14Bias};
    case ElementType::k16u:
      return {oneChannel ? Sum::WeightsColumnsFirst : Sum::Differences};
    case ElementType::k32f:
      return {oneChannel ? Sum::WeightsRowsFirst : Sum::Differences};
    case ElementType::k16s:
    case ElementType::k64f:
      break;
  }
  return {Sum::Differences};
}

template <class T>
void remapRow(KernelKey key, const RemapRowCall& call) {
  using Real = WorkingOf<T>;
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  const Bounds b = call.region;
  const bool smooth = key.kind == Kind::SmoothRow;
  // The 8u, 16u and 32f plain kernels keep the window in the region; the others in the image.
  const bool inRegion = !smooth && key.type != ElementType::k16s && key.type != ElementType::k64f;
  const int32_t lastX = inRegion ? b.xMax : call.srcMaxX, lastY = inRegion ? b.yMax : call.srcMaxY;
  const Recipe recipe = smooth ? smoothInteriorRecipe(key) : plainRemapRecipe(key);
  for (int64_t i = 0; i < call.width; ++i) {
    const Real x = mapEntry<Real>(call.xMap, i), y = mapEntry<Real>(call.yMap, i);
    if (smooth) {
      const PointClass where = classify(x, y, b);
      if (where == PointClass::Fringe) blendFringe<T>(src, dst, i, 0, x, y, b);
      if (where != PointClass::Interior) continue;
    } else if (!inside(x, y, b)) {
      continue;
    }
    writeWindow(src, placed(x, y, lastX, lastY), recipe, dst, i, 0);
  }
}

template <class T>
void unclippedRow(KernelKey key, const UnclippedRowCall& call) {
  using Real = WorkingOf<T>;
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  Recipe recipe = plainRemapRecipe(key);
  for (int64_t i = 0; i < call.width; ++i) {
    // The 8u weight limit already gives xMax's values for xMax < x < xMax + 1; the library takes any
    // point beyond 0..xMax as its nearest point there, which for 8u is the same.
    const Real x = limitedToImage(mapEntry<Real>(call.xMap, i), call.xMax);
    const Real y = limitedToImage(mapEntry<Real>(call.yMap, i), call.yMax);
    // The one-channel float sums take the last pixel of a row columns first.
    if (i == call.width - 1 && recipe.sum == Sum::WeightsRowsFirst) recipe.sum = Sum::WeightsColumnsFirst;
    writeWindow(src, placed(x, y, call.xMax, call.yMax), recipe, dst, i, 0);
  }
}

/// Calls `visit(X, row, xs, ys)` for every span pixel of the warp, with its point carried as the
/// kernels carry it: from the row base, by single steps, or by doubled steps for even and odd pixels.
template <class Visit>
void forEachWarpPoint(const WarpCall& call, bool pairs, const Visit& visit) {
  if (call.lastRow < call.firstRow) return;
  const double* a = call.invCoeffs;
  const double twiceX = a[0] + a[0], twiceY = a[3] + a[3];
  double xr = a[1] * double(call.firstRow) + a[2];
  double yr = a[4] * double(call.firstRow) + a[5];
  for (int64_t row = 0; row <= int64_t{call.lastRow} - call.firstRow; ++row) {
    const RowSpan span = call.spans[row];
    const double first = span.firstColumn;
    double xs = a[0] * first + xr, ys = a[3] * first + yr;
    if (pairs) {
      double oddX = xs + a[0], oddY = ys + a[3];
      for (int64_t column = span.firstColumn; column <= span.lastColumn; column += 2) {
        visit(column, row, xs, ys);
        if (column + 1 <= span.lastColumn) visit(column + 1, row, oddX, oddY);
        xs = xs + twiceX;
        ys = ys + twiceY;
        oddX = oddX + twiceX;
        oddY = oddY + twiceY;
      }
    } else {
      for (int64_t column = span.firstColumn; column <= span.lastColumn; ++column) {
        visit(column, row, xs, ys);
        xs = xs + a[0];
        ys = ys + a[3];
      }
    }
    xr = xr + a[1];
    yr = yr + a[4];
  }
}

template <class T>
void warp(KernelKey key, const WarpCall& call) {
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  const Recipe recipe = warpRecipe(key);
  // The 8u one-channel kernel takes its point in floats, two pixels at a time.
  const bool floatPoints = key.type == ElementType::k8u && key.layout == Layout::C1;
  // Float fractions for 16u and 32f, made from the double ones.
  const bool floatFractions = key.type == ElementType::k16u || key.type == ElementType::k32f;
  forEachWarpPoint(call, floatPoints, [&](int64_t column, int64_t row, double xs, double ys) {
    Placement at{};
    if (floatPoints) {
      const float x = limitedToImage(float(xs), call.srcMaxX), y = limitedToImage(float(ys), call.srcMaxY);
      at = placed(x, y, call.srcMaxX, call.srcMaxY);
    } else {
      at = placed(limitedToImage(xs, call.srcMaxX), limitedToImage(ys, call.srcMaxY), call.srcMaxX,
                  call.srcMaxY);
      if (floatFractions) at = {at.ix, at.iy, double(float(at.fx)), double(float(at.fy))};
    }
    writeWindow(src, at, recipe, dst, column, row);
  });
}

}  // namespace

void linear(KernelKey key, const AnyCall& call) {
  withElementOf(key.type, [&](auto zero) {
    using T = decltype(zero);
    if (const auto* row = std::get_if<RemapRowCall>(&call)) {
      remapRow<T>(key, *row);
    } else if (const auto* unclipped = std::get_if<UnclippedRowCall>(&call)) {
      unclippedRow<T>(key, *unclipped);
    } else if (const auto* warpCall = std::get_if<WarpCall>(&call)) {
      warp<T>(key, *warpCall);
    }
  });
}

}  // namespace zel::test::reference
