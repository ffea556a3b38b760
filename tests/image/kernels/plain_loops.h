/// The one-channel 8u, 16u and 32f kernels as plain scalar loops, operation for operation. The tests
/// hold the kernels to their bits, and the benchmark to their time.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "common/rounding.h"
#include "common/rows.h"
#include "image/kernels/contracts/kernel_key.h"
#include "image/kernels/cubic/tables.h"

namespace zel::test {

using namespace image;

// Samples one-channel images of T by method M. remap takes float coordinates from maps and skips
// points outside the image; warp steps double coordinates and clamps them. For Linear and
// CatmullRom the two paths differ in precision, rounding or order of operations, so sharing their
// formulas would change result bits. maxX and maxY are last indices, not sizes: Linear needs both
// to be at least 1 and Cubic at least 3, or the window leaves the image.
template <class T, Method M>
class PlainLoops {
 public:
  PlainLoops(const void* pixels, int32_t step, int maxX, int maxY)
      : src_{static_cast<const T*>(pixels), step}, maxX_(maxX), maxY_(maxY) {}

  /// The region is the whole image.
  void remap(const float* xMap, const float* yMap, T* dst, int count) const {
    for (int i = 0; i < count; ++i) {
      const float x = xMap[i], y = yMap[i];
      // A NaN fails these comparisons as well; a skipped pixel keeps its old value in dst.
      if (x >= 0 && x <= maxX_ && y >= 0 && y <= maxY_) dst[i] = remapped(x, y);
    }
  }

  void warp(const double* a, const RowSpan* spans, Rows<T> dst, int rows) const {
    constexpr bool kTwoPoints = M == Method::Linear && kBytes;
    constexpr double kHalf = M == Method::Nearest ? 0.5 : 0;
    double xRow = a[2], yRow = a[5];
    // The row start is carried by addition, past empty spans too, and so gathers rounding that a
    // product with row would not.
    for (int row = 0; row < rows; ++row, xRow += a[1], yRow += a[4]) {
      const RowSpan span = spans[row];
      double x = a[0] * span.firstColumn + xRow + kHalf, xNext = x + a[0];
      double y = a[3] * span.firstColumn + yRow + kHalf, yNext = y + a[3];
      for (int i = span.firstColumn; i <= span.lastColumn; ++i) {
        dst[row][i] = warped(clampOrLow<double>(x, 0, maxX_), clampOrLow<double>(y, 0, maxY_));
        // With kTwoPoints, even and odd pixels run on separate chains with doubled steps: the
        // fourth x is (x + a[0]) + 2 * a[0], which can round differently from three single steps.
        x = kTwoPoints ? std::exchange(xNext, x + 2 * a[0]) : x + a[0];
        y = kTwoPoints ? std::exchange(yNext, y + 2 * a[3]) : y + a[3];
      }
    }
  }

 private:
  static constexpr bool kBytes = sizeof(T) == 1, kFloat = std::is_same_v<T, float>;
  using Weights = std::array<float, 4>;

  static T rounded(float v) {
    if constexpr (kFloat)
      return v;
    else
      return saturate<T>(roundHalfEven(v));
  }

  static float mix(float a, float b, float f) { return a * (1 - f) + b * f; }

  T remapped(float x, float y) const {
    // The sum rounds in float: 0.49999997 + 0.5 becomes 1 and takes column 1.
    if (M == Method::Nearest) return src_[int(y + 0.5f)][int(x + 0.5f)];
    if (M == Method::Cubic) return cubic(x, y);
    if (M == Method::CatmullRom) {
      // The bias lifts a coordinate just below a whole number onto it: 1.9999999 gives ix = 2 and
      // a slightly negative fraction.
      const int ix = x + 1e-7f, iy = y + 1e-7f;
      return catmullRom(ix, iy, x - ix, y - iy);
    }
    // At x = maxX_ the cell moves back by one and fx is 1, which keeps ix + 1 inside the image.
    const int ix = std::min(int(x), maxX_ - 1), iy = std::min(int(y), maxY_ - 1);
    const float fx = x - ix, fy = y - iy;
    const T *top = src_[iy] + ix, *bottom = src_[iy + 1] + ix;
    if (!kBytes) return rounded(mix(mix(top[0], top[1], fx), mix(bottom[0], bottom[1], fx), fy));
    const int wx = roundHalfEven(fx * 16384), wy = roundHalfEven(fy * 16384);
    const auto row = [&](const T* p) { return (int(p[0]) * (16384 - wx) + int(p[1]) * wx) >> 8; };
    // Row sums hold 64 times the pixel value, so pixels 10 and 21 at one half give 992. The final
    // shift in effect truncates: 15.5 is stored as 15.
    return (row(top) * (16384 - wy) + row(bottom) * wy + 33) >> 20;
  }

  T warped(double x, double y) const {
    // warp added the half before clamping, so truncation completes the rounding.
    if (M == Method::Nearest) return src_[int(y)][int(x)];
    if (M == Method::Cubic) return cubic(x, y);
    if (M == Method::CatmullRom) {
      const int ix = x + 1e-7, iy = y + 1e-7;
      return catmullRom(ix, iy, float(x + 1e-7) - ix, float(y + 1e-7) - iy);
    }
    if (kBytes) x = float(x), y = float(y);
    const int ix = std::min(int(x), maxX_ - 1), iy = std::min(int(y), maxY_ - 1);
    const float fx = x - ix, fy = y - iy;
    const float tl = src_[iy][ix], tr = src_[iy][ix + 1], bl = src_[iy + 1][ix], br = src_[iy + 1][ix + 1];
    if (kFloat) return mix(mix(tl, tr, fx), mix(bl, br, fx), fy);
    // Columns are mixed first here, rows first for floats; swapping the order can change the last
    // bit.
    if (!kBytes) return rounded(mix(mix(tl, bl, fy), mix(tr, br, fy), fx));
    const float top = tl + (tr - tl) * fx, bottom = bl + (br - bl) * fx;
    return int(top + (bottom - top) * fy + 0.5f);
  }

  T windowSum(int x0, int y0, Weights wx, Weights wy) const {
    const auto row = [&](int j) {
      const T* p = src_[y0 + j] + x0;
      return ((p[0] * wx[0] + p[1] * wx[1]) + (p[2] * wx[2] + p[3] * wx[3])) * wy[j];
    };
    // Float addition is not associative, so this pairing of rows, like that of columns above, is
    // part of the result.
    return rounded((row(0) + row(2)) + (row(1) + row(3)));
  }

  // z is measured from the window's second pixel. It lies in 0 to 1 inside the image, but reaches
  // -1 at the first column and 2 at the last, where the window is held back.
  static Weights cubicWeights(float z) {
    const float z2 = z * z, z3 = z * z2, h = 0.5f * z, s6 = 1.0f / 6 * z;
    if (!kFloat)
      return {(0.5f - s6) * z2 - 1.0f / 3 * z, (h - 1) * (z2 - 1), h * (z - z2) + z, (z2 - 1) * s6};
    const auto weight = [&](int k) { return (CUBC3[k] * z3 + CUBC2[k] * z2) + (CUBC1[k] * z + CUBC0[k]); };
    return {weight(3), weight(2), weight(1), weight(0)};
  }

  T cubic(float x, float y) const {
    const int x0 = std::clamp(int(x) - 1, 0, maxX_ - 3), y0 = std::clamp(int(y) - 1, 0, maxY_ - 3);
    if constexpr (kBytes) {
      const auto sum = [](int i, int p0, int p1, int p2, int p3) {
        const CubicTableEntry entry = ownpiCubTab[i], mirror = ownpiCubTab[1536 - i];
        return p0 * entry.a + p1 * entry.b + p2 * mirror.b + p3 * mirror.a;
      };
      // The offset into the window spans 0 to 3, so i runs from 0 to 1536 and 1536 - i stays a
      // valid mirror index.
      const int i = roundHalfEven((x - x0) * 512), j = roundHalfEven((y - y0) * 512);
      const auto row = [&](int k) {
        const T* p = src_[y0 + k] + x0;
        return sum(i, p[0], p[1], p[2], p[3]) >> 8;
      };
      return saturate<T>((sum(j, row(0), row(1), row(2), row(3)) + 0x80000) >> 20);
    }
    return windowSum(x0, y0, cubicWeights(x - x0 - 1), cubicWeights(y - y0 - 1));
  }

  T catmullRom(int ix, int iy, float dx, float dy) const {
    // The window covers ix - 1 to ix + 2; with maxX_ = 7, ix from 1 to 5 fits.
    if (ix < 1 || ix > maxX_ - 2 || iy < 1 || iy > maxY_ - 2) return catmullRomBorder(ix, iy, dx, dy);
    const auto weights = [](float d) -> Weights {
      const float h = 0.5f * d;
      return {-((d - 1) * h * (d - 1)), (d * d * 3 - d * 5) * h + 1, (d * 4 - d * d * 3 + 1) * h,
              d * ((d - 1) * h)};
    };
    return windowSum(ix - 1, iy - 1, weights(dx), weights(dy));
  }

  T catmullRomBorder(int ix, int iy, float dx, float dy) const {
    const auto weights = [](float f) -> std::array<double, 4> {
      const double d = f;
      // f * f is a float product, unlike the double d * d beside it.
      return {(-0.5 * d * d - 0.5) * d + f * f, (1.5 * d - 2.5) * d * d + 1,
              (-1.5 * d * d + (d + d) + 0.5) * d, (d * d - d) * d * 0.5};
    };
    const auto wx = weights(dx), wy = weights(dy);
    double sum = 0;
    for (const int j : {3, 0, 1, 2}) {
      double row = 0;
      for (int k = 0; k < 4; ++k)
        row += src_[std::clamp(iy - 1 + j, 0, maxY_)][std::clamp(ix - 1 + k, 0, maxX_)] * wx[k];
      sum += row * wy[j];
    }
    // Halves go up here, 2.5 to 3, whereas windowSum rounds through rounded.
    if constexpr (kFloat)
      return sum;
    else
      return saturate<T>(int(std::floor(sum + 0.5)));
  }

  Rows<const T> src_;
  int maxX_, maxY_;
};

}  // namespace zel::test
