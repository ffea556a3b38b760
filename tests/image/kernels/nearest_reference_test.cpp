#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "image/kernels/reference/harness.h"

namespace zel::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isNearest(KernelKey key) { return key.method == Method::Nearest; }
bool isNearestRemap(KernelKey key) { return isNearest(key) && key.kind != Kind::Warp; }
bool isNearestWarp(KernelKey key) { return isNearest(key) && key.kind == Kind::Warp; }

/// Elements that tell every pixel and channel from its neighbours, and for floats the values that a
/// copy must keep bit for bit: NaN, infinities, -0 and a subnormal.
TestImage sourceOf(KernelKey key, int width, int height, Guard guard = Guard::After, int seed = 0) {
  TestImage src(key.type, key.layout, width, height, guard);
  src.generate([&](int x, int y, int c) -> double {
    const int ordinal = x + 37 * y + 101 * c + 13 * seed;
    switch (key.type) {
      case ElementType::k8u:
        return ordinal % 256;
      case ElementType::k16u:
        return 65535 - ordinal * 7;
      case ElementType::k16s:
        return ordinal * 7 - 32768;
      default:
        break;
    }
    const double special[] = {kNaN, kInf, -kInf, -0.0, std::numeric_limits<float>::denorm_min()};
    if ((x + 3 * y + c) % 11 == 5) return special[(x + y + c) % 5];
    return ordinal / 64.0 - 1.5;
  });
  return src;
}

/// Points on halves and a step of `Real` either side of them, from two pixels before `first` to two
/// after `last`, and the float just below one half.
template <class Real>
std::vector<double> tiesAround(int32_t first, int32_t last) {
  std::vector<double> ties;
  for (int32_t k = first - 2; k <= last + 1; ++k) {
    const Real half = Real(k) + Real(0.5);
    for (const Real v : {std::nextafter(half, Real(-kInf)), half, std::nextafter(half, Real(kInf))})
      ties.push_back(v);
  }
  ties.push_back(std::nextafter(0.5f, 0.0f));
  return ties;
}

/// The coordinates where a kernel's answer changes: every bound, fringe bound and tie.
template <class Real>
std::vector<double> everyCoordinate(int32_t first, int32_t last, int32_t imageLast) {
  std::vector<double> all = coordinatesAround<Real>(first, last, imageLast);
  for (const double tie : tiesAround<Real>(first, last)) all.push_back(tie);
  return all;
}

/// A few coordinates of each class: far outside, fringe, bounds, interior tie, NaN.
template <class Real>
std::vector<double> salientCoordinates(int32_t firstBound, int32_t lastBound) {
  const double first = firstBound, last = lastBound;
  const auto below = [](double v) { return double(std::nextafter(Real(v), Real(-kInf))); };
  const auto above = [](double v) { return double(std::nextafter(Real(v), Real(kInf))); };
  return {below(first - 1.0), first - 1.0,       first - 0.5, below(first), first,
          first + 0.5,        last - 0.5,        last,        above(last),  last + 0.5,
          last + 1.0,         above(last + 1.0), kNaN};
}

/// Every x with a few y, and every y with a few x.
template <class Real>
std::vector<SourcePoint> pointsFor(const TestImage& src, Bounds b) {
  const std::vector<double> xs = everyCoordinate<Real>(b.xMin, b.xMax, src.width - 1);
  const std::vector<double> ys = everyCoordinate<Real>(b.yMin, b.yMax, src.height - 1);
  std::vector<SourcePoint> points = pairsOf(xs, salientCoordinates<Real>(b.yMin, b.yMax));
  for (const SourcePoint p : pairsOf(salientCoordinates<Real>(b.xMin, b.xMax), ys)) points.push_back(p);
  return points;
}

struct RemapCase {
  int width, height;
  Bounds region;
};

constexpr RemapCase kRemapCases[] = {
    {1, 1, {0, 0, 0, 0}},  // the smallest source
    {2, 3, {0, 0, 1, 2}},  // whole
    {9, 7, {0, 0, 8, 6}},  // whole
    {9, 7, {3, 2, 3, 2}},  // one pixel
    {9, 7, {2, 1, 6, 4}},  // the fringe inside the image
    {9, 7, {5, 4, 8, 6}},  // at the high borders
};

TEST(NearestReference, EveryRemapKernelAgreesOnEveryCase) {
  for (const NamedKernel* kernel : kernelsWhere(isNearestRemap)) {
    for (const RemapCase& c : kRemapCases) {
      TestImage src = sourceOf(kernel->key, c.width, c.height);
      const std::vector<SourcePoint> points = kernel->key.type == ElementType::k64f
                                                  ? pointsFor<double>(src, c.region)
                                                  : pointsFor<float>(src, c.region);
      const int width = 7;  // a full group of four and a remainder of three
      std::vector<SourcePoint> rows(points);
      while (rows.size() % width != 0) rows.push_back(points[rows.size() % points.size()]);
      EXPECT_EQ(remapDifference(*kernel, src, c.region, rows, width), "")
          << c.width << " x " << c.height << " source";
    }
  }
}

TEST(NearestReference, EveryRowWidthGuardAndSeedAgrees) {
  const Bounds region{2, 1, 6, 4};
  for (const NamedKernel* kernel : kernelsWhere(isNearestRemap)) {
    for (const Guard guard : kBothGuards) {
      for (const int seed : {1, 2}) {
        TestImage src = sourceOf(kernel->key, 9, 7, guard, seed);
        const bool isDouble = kernel->key.type == ElementType::k64f;
        const std::vector<SourcePoint> points =
            isDouble ? pairsOf(salientCoordinates<double>(2, 6), salientCoordinates<double>(1, 4))
                     : pairsOf(salientCoordinates<float>(2, 6), salientCoordinates<float>(1, 4));
        for (int width = 1; width <= 9; ++width) {
          EXPECT_EQ(remapDifference(*kernel, src, region, points, width, guard, uint32_t(seed)), "")
              << "rows of " << width << ", seed " << seed;
        }
      }
    }
  }
}

// Points at or past the last column or row of a 4 x 4 image, and their mirrors before the first:
// each would read past the image's last byte or before its first, were the unclipped kernels not to
// limit them to the image.
TEST(NearestReference, UnclippedRowsReadOnlyTheSource) {
  const std::vector<SourcePoint> points = {{4, 3},    {3.75, 3},  {0, 4},    {1e9, 0},   {kInf, 0},
                                           {-1, 0},   {0, -0.75}, {-1e9, 3}, {-kInf, 1}, {3, kInf},
                                           {kNaN, 2}, {1, kNaN},  {3.5, 3.5}};
  for (const NamedKernel* kernel :
       kernelsWhere([](KernelKey key) { return key.kind == Kind::UnclippedRow; })) {
    for (const Guard guard : kBothGuards) {
      TestImage src = sourceOf(kernel->key, 4, 4, guard);
      EXPECT_EQ(remapDifference(*kernel, src, wholeOf(src), points, int(points.size()), guard), "");
    }
  }
}

const NamedKernel& kernelOf(Kind kind, ElementType type, Layout layout = Layout::C1) {
  return *kernelsWhere([&](KernelKey key) {
    return key == KernelKey{kind, Method::Nearest, type, layout};
  })[0];
}

// The rules themselves, from their definitions, apart from the reference: each kernel's tie, the
// float sum that carries 0.49999997 over to column 1, and the limit of a stray unclipped point.
TEST(NearestReference, EachKindTakesTheColumnOfItsRule) {
  struct Pick {
    Kind kind;
    ElementType type;
    double x;
    int column;
  };
  const double justBelowHalf = std::nextafter(0.5f, 0.0f);
  const Pick picks[] = {
      {Kind::Region, ElementType::k8u, 2.5, 3},
      {Kind::Region, ElementType::k8u, 2.4999, 2},
      {Kind::Region, ElementType::k16u, 3.5, 4},
      {Kind::Region, ElementType::k32f, justBelowHalf, 1},
      {Kind::Region, ElementType::k64f, justBelowHalf, 0},
      {Kind::Region, ElementType::k64f, 2.5, 3},
      {Kind::Region, ElementType::k8u, 7, 7},
      {Kind::SmoothRegion, ElementType::k16s, 2.5, 3},
      {Kind::SmoothRegion, ElementType::k8u, justBelowHalf, 1},
      {Kind::SmoothRegion, ElementType::k64f, justBelowHalf, 0},
      {Kind::Row, ElementType::k8u, 2.5, 2},
      {Kind::Row, ElementType::k16u, 3.5, 4},
      {Kind::Row, ElementType::k32f, justBelowHalf, 0},
      {Kind::Row, ElementType::k8u, 2.5001, 3},
      {Kind::UnclippedRow, ElementType::k32f, 2.5, 2},
      {Kind::UnclippedRow, ElementType::k8u, 9, 7},
      {Kind::UnclippedRow, ElementType::k16u, kNaN, 0},
      {Kind::Warp, ElementType::k8u, 2.5, 3},
      {Kind::Warp, ElementType::k32f, 3.5, 4},
      {Kind::Warp, ElementType::k64f, 2.5, 2},
      {Kind::Warp, ElementType::k64f, 3.5, 4},
  };
  for (const Pick& pick : picks) {
    const NamedKernel& kernel = kernelOf(pick.kind, pick.type);
    TestImage src(pick.type, Layout::C1, 8, 2), dst(pick.type, Layout::C1, 1, 1);
    src.generate([](int x, int, int) { return x; });
    kernel.run(src, wholeOf(src), {{pick.x, 0}}, dst);
    EXPECT_EQ(dst.get(0, 0), pick.column) << kernel.name << " at " << pick.x;
  }
}

// A fringe point a quarter pixel left of the region: an old value of 0 and an edge pixel of 203 give
// 50.75, rounded where the channels are interleaved and truncated where they are planes.
TEST(NearestReference, FringeValuesAreRoundedOrTruncatedByLayout) {
  const Bounds region{2, 2, 5, 5};
  for (const auto& [layout, stored] : {std::pair{Layout::C1, 51}, {Layout::AC4, 51}, {Layout::P3, 50}}) {
    const NamedKernel& kernel = kernelOf(Kind::SmoothRegion, ElementType::k8u, layout);
    TestImage src(ElementType::k8u, layout, 10, 10), dst(ElementType::k8u, layout, 1, 1);
    src.generate([](int x, int y, int) { return x == 2 && y == 3 ? 203 : 0; });
    kernel.run(src, region, {{1.25, 3.0}}, dst);
    EXPECT_EQ(dst.get(0, 0, 0), stored) << kernel.name;
    EXPECT_EQ(dst.get(0, 0, layout == Layout::C1 ? 0 : 2), stored) << kernel.name;
    if (layout == Layout::AC4) {
      EXPECT_EQ(dst.get(0, 0, 3), 0) << kernel.name;
    }
  }
}

struct WarpCase {
  const char* what;
  std::array<double, 6> invCoeffs;
  int firstRow, rows, width;
  /// Columns by which each span is widened past the points that lie in the source; below 0, every
  /// span is the whole row.
  int stray;
};

const double kQuarterCos = std::cos(std::acos(-1.0) / 2), kQuarterSin = std::sin(std::acos(-1.0) / 2);
const std::array<double, 6> kQuarterTurn{kQuarterCos, kQuarterSin, 0, -kQuarterSin, kQuarterCos, 9};

const WarpCase kWarpCases[] = {
    {"halves everywhere", {1, 0, 0.5, 0, 1, 0.5}, 0, 11, 13, 0},
    {"halves at odd pixels", {0.5, 0, 0, 0, 0.5, 0}, 2, 20, 24, 0},
    {"tenths, carried along rows and spans", {0.1, 0, 0, 0, 0.1, 0}, 0, 95, 115, 0},
    {"thirds", {1.0 / 3, 0, 1.0 / 6, 0, 1.0 / 3, 1.0 / 6}, 1, 30, 36, 0},
    {"a quarter turn made with cos and sin", kQuarterTurn, 0, 12, 12, 0},
    {"a turn with a shear", {0.7, 0.2, 0.35, -0.2, 0.7, 3.5}, 3, 14, 19, 0},
    {"a mirror on halves", {-1, 0, 11.5, 0, -0.5, 9}, 0, 19, 13, 0},
    {"stray points, clamped", {1, 0, -3.4, 0, 1, -2.6}, 0, 16, 17, 3},
    {"stray points of a huge matrix", {1e300, 0, 0, 0, -1e300, 1}, 0, 3, 5, 2},
    {"not a number", {kNaN, 0, 0, 0, kInf, 0}, 0, 3, 6, -1},
    {"infinities", {1, 0, 0, 0, 1, -kInf}, 0, 2, 6, -1},
};

/// The span of each row: the columns whose point lies in the source, widened by `stray` columns.
std::vector<RowSpan> spansOf(const WarpCase& c, int srcWidth, int srcHeight) {
  std::vector<RowSpan> spans;
  const auto& a = c.invCoeffs;
  for (int y = c.firstRow; y < c.firstRow + c.rows; ++y) {
    RowSpan span{c.width, -1};
    for (int x = 0; x < c.width; ++x) {
      const double xs = a[0] * x + a[1] * y + a[2], ys = a[3] * x + a[4] * y + a[5];
      if (xs >= -1e-9 && xs <= srcWidth - 1 + 1e-9 && ys >= -1e-9 && ys <= srcHeight - 1 + 1e-9) {
        span = {std::min(span.firstColumn, x), x};
      }
    }
    if (c.stray < 0) span = {0, c.width - 1};
    if (c.stray > 0)
      span = {std::max(0, span.firstColumn - c.stray), std::min(c.width - 1, span.lastColumn + c.stray)};
    if (span.lastColumn < span.firstColumn) span = {3, 2};
    spans.push_back(span);
  }
  return spans;
}

TEST(NearestReference, EveryWarpKernelAgreesOnEveryCase) {
  for (const NamedKernel* kernel : kernelsWhere(isNearestWarp)) {
    for (const auto& [srcWidth, srcHeight] : {std::pair{2, 2}, {7, 5}, {12, 10}}) {
      TestImage src = sourceOf(kernel->key, srcWidth, srcHeight);
      for (const WarpCase& c : kWarpCases) {
        EXPECT_EQ(
            warpDifference(*kernel, src, c.invCoeffs, c.firstRow, spansOf(c, srcWidth, srcHeight), c.width),
            "")
            << c.what << " on " << srcWidth << " x " << srcHeight;
      }
    }
  }
}

// Spans of every length up to two groups and more, empty rows between them, and either guard.
TEST(NearestReference, EveryWarpSpanLengthAgrees) {
  const std::array<double, 6> halves{1, 0, 0.5, 0, 0.25, 0.25};
  std::vector<RowSpan> spans;
  for (int length = 1; length <= 10; ++length) {
    spans.push_back({10 - length, 9});
    spans.push_back({length, length - 1});  // empty: the row base moves on all the same
  }
  for (const NamedKernel* kernel : kernelsWhere(isNearestWarp)) {
    for (const Guard guard : kBothGuards) {
      TestImage src = sourceOf(kernel->key, 11, 11, guard);
      EXPECT_EQ(warpDifference(*kernel, src, halves, 1, spans, 10, guard, 3), "");
    }
  }
}

}  // namespace
}  // namespace zel::test
