// Every Lanczos kernel, one pixel at a time. The single-precision row kernels weight a window that lies
// inside the image with the table, read with linear interpolation, and send any other window to the
// border point kernels, which clamp its taps into the image and weight them with sines in double. The
// 64f kernels use sines everywhere.
#include "image/kernels/reference/lanczos.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

#include "image/kernels/reference/conversions.h"
#include "image/kernels/reference/fringe.h"
#include "image/kernels/reference/pixels.h"
#include "image/kernels/reference/region.h"

namespace zel::test::reference {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kLeading = 2;  // taps before the origin
constexpr int kRadius = 3;
constexpr float kOriginNudge = 1e-7f;
constexpr double kOriginNudgeDouble = 1e-7;

/// sin(a) / a, and 1 at 0.
double sinc(double a) { return a == 0 ? 1 : std::sin(a) / a; }

std::array<float, kTableEntries> makeTable() {
  std::array<float, kTableEntries> table{};
  for (int k = 0; k < kRadius * 100; ++k) {
    if (k == 100 || k == 200) continue;  // L(1) = L(2) = 0
    // Single precision, the sines aside: the angles, the two factors and their product are floats.
    const double t = k / 100.0;
    const float first = static_cast<float>(sinc(static_cast<float>(kPi * t)));
    const float second = static_cast<float>(sinc(static_cast<float>(kPi * (t / 3))));
    const float value = first * second;
    table[k] = static_cast<float>(std::round(double{value} * 1e8) / 1e8);
  }
  return table;
}

// ---- The table's weights, all in floats.

float tableWeight(float t) {
  const auto& table = lanczosTable();
  const float p = std::fmin(std::fabs(t), float(kRadius)) * 100.0f;
  const int j = static_cast<int>(p);
  const float r = p - static_cast<float>(j);
  return table[j] + r * (table[j + 1] - table[j]);
}

using Weights = std::array<float, kSixTaps>;

Weights tableWeights(float fraction, bool yAxis) {
  const float t0 = -fraction - 2.0f;
  Weights w;
  for (int k = 0; k < kSixTaps; ++k) w[k] = tableWeight(t0 + static_cast<float>(k));
  const float sum = yAxis ? ((w[0] + w[2]) + (w[1] + w[3])) + (w[4] + w[5])
                          : ((w[0] + w[4]) + (w[1] + w[5])) + (w[2] + w[3]);
  for (float& weight : w) weight = weight / sum;
  return w;
}

/// C1 and the planes pair the six terms one way, the interleaved channels another.
float addTaps(const Weights& a, bool interleaved) {
  return interleaved ? ((a[0] + a[1]) + (a[2] + a[3])) + (a[4] + a[5])
                     : ((a[0] + a[1]) + a[4]) + ((a[2] + a[3]) + a[5]);
}

float addRows(const Weights& b, bool interleaved) {
  return interleaved ? ((b[0] + b[1]) + (b[2] + b[3])) + (b[4] + b[5])
                     : ((b[0] + b[4]) + b[2]) + ((b[1] + b[5]) + b[3]);
}

// ---- The exact weights, in doubles.

using ExactWeights = std::array<double, kSixTaps>;

/// The library adds the six weights, like the six terms of each sum below, in tap order.
double inOrder(const ExactWeights& terms) {
  double sum = terms[0];
  for (int k = 1; k < kSixTaps; ++k) sum = sum + terms[k];
  return sum;
}

ExactWeights normalised(ExactWeights w) {
  const double sum = inOrder(w);
  for (double& weight : w) weight = weight / sum;
  return w;
}

/// Distances in floats: t0 + 1 from t0, each further one 2 past the one two taps before. t / 3 is a
/// float quotient (the library divides rather than multiplying by a reciprocal).
ExactWeights exactWeights(float t0) {
  std::array<float, kSixTaps> t{t0, t0 + 1.0f};
  for (int k = 2; k < kSixTaps; ++k) t[k] = t[k - 2] + 2.0f;
  ExactWeights w{};
  for (int k = 0; k < kSixTaps; ++k) {
    if (!(-3.0f < t[k] && t[k] < 3.0f)) continue;
    const float third = t[k] / 3.0f;
    w[k] = sinc(kPi * double{t[k]}) * sinc(kPi * double{third});
  }
  return normalised(w);
}

/// Distances in doubles, and the first angles by additions of pi from pi (t0 - 1) + pi.
ExactWeights exactWeights(double t0) {
  std::array<double, kSixTaps> t{t0, t0 + 1.0}, angle{};
  for (int k = 2; k < kSixTaps; ++k) t[k] = t[k - 2] + 2.0;
  angle[0] = kPi * (t0 - 1) + kPi;
  angle[1] = angle[0] + kPi;
  for (int k = 2; k < kSixTaps; ++k) angle[k] = angle[k - 2] + 2 * kPi;
  ExactWeights w{};
  for (int k = 0; k < kSixTaps; ++k) {
    if (!(-3.0 < t[k] && t[k] < 3.0)) continue;
    w[k] = sinc(angle[k]) * sinc(kPi * (t[k] / 3.0));
  }
  return normalised(w);
}

template <class T>
T borderElement(double v) {
  if constexpr (std::is_integral_v<T>) {
    constexpr double kLow = std::numeric_limits<T>::min(), kHigh = std::numeric_limits<T>::max();
    if (v > kHigh) return static_cast<T>(kHigh);
    if (v < kLow) return static_cast<T>(kLow);
    return static_cast<T>(v < 0 ? truncated(v - 0.5) : truncated(v + 0.5));
  } else if constexpr (std::is_same_v<T, float>) {
    return std::fabs(v) < FLT_MIN ? 0.0f : static_cast<float>(v);
  } else {
    return v;
  }
}

/// The value of element `e` from the window of `tap(column tap, row tap, e)`.
template <class Tap>
double exactValue(const ExactWeights& wx, const ExactWeights& wy, int e, const Tap& tap) {
  ExactWeights rows;
  for (int r = 0; r < kSixTaps; ++r) {
    ExactWeights terms;
    for (int k = 0; k < kSixTaps; ++k) terms[k] = double(tap(k, r, e)) * wx[k];
    rows[r] = inOrder(terms) * wy[r];
  }
  return inOrder(rows);
}

/// Rows of the taps from the row deltas, columns from the offsets.
struct TapGrid {
  TapRecord columns{}, rows{};
  TapGrid(const TapRecord& xOffsets, const TapRecord& rowDeltas) {
    for (int k = 1; k < kSixTaps; ++k) {
      columns[k] = xOffsets[k];
      rows[k] = rows[k - 1] + rowDeltas[k];
    }
  }
};

// ---- A remapped pixel.

template <class T>
using RealOf = WorkingOf<T>;

bool interleaved(Layout layout) {
  return layout == Layout::C3 || layout == Layout::C4 || layout == Layout::AC4;
}

/// The distance from `v` to its first tap, taken from the origin of the clamped taps, which is formed
/// in double: -2 - the fraction in floats, (origin - 2) - v in doubles.
template <class Real>
Real firstTapDistance(Real v) {
  const int64_t origin = truncated(double{v} + kOriginNudgeDouble);
  if constexpr (std::is_same_v<Real, float>) {
    const float fraction = v - static_cast<float>(origin);
    return -2.0f - fraction;
  } else {
    return (static_cast<double>(origin) - 2.0) - v;
  }
}

/// A window that crosses the image's edge: its taps clamped into the image, with exact weights.
template <class T>
void computeBorder(const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, RealOf<T> x, RealOf<T> y,
                   int32_t srcMaxX, int32_t srcMaxY) {
  const TapRecord columns = clampedTaps(double{x}, srcMaxX + 1), rows = clampedTaps(double{y}, srcMaxY + 1);
  const RealOf<T> dx0 = firstTapDistance(x), dy0 = firstTapDistance(y);
  const ExactWeights wx = exactWeights(dx0), wy = exactWeights(dy0);
  for (int e = 0; e < computedOf(src.layout()); ++e) {
    const double v =
        exactValue(wx, wy, e, [&](int k, int r, int c) { return src.get(columns[k], rows[r], c); });
    dst.set(dx, dy, e, borderElement<T>(v));
  }
}

template <class T>
void computeInteriorWithTable(const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, float x,
                              float y, int32_t ix, int32_t iy) {
  const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  const Weights wx = tableWeights(fx, false), wy = tableWeights(fy, true);
  const bool pairs = interleaved(src.layout());
  for (int e = 0; e < computedOf(src.layout()); ++e) {
    Weights b;
    for (int r = 0; r < kSixTaps; ++r) {
      Weights a;
      for (int k = 0; k < kSixTaps; ++k)
        a[k] = static_cast<float>(src.get(ix - 2 + k, iy - 2 + r, e)) * wx[k];
      b[r] = addTaps(a, pairs) * wy[r];
    }
    const float v = addRows(b, pairs);
    if constexpr (std::is_integral_v<T>) {
      dst.set(dx, dy, e, saturated<T>(nearestEven(v)));
    } else {
      dst.set(dx, dy, e, v);
    }
  }
}

template <class T>
void computeInteriorExactly(const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, double x,
                            double y, int32_t ix, int32_t iy) {
  const ExactWeights wx = exactWeights((double(ix) - 2.0) - x), wy = exactWeights((double(iy) - 2.0) - y);
  for (int e = 0; e < computedOf(src.layout()); ++e) {
    const double v =
        exactValue(wx, wy, e, [&](int k, int r, int c) { return src.get(ix - 2 + k, iy - 2 + r, c); });
    dst.set(dx, dy, e, v);
  }
}

/// A point of the region.
template <class T>
void compute(const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, RealOf<T> x, RealOf<T> y,
             int32_t srcMaxX, int32_t srcMaxY) {
  using Real = RealOf<T>;
  int32_t ix, iy;
  if constexpr (std::is_same_v<Real, float>) {
    ix = static_cast<int32_t>(truncated(x + kOriginNudge));
    iy = static_cast<int32_t>(truncated(y + kOriginNudge));
  } else {
    ix = static_cast<int32_t>(truncated(x + kOriginNudgeDouble));
    iy = static_cast<int32_t>(truncated(y + kOriginNudgeDouble));
  }
  const bool interior = 2 <= ix && ix < srcMaxX - 2 && 2 <= iy && iy < srcMaxY - 2;
  if (!interior) return computeBorder(src, dst, dx, dy, x, y, srcMaxX, srcMaxY);
  if constexpr (std::is_same_v<Real, float>) {
    computeInteriorWithTable(src, dst, dx, dy, x, y, ix, iy);
  } else {
    computeInteriorExactly(src, dst, dx, dy, x, y, ix, iy);
  }
}

/// The 64f fringe: share of the source times the source plus share of the old value times the old
/// value, in doubles.
void blendFringeByShares(const Image<double>& src, const Image<double>& dst, int64_t dx, int64_t dy, double x,
                         double y, Bounds b) {
  const auto axis = [](double v, int32_t first, int32_t last) -> std::pair<int64_t, double> {
    if (v < first) return {first, first - v};
    if (v > last) return {last, v - last};
    return {truncated(v), 0.0};
  };
  const auto [column, ax] = axis(x, b.xMin, b.xMax);
  const auto [row, ay] = axis(y, b.yMin, b.yMax);
  double ws, wo;
  if (ax > 0 && ay > 0) {
    ws = (1 - ax) * (1 - ay);
    wo = 1 - ws;
  } else if (ax > 0) {
    ws = 1 - ax;
    wo = ax;
  } else {
    ws = 1 - ay;
    wo = ay;
  }
  for (int e = 0; e < computedOf(dst.layout()); ++e) {
    dst.set(dx, dy, e, ws * src.get(column, row, e) + wo * dst.get(dx, dy, e));
  }
}

/// One pixel of a remap, plain or with a smooth edge.
template <class T>
void remapPixel(bool smooth, const Image<T>& src, const Image<T>& dst, int64_t dx, int64_t dy, RealOf<T> x,
                RealOf<T> y, Bounds region, int32_t srcMaxX, int32_t srcMaxY) {
  if (!smooth) {
    if (inside(x, y, region)) compute(src, dst, dx, dy, x, y, srcMaxX, srcMaxY);
    return;
  }
  switch (classify(x, y, region)) {
    case PointClass::Outside:
      return;
    case PointClass::Interior:
      return compute(src, dst, dx, dy, x, y, srcMaxX, srcMaxY);
    case PointClass::Fringe:
      if constexpr (std::is_same_v<T, double>) {
        return blendFringeByShares(src, dst, dx, dy, x, y, region);
      } else {
        return blendFringe(src, dst, dx, dy, x, y, region);
      }
  }
}

template <class T>
void remapRow(KernelKey key, const RemapRowCall& call) {
  const Image<T> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, 0, key.layout);
  for (int32_t i = 0; i < call.width; ++i) {
    remapPixel(isSmooth(key.kind), src, dst, i, 0, mapEntry<float>(call.xMap, i),
               mapEntry<float>(call.yMap, i), call.region, call.srcMaxX, call.srcMaxY);
  }
}

void remapRegion(KernelKey key, const RemapRegionCall& call) {
  const Image<double> src(call.pSrc, call.srcStep, key.layout), dst(call.pDst, call.dstStep, key.layout);
  for (int32_t j = 0; j < call.height; ++j) {
    const void* xRow = movedBy(call.xMap, int64_t{j} * call.xMapStep);
    const void* yRow = movedBy(call.yMap, int64_t{j} * call.yMapStep);
    for (int32_t i = 0; i < call.width; ++i) {
      remapPixel(isSmooth(key.kind), src, dst, i, j, mapEntry<double>(xRow, i), mapEntry<double>(yRow, i),
                 call.region, call.srcMaxX, call.srcMaxY);
    }
  }
}

}  // namespace

const std::array<float, kTableEntries>& lanczosTable() {
  static const std::array<float, kTableEntries> table = makeTable();
  return table;
}

long double lanczosWindow(long double t) {
  if (!(std::fabs(t) < kRadius)) return 0;
  const auto normalisedSinc = [](long double u) {
    const long double a = std::numbers::pi_v<long double> * u;
    return a == 0 ? 1.0L : std::sin(a) / a;
  };
  return normalisedSinc(t) * normalisedSinc(t / kRadius);
}

TapRecord clampedTaps(double x, int32_t n) {
  const int64_t origin = static_cast<int64_t>(x + kOriginNudgeDouble);
  TapRecord taps;
  for (int k = 0; k < kSixTaps; ++k) {
    int64_t index = origin - kLeading + k;
    if (index < 0) index = 0;
    if (index > n - 1) index = n - 1;
    taps[k] = static_cast<int32_t>(index);
  }
  return taps;
}

template <class T, class Real>
void borderPixel(const T* tap, int32_t srcStep, int32_t pixelStride, T* dstPixel, int32_t channels, Real dx0,
                 Real dy0, const TapRecord& xOffsets, const TapRecord& rowDeltas) {
  const TapGrid grid(xOffsets, rowDeltas);
  const ExactWeights wx = exactWeights(dx0), wy = exactWeights(dy0);
  for (int e = 0; e < channels; ++e) {
    const double v = exactValue(wx, wy, e, [&](int k, int r, int c) {
      return loadFrom<T>(reinterpret_cast<const char*>(tap) + ptrdiff_t{grid.rows[r]} * srcStep +
                         (ptrdiff_t{grid.columns[k]} * pixelStride + c) * ptrdiff_t{sizeof(T)});
    });
    storeTo(dstPixel + e, borderElement<T>(v));
  }
}

template <class T, class Real>
void borderPlanes(const T* const* planes, int32_t srcStep, ptrdiff_t tapOffset, T* const* dstRows,
                  int32_t dstX, int32_t planeCount, Real dx0, Real dy0, const TapRecord& xOffsets,
                  const TapRecord& rowDeltas) {
  for (int p = 0; p < planeCount; ++p) {
    borderPixel(reinterpret_cast<const T*>(reinterpret_cast<const char*>(planes[p]) + tapOffset), srcStep, 1,
                dstRows[p] + dstX, 1, dx0, dy0, xOffsets, rowDeltas);
  }
}

#define ZEL_REFERENCE_BORDER(T, Real)                                                                       \
  template void borderPixel<T, Real>(const T*, int32_t, int32_t, T*, int32_t, Real, Real, const TapRecord&, \
                                     const TapRecord&);                                                     \
  template void borderPlanes<T, Real>(const T* const*, int32_t, ptrdiff_t, T* const*, int32_t, int32_t,     \
                                      Real, Real, const TapRecord&, const TapRecord&);
ZEL_REFERENCE_BORDER(uint8_t, float)
ZEL_REFERENCE_BORDER(uint16_t, float)
ZEL_REFERENCE_BORDER(int16_t, float)
ZEL_REFERENCE_BORDER(float, float)
ZEL_REFERENCE_BORDER(double, double)
#undef ZEL_REFERENCE_BORDER

void lanczos(KernelKey key, const AnyCall& call) {
  if (const auto* region = std::get_if<RemapRegionCall>(&call)) return remapRegion(key, *region);
  const auto& row = std::get<RemapRowCall>(call);
  switch (key.type) {
    case ElementType::k8u:
      return remapRow<uint8_t>(key, row);
    case ElementType::k16u:
      return remapRow<uint16_t>(key, row);
    case ElementType::k16s:
      return remapRow<int16_t>(key, row);
    case ElementType::k32f:
      return remapRow<float>(key, row);
    case ElementType::k64f:
      return;  // 64f remaps whole regions
  }
}

}  // namespace zel::test::reference
