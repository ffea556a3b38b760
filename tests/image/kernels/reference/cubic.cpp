// The cubic through the 4 x 4 pixels around a point, with the weights of the Lagrange polynomials: in
// fixed point from a table for plain 8u, as sums of powers for plain 32f, and in factors otherwise. The
// point functions evaluate one window with the arithmetic of the plain 8u and 32f rows.
#include "image/kernels/reference/cubic.h"

#include <algorithm>
#include <type_traits>

#include "image/kernels/reference/conversions.h"
#include "image/kernels/reference/fringe.h"
#include "image/kernels/reference/pairings.h"
#include "image/kernels/reference/pixels.h"
#include "image/kernels/reference/region.h"

namespace zel::test::reference {
namespace {

constexpr int kTaps = 4;
constexpr int64_t kQ14One = 16384;

struct Rounded {
  int32_t value;
  bool tied;
};

/// The integer nearest to `numerator` / `denominator` (> 0), and whether the quotient is a tie.
Rounded nearestQuotient(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator, remainder = numerator % denominator;
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  const bool tied = 2 * remainder == denominator;
  return {static_cast<int32_t>(2 * remainder > denominator ? quotient + 1 : quotient), tied};
}

}  // namespace

CubicEntry cubicTableEntry(int i) {
  // With t = i / 512: 16384 L0(t) = -(t-1)(t-2)(t-3) 16384/6 and 16384 L1(t) = t(t-2)(t-3) 16384/2.
  const int64_t n = i, one = kCubicStepsPerPixel;
  const int64_t cube = one * one * one;
  const Rounded a = nearestQuotient(-(n - one) * (n - 2 * one) * (n - 3 * one) * kQ14One, 6 * cube);
  const Rounded b = nearestQuotient(n * (n - 2 * one) * (n - 3 * one) * kQ14One, 2 * cube);
  return {a.value, b.value, a.tied || b.tied};
}

std::array<std::array<float, 4>, 4> cubicPowerCoefficients() {
  std::array<std::array<float, 4>, 4> coefficients{};
  for (int tap = 0; tap < kTaps; ++tap) {
    // The product of (z - k) / (m - k) over the taps k other than this one, m; taps run from -1 to 2.
    const int m = tap - 1;
    std::array<int64_t, 4> numerator{1, 0, 0, 0};
    int64_t denominator = 1;
    for (int k = -1; k <= 2; ++k) {
      if (k == m) continue;
      for (int power = 3; power >= 0; --power) {
        numerator[power] = (power > 0 ? numerator[power - 1] : 0) - k * numerator[power];
      }
      denominator *= m - k;
    }
    for (int power = 0; power < 4; ++power) {
      coefficients[power][tap] = static_cast<float>(double(numerator[power]) / double(denominator));
    }
  }
  return coefficients;
}

namespace {

enum class Weighting { Table, Powers, Factors };

/// What sets one kernel's arithmetic apart: its weights, the pairing of the four products of a
/// window row, and the pairing of the four weighted rows.
struct Recipe {
  Weighting weighting;
  Pairing taps, rows;
};

Recipe recipeOf(KernelKey key) {
  const bool interleaved = key.layout == Layout::C3 || key.layout == Layout::C4 || key.layout == Layout::AC4;
  const bool smooth = key.kind == Kind::SmoothRow;
  if (key.type == ElementType::k8u && !smooth)
    return {Weighting::Table, Pairing::Adjacent, Pairing::Adjacent};
  if (key.type == ElementType::k32f && !smooth)
    return {Weighting::Powers, Pairing::Adjacent, Pairing::Alternate};
  if (key.type == ElementType::k64f) {
    return interleaved ? Recipe{Weighting::Factors, Pairing::InOrder, Pairing::InOrder}
                       : Recipe{Weighting::Factors, Pairing::Alternate, Pairing::Alternate};
  }
  return {Weighting::Factors, Pairing::Adjacent, interleaved ? Pairing::Adjacent : Pairing::Alternate};
}

/// The window's first column (or row): the one before the point's, moved inward to stay in the image.
template <class Real>
int64_t firstTapOf(Real v, int32_t last) {
  return std::clamp<int64_t>(truncated(v) - 1, 0, int64_t{last} - (kTaps - 1));
}

/// Weights of taps 0 to 3 at t = v - first tap, from the table, in units of 1/16384. The position is
/// scaled in its own precision: floats in the row kernels, doubles in the point functions.
template <class Real>
std::array<int64_t, kTaps> tableWeights(Real t) {
  // The library's choice for a position off the window, which no caller gives: the nearest entry of
  // the table, and the first for a position that is not a number.
  const Real scaled = t * Real(kCubicStepsPerPixel);
  int64_t index = 0;
  if (scaled >= Real(0)) index = scaled < Real(kLastCubicEntry) ? nearestEven(scaled) : kLastCubicEntry;
  static const std::array<CubicEntry, kLastCubicEntry + 1> table = [] {
    std::array<CubicEntry, kLastCubicEntry + 1> entries{};
    for (int i = 0; i <= kLastCubicEntry; ++i) entries[i] = cubicTableEntry(i);
    return entries;
  }();
  const CubicEntry entry = table[index], mirrored = table[kLastCubicEntry - index];
  return {entry.a, entry.b, mirrored.b, mirrored.a};
}

/// The fixed-point value of the window whose tap (column, row) `tap` gives: each row with the x
/// weights, kept to 8 fraction bits, then the rows with the y weights, rounded and limited to 8 bits.
template <class Tap>
uint8_t tableSum(const Tap& tap, const std::array<int64_t, kTaps>& wx, const std::array<int64_t, kTaps>& wy) {
  std::array<int64_t, kTaps> rows{};
  for (int j = 0; j < kTaps; ++j) {
    const int64_t s = (tap(0, j) * wx[0] + tap(1, j) * wx[1]) + (tap(2, j) * wx[2] + tap(3, j) * wx[3]);
    rows[j] = s >> 8;  // the floor of s / 256
  }
  const int64_t sum = (rows[0] * wy[0] + rows[1] * wy[1]) + (rows[2] * wy[2] + rows[3] * wy[3]);
  return saturated<uint8_t>((sum + 0x80000) >> 20);
}

/// The value of the window in `Real`: each row's products added as `taps` says, weighted, and the
/// four weighted rows added as `rows` says.
template <class Real, class Tap>
Real floatSum(const Tap& tap, const std::array<Real, kTaps>& wx, const std::array<Real, kTaps>& wy,
              Pairing taps, Pairing rows) {
  std::array<Real, kTaps> weighted{};
  for (int j = 0; j < kTaps; ++j) {
    std::array<Real, kTaps> products{};
    for (int k = 0; k < kTaps; ++k) products[k] = Real(tap(k, j)) * wx[k];
    weighted[j] = added(products, taps) * wy[j];
  }
  return added(weighted, rows);
}

/// Weights of taps -1 to +2 at z = v - second tap, as sums of powers of z.
std::array<float, kTaps> powerWeights(float z) {
  static const std::array<std::array<float, 4>, 4> c = cubicPowerCoefficients();
  const float z2 = z * z, z3 = z * z2;
  std::array<float, kTaps> w{};
  for (int k = 0; k < kTaps; ++k) w[k] = (c[3][k] * z3 + c[2][k] * z2) + (c[1][k] * z + c[0][k]);
  return w;
}

/// The same weights in factors, each operation rounded to `Real`.
template <class Real>
std::array<Real, kTaps> factorWeights(Real d) {
  const Real half = Real(0.5), sixth = Real(1) / Real(6), third = Real(1) / Real(3), one = Real(1);
  const Real d2 = d * d, h = half * d, s6 = sixth * d, s3 = third * d;
  return {(half - s6) * d2 - s3, (h - one) * (d2 - one), h * (d - d2) + d, (d2 - one) * s6};
}

template <class Real>
std::array<Real, kTaps> floatWeights(Weighting weighting, Real d) {
  if constexpr (std::is_same_v<Real, float>) {
    if (weighting == Weighting::Powers) return powerWeights(d);
  }
  return factorWeights(d);
}

struct Context {
  Recipe recipe;
  int32_t srcMaxX, srcMaxY;
};

/// Writes destination pixel (dx, dy) from the window around (x, y), which lies in the image.
template <class T, class Real = WorkingOf<T>>
void interpolate(const Context& c, const Image<T>& src, Real x, Real y, const Image<T>& dst, int64_t dx,
                 int64_t dy) {
  const int64_t x0 = firstTapOf(x, c.srcMaxX), y0 = firstTapOf(y, c.srcMaxY);
  const Real fromX0 = x - Real(x0), fromY0 = y - Real(y0);
  for (int e = 0; e < computedOf(dst.layout()); ++e) {
    const auto tap = [&](int column, int row) { return src.get(x0 + column, y0 + row, e); };
    if constexpr (std::is_same_v<T, uint8_t>) {
      if (c.recipe.weighting == Weighting::Table) {
        dst.set(dx, dy, e, tableSum(tap, tableWeights(fromX0), tableWeights(fromY0)));
        continue;
      }
    }
    const Real v = floatSum(tap, floatWeights(c.recipe.weighting, fromX0 - Real(1)),
                            floatWeights(c.recipe.weighting, fromY0 - Real(1)), c.recipe.taps, c.recipe.rows);
    if constexpr (std::is_integral_v<T>) {
      dst.set(dx, dy, e, saturated<T>(nearestEven(v)));
    } else {
      dst.set(dx, dy, e, static_cast<T>(v));
    }
  }
}

template <class T>
void remapRow(KernelKey key, const RemapRowCall& call) {
  using Real = WorkingOf<T>;
  const Context context{recipeOf(key), call.srcMaxX, call.srcMaxY};
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  for (int64_t i = 0; i < call.width; ++i) {
    const Real x = mapEntry<Real>(call.xMap, i), y = mapEntry<Real>(call.yMap, i);
    if (key.kind == Kind::SmoothRow) {
      const PointClass where = classify(x, y, call.region);
      if (where == PointClass::Fringe) blendFringe(src, dst, i, 0, x, y, call.region);
      if (where != PointClass::Interior) continue;
    } else if (!inside(x, y, call.region)) {
      continue;
    }
    interpolate(context, src, x, y, dst, i, 0);
  }
}

/// The points of a span are carried in doubles from pixel to pixel. Every type but 64f then takes
/// them as floats, through a row of maps, to the remap row kernel with the image widened by a pixel.
template <class T>
void warp(KernelKey key, const WarpCall& call) {
  using Real = WorkingOf<T>;
  const Context context{recipeOf(key), call.srcMaxX, call.srcMaxY};
  const Bounds widened{-1, -1, call.srcMaxX + 1, call.srcMaxY + 1};
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  forEachWarpPoint(call, [&](int64_t i, int64_t column, double xs, double ys) {
    const Real x = limitedToImage(static_cast<Real>(xs), call.srcMaxX),
               y = limitedToImage(static_cast<Real>(ys), call.srcMaxY);
    if (inside(x, y, widened)) interpolate(context, src, x, y, dst, column, i);
  });
}

/// One value of the window whose first tap is `firstTap`, its rows `step` bytes apart and its taps
/// `pixelBytes` apart, with the arithmetic of the plain row kernel of one channel of `T`.
template <class T, class Position>
T windowValue(const T* firstTap, int64_t step, int64_t pixelBytes, Position x, Position y) {
  const Recipe recipe =
      recipeOf({Kind::Row, Method::Cubic, std::is_same_v<T, uint8_t> ? ElementType::k8u : ElementType::k32f,
                Layout::C1});
  const auto tap = [&](int column, int row) {
    return loadFrom<T>(movedBy(firstTap, row * step + column * pixelBytes));
  };
  if constexpr (std::is_same_v<T, uint8_t>) {
    return tableSum(tap, tableWeights(x), tableWeights(y));
  } else {
    return floatSum(tap, floatWeights(recipe.weighting, x), floatWeights(recipe.weighting, y), recipe.taps,
                    recipe.rows);
  }
}

template <class T, class Position>
void pixelPoint(const T* pSrcTap, int32_t srcStep, int32_t pixelStride, T* pDstPixel, int32_t channelCount,
                Position x, Position y) {
  const int64_t pixelBytes = int64_t{pixelStride} * int64_t{sizeof(T)};
  for (int32_t k = 0; k < channelCount; ++k)
    pDstPixel[k] = windowValue(pSrcTap + k, srcStep, pixelBytes, x, y);
}

template <class T, class Position>
void planePoint(const T* const* pSrc, int32_t srcStep, ptrdiff_t srcOffset, T* const* pDstRows, int32_t dstX,
                int32_t planeCount, Position x, Position y) {
  // From the last plane down to the first, which tells when two planes share a destination.
  for (int32_t k = planeCount; k-- > 0;) {
    const T* const first = static_cast<const T*>(movedBy(pSrc[k], srcOffset));
    pDstRows[k][dstX] = windowValue(first, srcStep, int64_t{sizeof(T)}, x, y);
  }
}

}  // namespace

void cubicPixelPoint(const uint8_t* pSrcTap, int32_t srcStep, int32_t pixelStride, uint8_t* pDstPixel,
                     int32_t channelCount, double tx, double ty) {
  pixelPoint(pSrcTap, srcStep, pixelStride, pDstPixel, channelCount, tx, ty);
}

void cubicPlanePoint(const uint8_t* const* pSrc, int32_t srcStep, ptrdiff_t srcOffset,
                     uint8_t* const* pDstRows, int32_t dstX, int32_t planeCount, double tx, double ty) {
  planePoint(pSrc, srcStep, srcOffset, pDstRows, dstX, planeCount, tx, ty);
}

void cubicPixelPoint(const float* pSrcTap, int32_t srcStep, int32_t pixelStride, float* pDstPixel,
                     int32_t channelCount, float cx, float cy) {
  pixelPoint(pSrcTap, srcStep, pixelStride, pDstPixel, channelCount, cx, cy);
}

void cubicPlanePoint(const float* const* pSrc, int32_t srcStep, ptrdiff_t srcOffset, float* const* pDstRows,
                     int32_t dstX, int32_t planeCount, float cx, float cy) {
  planePoint(pSrc, srcStep, srcOffset, pDstRows, dstX, planeCount, cx, cy);
}

void cubic(KernelKey key, const AnyCall& call) {
  withElementOf(key.type, [&](auto zero) {
    using T = decltype(zero);
    if (key.kind == Kind::Warp) {
      warp<T>(key, std::get<WarpCall>(call));
    } else {
      remapRow<T>(key, std::get<RemapRowCall>(call));
    }
  });
}

}  // namespace zel::test::reference
