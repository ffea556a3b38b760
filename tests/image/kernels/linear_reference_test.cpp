// Every bilinear kernel against the per-pixel reference, bit for bit, on points chosen where a
// rounding, a tie or a bound decides the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "image/kernels/reference/harness.h"

namespace zel::test {
namespace {

bool isLinearOf(KernelKey key, std::initializer_list<Kind> kinds) {
  if (key.method != Method::Linear) return false;
  for (const Kind kind : kinds) {
    if (key.kind == kind) return true;
  }
  return false;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isFloat(ElementType type) { return type == ElementType::k32f || type == ElementType::k64f; }

/// Points whose fraction times 16384 is k + 1/2 after column or row `index`, for even and odd k at
/// both ends and in the middle, the half itself, and a fraction of 1/2 + 2^-15.
std::vector<double> q14TiesAfter(int32_t index) {
  std::vector<double> result;
  for (const int k : {0, 1, 2, 3, 100, 101, 8190, 8191, 8192, 8193, 16382, 16383}) {
    result.push_back(index + (2 * k + 1) / 32768.0);
  }
  result.push_back(index + 0.5);
  result.push_back(index + 0.5 + 0x1p-15);
  return result;
}

/// The coordinates of one axis: the bounds and borders with their neighbours, then the ties.
template <class Real>
std::vector<double> axisOf(int32_t first, int32_t last, int32_t imageLast) {
  std::vector<double> result = coordinatesAround<Real>(first, last, imageLast);
  for (const int32_t index : {first, std::max(first, last - 1)}) {
    for (const double tie : q14TiesAfter(index)) result.push_back(tie);
  }
  return result;
}

/// Fewer of them, to go with every coordinate of the other axis: the bounds, the fringe's bounds and
/// the image's last index, a step either side of each, an even and an odd tie, and what is no number.
template <class Real>
std::vector<double> fewOf(int32_t first, int32_t last, int32_t imageLast) {
  constexpr Real kEnd = std::numeric_limits<Real>::infinity();
  std::vector<double> result;
  for (const int32_t bound : {first - 1, first, last, last + 1, imageLast}) {
    for (const Real v :
         {std::nextafter(Real(bound), -kEnd), Real(bound), std::nextafter(Real(bound), kEnd)}) {
      result.push_back(v);
    }
  }
  for (const int k : {8191, 8192}) result.push_back(first + (2 * k + 1) / 32768.0);
  for (const double odd : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) result.push_back(odd);
  return result;
}

/// Points fill rows `width` wide; the last row is completed from the first points.
std::vector<SourcePoint> filledTo(std::vector<SourcePoint> points, int width) {
  for (size_t i = 0; points.size() % width != 0; ++i) points.push_back(points[i]);
  return points;
}

struct RemapCase {
  int width, height;  ///< Of the source.
  Bounds region;
  bool poisoned;  ///< For floats: infinities in the column and the row after the region.
};

constexpr RemapCase kRemapCases[] = {
    {2, 2, {0, 0, 1, 1}, false},   // the smallest source
    {2, 2, {1, 0, 1, 1}, false},   // one column, the image's last
    {3, 2, {0, 0, 0, 1}, true},    // one column at column 0
    {6, 9, {1, 0, 5, 0}, true},    // one row at row 0
    {7, 5, {0, 0, 6, 4}, false},   // the whole image
    {7, 5, {3, 2, 3, 2}, true},    // one pixel
    {10, 10, {2, 2, 5, 5}, true},  // inside, with room on every side
    {9, 6, {4, 3, 8, 5}, false},   // ending at the image's last column and row
    {9, 6, {8, 0, 8, 5}, false},   // one column, the image's last
};

/// The source of `c` against a faulting page, random, with infinities after the region for floats when it is
/// poisoned.
TestImage sourceOf(const RemapCase& c, const NamedKernel& kernel, Guard guard, uint32_t seed) {
  const bool poisoned = c.poisoned && isFloat(kernel.key.type);
  TestImage src(kernel.key.type, kernel.key.layout, c.width, c.height, guard);
  Random random(seed);
  src.generate([&](int x, int y, int) {
    const double value = withElement(src.type, [&](auto e) -> double { return random.value<decltype(e)>(); });
    if (poisoned && x == c.region.xMax + 1) return kInf;
    if (poisoned && y == c.region.yMax + 1) return -kInf;
    return value;
  });
  return src;
}

/// Every coordinate of each axis with a few of the other.
template <class Real>
std::vector<SourcePoint> remapPointsOf(const RemapCase& c) {
  const Bounds b = c.region;
  std::vector<SourcePoint> points =
      pairsOf(axisOf<Real>(b.xMin, b.xMax, c.width - 1), fewOf<Real>(b.yMin, b.yMax, c.height - 1));
  for (const SourcePoint p :
       pairsOf(fewOf<Real>(b.xMin, b.xMax, c.width - 1), axisOf<Real>(b.yMin, b.yMax, c.height - 1))) {
    points.push_back(p);
  }
  return points;
}

TEST(LinearReference, RemapRowsAgreeOnEveryCase) {
  int run = 0;
  for (const NamedKernel* kernel : kernelsWhere([](KernelKey k) {
         return isLinearOf(k, {Kind::Row, Kind::SmoothRow});
       })) {
    for (const RemapCase& c : kRemapCases) {
      const auto points =
          kernel->key.type == ElementType::k64f ? remapPointsOf<double>(c) : remapPointsOf<float>(c);
      for (const Guard guard : kBothGuards) {
        const int width = 1 + run % 9;
        const uint32_t seed = 11 + run++;
        TestImage src = sourceOf(c, *kernel, guard, seed);
        EXPECT_EQ(remapDifference(*kernel, src, c.region, filledTo(points, width), width, guard, seed), "")
            << "source " << c.width << " x " << c.height << ", region (" << c.region.xMin << ", "
            << c.region.yMin << ") to (" << c.region.xMax << ", " << c.region.yMax << "), width " << width;
      }
    }
  }
}

TEST(LinearReference, UnclippedRowsAgreeOnEveryCase) {
  // Bounds of 1 and more, the last ones of the image or not.
  const std::array<int, 4> kSources[] = {{2, 2, 1, 1}, {7, 5, 6, 4}, {9, 6, 4, 3}, {5, 8, 1, 6}};
  int run = 0;
  for (const NamedKernel* kernel :
       kernelsWhere([](KernelKey k) { return isLinearOf(k, {Kind::UnclippedRow}); })) {
    for (const auto& [width, height, xMax, yMax] : kSources) {
      const RemapCase c{width, height, {0, 0, xMax, yMax}, true};
      const auto points = remapPointsOf<float>(c);
      for (const Guard guard : kBothGuards) {
        const int rowWidth = 1 + run % 9;
        const uint32_t seed = 101 + run++;
        TestImage src = sourceOf(c, *kernel, guard, seed);
        EXPECT_EQ(remapDifference(*kernel, src, c.region, filledTo(points, rowWidth), rowWidth, guard, seed),
                  "")
            << "source " << width << " x " << height << ", bounds " << xMax << ", " << yMax << ", width "
            << rowWidth;
      }
    }
  }
}

struct WarpCase {
  const char* what;
  std::array<double, 6> invCoeffs;
  int firstRow;
  int width, height;  ///< Of the destination.
  bool wholeRows;     ///< Spans over whole rows, whatever their points; else the points in the image.
};

/// A step so large that every addition to the carried point rounds it by a fraction of a pixel:
/// pixels 10 and 11 of a row, brought back into the image, tell single steps from doubled ones.
constexpr double kHugeStep = 1e15 / 3;
constexpr double kTick = 0x1p-15;

const WarpCase kWarpCases[] = {
    // Multiples of 2^-15, odd for every other pixel: Q14 ties along both axes, all exact.
    {"Q14 ties", {0.25 + kTick, 3 * kTick, 0.5 + kTick, 5 * kTick, 0.25 + 3 * kTick, kTick}, 2, 23, 9, false},
    {"halves", {0.5, 0, 0, 0, 0.5, 0}, 0, 25, 19, false},
    {"a turn and a scale", {0.8, -0.6, 3.1, 0.6, 0.8, -1.7}, 1, 17, 12, false},
    {"steps of a tenth", {0.1, 0.03, 0.05, 0.02, 0.1, 0.3}, 0, 45, 30, false},
    {"the last column and row", {1, 0, 0, 0, 1, 0}, 0, 13, 10, false},
    {"carried chains", {kHugeStep, 0.37, -10 * kHugeStep + 2.3, 0, 0.75, 0.5}, 0, 16, 8, true},
    // Pixel 11 is on the odd chain: it comes back from a start that was carried five times.
    {"carried odd chains", {kHugeStep, 0.37, -11 * kHugeStep + 2.3, 0, 0.75, 0.5}, 0, 16, 8, true},
    {"stray points", {0.7, 0.1, -2.2, -0.05, 0.6, -1.3}, 0, 21, 18, true},
    {"not a number", {0.5, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0.5, 1}, 0, 5, 3, true},
    {"infinities", {0.5, 0, kInf, 0, 0.5, -kInf}, 0, 6, 2, true},
};

/// One span per destination row: the pixels whose point lies in the image, or the whole row; every
/// fourth row is empty.
std::vector<RowSpan> spansOf(const WarpCase& c, int srcWidth, int srcHeight) {
  std::vector<RowSpan> spans;
  const auto& a = c.invCoeffs;
  for (int row = 0; row < c.height; ++row) {
    const double y = c.firstRow + row;
    RowSpan span{c.width, -1};
    for (int x = 0; x < c.width && row % 4 != 3; ++x) {
      const double xs = a[0] * x + a[1] * y + a[2], ys = a[3] * x + a[4] * y + a[5];
      if (c.wholeRows || (0 <= xs && xs <= srcWidth - 1 && 0 <= ys && ys <= srcHeight - 1)) {
        span.firstColumn = std::min(span.firstColumn, x);
        span.lastColumn = x;
      }
    }
    spans.push_back(span);
  }
  return spans;
}

TEST(LinearReference, WarpsAgreeOnEveryCase) {
  const std::array<int, 2> kSources[] = {{2, 2}, {5, 4}, {12, 9}};
  int run = 0;
  for (const NamedKernel* kernel : kernelsWhere([](KernelKey k) { return isLinearOf(k, {Kind::Warp}); })) {
    for (const auto& [width, height] : kSources) {
      for (const WarpCase& c : kWarpCases) {
        for (const Guard guard : kBothGuards) {
          const uint32_t seed = 1001 + run++;
          TestImage src(kernel->key.type, kernel->key.layout, width, height, guard);
          src.randomize(seed);
          EXPECT_EQ(warpDifference(*kernel, src, c.invCoeffs, c.firstRow, spansOf(c, width, height), c.width,
                                   guard, seed),
                    "")
              << c.what << ", source " << width << " x " << height;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zel::test
