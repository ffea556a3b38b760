// Every Catmull-Rom kernel against the reference, bit for bit: the row kernels, plain and smooth, the
// warps, and the border point kernels that they call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>
#include <tuple>

#include "image/kernels/catmull_rom/point_kernels.h"
#include "image/kernels/contracts/border.h"
#include "image/kernels/reference/catmull_rom.h"
#include "image/kernels/reference/harness.h"
#include "image/kernels/reference/reference.h"

namespace zel::test {
namespace {

namespace cr = reference::catmull_rom;

constexpr double kNaN64 = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf64 = std::numeric_limits<double>::infinity();

bool isCatmullRom(KernelKey key, Kind kind) { return key.method == Method::CatmullRom && key.kind == kind; }

bool sameBytes(const TestImage& a, const TestImage& b) {
  for (int k = 0; k < a.planeCount(); ++k) {
    if (std::memcmp(a.plane(k), b.plane(k), a.planeBytes()) != 0) return false;
  }
  return true;
}

/// Fills a float image with small multiples of 2^-128, so that many sums fall below 2^-126; other
/// images get values from `seed`.
void fill(TestImage& image, uint32_t seed, bool tiny) {
  if (!tiny || image.type == ElementType::k8u || image.type == ElementType::k16u ||
      image.type == ElementType::k16s) {
    image.randomize(seed);
    return;
  }
  Random random(seed);
  image.generate([&](int, int, int) { return random.between(-6, 6) * 0x1p-128; });
}

/// Coordinates along an axis: those of the harness, every quarter of the image (the halves make ties),
/// fractions whose weights round, and points just below the integers near the borders, which the 1e-7
/// lifts in floats or in doubles. In doubles 1.0000000006e-7 below 1 stays below it, 1.05e-7 below any
/// small integer too: a constant a little larger than 1e-7 would lift them.
template <class Real>
std::vector<double> axisCoordinates(int32_t first, int32_t last, int32_t imageLast) {
  std::vector<double> values = coordinatesAround<Real>(first, last, imageLast);
  for (int k = 8; k < 4 * imageLast - 8; ++k) values.push_back(0.25 * k);
  for (int k = 0; k < imageLast; ++k) {
    for (const double fraction : {0.1, 0.3183098861837907, 0.7071067811865476})
      values.push_back(k + fraction);
  }
  for (const int k : {1, 2, imageLast - 1, imageLast}) {
    for (const double below : {0x1p-24, 0x1p-23, 5e-8, 1.5e-7, 1.0000000006e-7, 1.05e-7})
      values.push_back(Real(k - below));
  }
  return values;
}

/// A few coordinates of the other axis, for the points that try one axis at a time.
template <class Real>
std::vector<double> fewCoordinates(int32_t first, int32_t last, int32_t imageLast) {
  return {double(first),
          double(last),
          first - 0.25,
          last + 1.0,
          0.5,
          imageLast - 0.5,
          double(imageLast),
          0.5 * (first + last) + 0.375,
          Real(1 - 0x1p-23),
          Real(2 - 0x1p-23),
          1.5,
          kNaN64,
          kInf64};
}

template <class Real>
std::vector<SourcePoint> remapPoints(Bounds b, int32_t srcMaxX, int32_t srcMaxY, int width) {
  std::vector<SourcePoint> points =
      pairsOf(axisCoordinates<Real>(b.xMin, b.xMax, srcMaxX), fewCoordinates<Real>(b.yMin, b.yMax, srcMaxY));
  const std::vector<SourcePoint> columns =
      pairsOf(fewCoordinates<Real>(b.xMin, b.xMax, srcMaxX), axisCoordinates<Real>(b.yMin, b.yMax, srcMaxY));
  points.insert(points.end(), columns.begin(), columns.end());
  for (size_t k = 0; points.size() % width != 0; ++k) points.push_back(points[k]);
  return points;
}

struct RemapCase {
  int srcWidth, srcHeight;
  Bounds region;
  int width;  ///< Of the destination rows, so that every remainder of the vector width comes up.
  Guard guard;
  uint32_t seed;
  bool tiny;
};

std::string describe(const RemapCase& c) {
  std::ostringstream out;
  out << c.srcWidth << " x " << c.srcHeight << " source, region (" << c.region.xMin << ", " << c.region.yMin
      << ")..(" << c.region.xMax << ", " << c.region.yMax << "), rows of " << c.width << ", seed " << c.seed;
  return out.str();
}

TEST(CatmullRomReference, RowKernelsAgreeOnEveryCase) {
  const RemapCase cases[] = {
      {4, 4, {0, 0, 3, 3}, 1, Guard::After, 1, false},    {4, 4, {1, 2, 1, 2}, 2, Guard::Before, 2, false},
      {5, 7, {0, 0, 4, 6}, 3, Guard::After, 3, true},     {7, 6, {2, 1, 4, 3}, 5, Guard::Before, 4, false},
      {7, 6, {3, 3, 3, 3}, 6, Guard::After, 5, true},     {9, 8, {0, 5, 8, 7}, 7, Guard::After, 6, false},
      {9, 8, {8, 0, 8, 7}, 8, Guard::Before, 7, false},   {6, 9, {1, 1, 4, 7}, 9, Guard::After, 8, true},
      {12, 5, {0, 0, 11, 4}, 4, Guard::Before, 9, false}, {5, 5, {0, 0, 0, 0}, 4, Guard::After, 10, false},
  };
  const auto rowKernels = kernelsWhere(
      [](KernelKey key) { return isCatmullRom(key, Kind::Row) || isCatmullRom(key, Kind::SmoothRow); });
  ASSERT_EQ(rowKernels.size(), 60u);
  for (const RemapCase& c : cases) {
    const int32_t maxX = c.srcWidth - 1, maxY = c.srcHeight - 1;
    const std::vector<SourcePoint> floatPoints = remapPoints<float>(c.region, maxX, maxY, c.width);
    const std::vector<SourcePoint> doublePoints = remapPoints<double>(c.region, maxX, maxY, c.width);
    for (const NamedKernel* kernel : rowKernels) {
      TestImage src(kernel->key.type, kernel->key.layout, c.srcWidth, c.srcHeight, c.guard);
      fill(src, c.seed, c.tiny);
      const auto& points = kernel->key.type == ElementType::k64f ? doublePoints : floatPoints;
      EXPECT_EQ(remapDifference(*kernel, src, c.region, points, c.width, c.guard, c.seed), "") << describe(c);
    }
  }
}

TEST(CatmullRomReference, RowKernelsWriteNothingForEmptyRows) {
  const auto rowKernels = kernelsWhere(
      [](KernelKey key) { return isCatmullRom(key, Kind::Row) || isCatmullRom(key, Kind::SmoothRow); });
  for (const NamedKernel* kernel : rowKernels) {
    TestImage src(kernel->key.type, kernel->key.layout, 5, 5), dst(src.type, src.layout, 4, 1),
        before(src.type, src.layout, 4, 1);
    src.randomize(1);
    dst.randomize(2);
    before.randomize(2);
    TestMaps maps(dst, pairsOf({1.5, 2, 0.5, 4}, {2.5}));
    for (const int32_t width : {0, -1, -2147483647 - 1}) {
      std::get<RemapRowKernel*>(kernel->function)({src.argument(), src.step(), dst.argument(),
                                                   maps.x.argument(), maps.y.argument(), width, wholeOf(src),
                                                   4, 4});
      EXPECT_TRUE(sameBytes(dst, before)) << kernel->name << ", width " << width;
    }
  }
}

const NamedKernel& kernelEndingWith(const char* name) {
  const NamedKernel* kernel = nullptr;
  for (const NamedKernel& k : kKernels) {
    if (std::string_view(k.name).ends_with(name)) kernel = &k;
  }
  return *kernel;
}

/// A source of the kernel's type and layout whose rows all read `row`.
TestImage sourceOfRows(const NamedKernel& kernel, const std::vector<double>& row, int height) {
  TestImage src(kernel.key.type, kernel.key.layout, static_cast<int>(row.size()), height);
  src.generate([&](int x, int, int) { return row[x]; });
  return src;
}

/// What the reference writes for the one point `p` of the row kernel `name`, on a source whose rows
/// all read `row` and whose region is the whole image.
double referenceValue(const char* name, const std::vector<double>& row, int height, SourcePoint p) {
  const NamedKernel* kernel = &kernelEndingWith(name);
  TestImage src = sourceOfRows(*kernel, row, height);
  TestImage dst(kernel->key.type, kernel->key.layout, 1, 1);
  TestMaps maps(dst, {p});
  reference::run(kernel->key,
                 RemapRowCall{src.argument(), src.step(), dst.argument(), maps.x.argument(),
                              maps.y.argument(), 1, wholeOf(src), src.width - 1, src.height - 1});
  return dst.get(0, 0);
}

TEST(CatmullRomReference, GivesTheWorkedValues) {
  struct Case {
    const char* kernel;
    std::vector<double> row;
    int height;
    SourcePoint point;
    double value;
  };
  const Case cases[] = {
      // The border path adds 0.5 and rounds down; the interior rounds ties to even.
      {"dInterVectorClip_CR_8u_C1", {10, 20, 30, 40}, 4, {0.5, 0}, 14},
      {"dInterVectorClip_CR_8u_C1", {10, 20, 30, 40}, 4, {2.5, 0}, 36},
      {"dInterVectorClip_CR_8u_C1", {5, 2, 3, 0}, 4, {1.5, 1}, 2},
      {"dInterVectorClip_CR_8u_C1", {5, 0, 0, 0}, 4, {0.5, 1}, 3},
      {"dInterVectorClip_CR_8u_P3", {5, 0, 0, 0}, 4, {0.5, 1}, 3},
      {"dInterVectorClip_CR_16s_P4", {-3, 0, 0, 0}, 4, {0.5, 1}, -1},
      // Overshoot saturates.
      {"dInterVectorClip_CR_8u_C3", {0, 255, 255, 0}, 4, {1.5, 1}, 255},
      {"dInterVectorClip_CR_8u_C4", {255, 0, 0, 255}, 4, {1.5, 1}, 0},
      // Column 1 takes part in the window of (2.5, 3) with the weight -0.0625.
      {"dInterVectorClip_CR_32f_C1", {0, 100, 0, 0, 0, 0}, 6, {2.5, 3}, -6.25},
      {"dInterVectorClipS_CR_32f_AC4", {0, 100, 0, 0, 0, 0}, 6, {2.5, 3}, -6.25},
      {"dInterVectorClip_CR_64f_P3", {0, 100, 0, 0, 0, 0}, 6, {2.5, 3}, -6.25},
      // 1e-7 lifts the float 1 - 2^-23 to column 1, with a fraction a little below 0.
      {"dInterVectorClip_CR_16u_C1", {10, 20, 30, 40}, 4, {1 - 0x1p-23, 1}, 20},
      // -51/64 + 0.5 rounds down to -1, where truncation would give 0.
      {"dInterVectorClip_CR_16s_C1", {-1, 0, 0, 0}, 4, {0.25, 1}, -1},
      {"dInterVectorClipS_CR_16s_P3", {-1, 0, 0, 0}, 4, {0.25, 1}, -1},
      // 2^-126 itself is kept; 2^-126 - 2^-153 is +0 though it rounds to the float 2^-126.
      {"dInterVectorClip_CR_32f_C1", {0x1p-126, 0, 0, 0}, 4, {0, 0}, 0x1p-126},
      {"dInterVectorClip_CR_32f_P4", {0x1p-126, 0, 0, 0}, 4, {0, 0}, 0x1p-126},
      {"dInterVectorClip_CR_32f_C1", {0x1p-125, 0, 0x1p-149, 0}, 4, {0.5, 1}, 0},
      {"dInterVectorClip_CR_32f_P3", {0x1p-125, 0, 0x1p-149, 0}, 4, {0.5, 1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(referenceValue(c.kernel, c.row, c.height, c.point), c.value)
        << c.kernel << " at (" << c.point.x << ", " << c.point.y << ")";
    // The kernel itself, on the same value.
    const NamedKernel& kernel = kernelEndingWith(c.kernel);
    TestImage src = sourceOfRows(kernel, c.row, c.height);
    EXPECT_EQ(remapDifference(kernel, src, wholeOf(src), {c.point}, 1), "")
        << c.kernel << " at (" << c.point.x << ", " << c.point.y << ")";
  }
  // A 32f sum below 2^-126 in magnitude is +0 on the border path.
  const double zero = referenceValue("dInterVectorClip_CR_32f_C1", {-1e-40, 0, 0, 0}, 4, {0, 0});
  EXPECT_EQ(zero, 0);
  EXPECT_FALSE(std::signbit(zero));
}

/// What the reference writes for destination pixel (column, 0) of the warp `name` whose matrix is
/// `matrix`, on a source of `width` x `height` whose row `y` reads `row` and whose other rows are 0.
double referenceWarpValue(const char* name, const std::vector<double>& row, int y, int height,
                          const std::array<double, 6>& matrix, int column) {
  const NamedKernel* kernel = nullptr;
  for (const NamedKernel& k : kKernels) {
    if (std::string_view(k.name).ends_with(name)) kernel = &k;
  }
  TestImage src(kernel->key.type, kernel->key.layout, static_cast<int>(row.size()), height);
  src.generate([&](int x, int j, int) { return j == y ? row[x] : 0; });
  TestImage dst(kernel->key.type, kernel->key.layout, column + 1, 1);
  const RowSpan span{column, column};
  reference::run(kernel->key, WarpCall{src.argument(), dst.argument(), src.step(), dst.step(), y, y, &span,
                                       matrix.data(), src.width - 1, src.height - 1, nullptr});
  return dst.get(column, 0);
}

TEST(CatmullRomReference, GivesTheWorkedWarpValues) {
  // Row 2 of an 8 x 8 source, sampled half a pixel to the right: both sums are exactly 0.5, which the
  // interior rounds to even and the border path up.
  const std::vector<double> row = {0, 1, 1, 0, 0, 1, 1, 0};
  EXPECT_EQ(referenceWarpValue("WarpAffine_CR_8u_C1", row, 2, 8, {1, 0, 0.5, 0, 1, 0}, 2), 0);
  EXPECT_EQ(referenceWarpValue("WarpAffine_CR_8u_C1", row, 2, 8, {1, 0, 0.5, 0, 1, 0}, 6), 1);
  // 4.9999998 + 1e-7 truncates to 4, but rounds to the float 5: the fraction is 1, and column 5 alone
  // counts in floats. In doubles the fraction is 0.9999998.
  const std::vector<double> spike = {1, 2, 3, 4, 5, 60, 7, 8};
  const std::array<double, 6> nearFive = {0, 0, 4.9999998, 0, 1, 0};
  EXPECT_EQ(referenceWarpValue("WarpAffine_CR_32f_P3", spike, 4, 8, nearFive, 0), 60);
  EXPECT_NE(referenceWarpValue("WarpAffine_CR_64f_C3", spike, 4, 8, nearFive, 0), 60);
  EXPECT_NEAR(referenceWarpValue("WarpAffine_CR_64f_C3", spike, 4, 8, nearFive, 0), 60, 1e-4);
}

TEST(CatmullRomReference, LimitsAWarpsFractionToOneBeyond2To24Columns) {
  // From 2^24 on, floats hold only even integers. The point 2^24 + 1.75 has the origin 2^24 + 1, whose
  // float is 2^24, and rounds itself to the float 2^24 + 2: the fraction would be 2, and is 1, so that
  // column 2^24 + 2 alone counts. A fraction of 2 would weigh it -3 and write 0.
  constexpr int32_t kColumn = (1 << 24) + 2, kWidth = kColumn + 2, kRows = 4;
  const GuardedBytes src(size_t{kWidth} * kRows, Guard::After);  // Pages that are only read stay empty.
  static_cast<uint8_t*>(src.data())[kWidth + kColumn] = 100;
  uint8_t dst = 7;
  const RowSpan span{0, 0};
  const double invCoeffs[] = {1, 0, kColumn - 0.25, 0, 1, 1};
  m6_ownpi_WarpAffine_CR_8u_C1(
      {src.data(), &dst, kWidth, 1, 0, 0, &span, invCoeffs, kWidth - 1, kRows - 1, nullptr});
  EXPECT_EQ(dst, 100);
}

/// Spans of every length from 0 to 9 at several starts, inside a destination 16 pixels wide.
std::vector<RowSpan> spansOfEveryLength(int rows) {
  std::vector<RowSpan> spans;
  for (int i = 0; i < rows; ++i) {
    const int length = i % 10, first = (3 * i) % 7;
    spans.push_back({first, first + length - 1});
  }
  return spans;
}

TEST(CatmullRomReference, WarpKernelsAgreeOnEveryCase) {
  struct Source {
    int width, height;
  };
  const Source sources[] = {{2, 2}, {3, 3}, {2, 5}, {4, 4}, {6, 5}, {9, 7}};
  const auto warpKernels = kernelsWhere([](KernelKey key) { return isCatmullRom(key, Kind::Warp); });
  ASSERT_EQ(warpKernels.size(), 24u);
  constexpr int kWidth = 16, kRows = 24;
  const std::vector<RowSpan> spans = spansOfEveryLength(kRows);
  uint32_t seed = 0;
  for (const Source& s : sources) {
    const double w = s.width, h = s.height;
    const std::array<double, 6> matrices[] = {
        {1, 0, 0, 0, 1, 0},
        // Halves and quarters, the ties of the conversions, and their fractions' float rounding.
        {0.5, 0, -0.5, 0, 0.5, -1.25},
        {0.25, 0, w - 3.5, 0, 0.25, h - 6.5},
        {w / 15, 0.01, -0.5, -0.013, h / 23, -0.25},
        // Just below the integers: 1e-7 lifts the first to them, but not the second.
        {1, 0, -5e-8, 0, 1, -2e-7},
        {1, 0, -2e-7, 0, 1, -4e-8},
        {1, 0, -1.0000000006e-7, 0, 1, -1.05e-7},
        {0.83, -0.31, 1.7, 0.27, 0.9, -0.4},
        // Stray points, which the kernels limit to the image.
        {1.9, 0.2, -3, -0.3, 1.7, -2},
        {kInf64, 0, 0, 0, 1e30, -1e30},
        {0, 0, kNaN64, 0.1, 0, kNaN64},
    };
    for (const auto& matrix : matrices) {
      const Guard guard = kBothGuards[++seed % 2];
      const int firstRow = seed % 3 == 0 ? 0 : 3;
      for (const NamedKernel* kernel : warpKernels) {
        TestImage src(kernel->key.type, kernel->key.layout, s.width, s.height, guard);
        fill(src, seed, seed % 4 == 1);
        EXPECT_EQ(warpDifference(*kernel, src, matrix, firstRow, spans, kWidth, guard, seed), "")
            << s.width << " x " << s.height << " source, matrix {" << matrix[0] << ", " << matrix[1] << ", "
            << matrix[2] << ", " << matrix[3] << ", " << matrix[4] << ", " << matrix[5] << "}";
      }
    }
  }
}

TEST(CatmullRomReference, WarpKernelsWriteNothingForEmptySpans) {
  for (const NamedKernel* kernel :
       kernelsWhere([](KernelKey key) { return isCatmullRom(key, Kind::Warp); })) {
    TestImage src(kernel->key.type, kernel->key.layout, 5, 5);
    src.randomize(3);
    EXPECT_EQ(warpDifference(*kernel, src, {1, 0, 0, 0, 1, 0}, 2, {{3, 2}, {0, -1}, {7, 0}}, 8), "");
  }
}

// The point kernels, called directly.

#define BORDER_KERNEL(name, Call, T) &image::name,
constexpr std::tuple kPointKernels{
#include "image/kernels/catmull_rom/point_kernels.def"
};
#undef BORDER_KERNEL

template <class T>
using PixelKernel = void (*)(const PixelCall<T>&, RealOf<T>, RealOf<T>, const BorderTaps<4>&);
template <class T>
using PlaneKernel = void (*)(const PlaneCall<T>&, RealOf<T>, RealOf<T>, const BorderTaps<4>&);

BorderTaps<4> libraryFormOf(const cr::BorderForms& forms) { return {forms.columns, forms.rows}; }

/// Fractions as the callers pass them: on and off the weights' ties, a little below 0 and exactly 1.
template <class Real>
std::vector<Real> fractions() {
  return {Real(0), Real(0.5),  Real(0.25),    Real(0.75), Real(-0x1p-23), Real(-1.2e-7),
          Real(1), Real(1e-7), Real(0x1p-23), Real(0.3),  Real(0.999999), Real(-4.999999969612645e-08)};
}

/// The distinct taps of the points `coordinates` along an axis of `n` pixels, once the library has
/// been seen to give the same ones.
std::vector<cr::Taps> tapsAround(const std::vector<double>& coordinates, int n) {
  std::vector<cr::Taps> distinct;
  for (const double x : coordinates) {
    const cr::Taps taps = cr::tapIndexes(x, n);
    TapIndices<4> library;
    m6_setIndexCR(x, n, library);
    EXPECT_EQ(library, taps) << "x " << x << ", n " << n;
    if (std::find(distinct.begin(), distinct.end(), taps) == distinct.end()) distinct.push_back(taps);
  }
  return distinct;
}

/// Compares every point kernel of type `T` with the reference, for the windows around the points of
/// `coordinates` on a source of `width` x `height`.
template <class T>
void expectPointKernelsAgree(int width, int height, const std::vector<double>& coordinates, uint32_t seed) {
  using Real = RealOf<T>;
  const ElementType elementType = std::is_same_v<T, uint8_t>    ? ElementType::k8u
                                  : std::is_same_v<T, uint16_t> ? ElementType::k16u
                                  : std::is_same_v<T, int16_t>  ? ElementType::k16s
                                  : std::is_same_v<T, float>    ? ElementType::k32f
                                                                : ElementType::k64f;
  const auto pixelKernel = std::get<PixelKernel<T>>(kPointKernels);
  const auto planeKernel = std::get<PlaneKernel<T>>(kPointKernels);
  const std::vector<Real> dxs = fractions<Real>(),
                          dys = {Real(0), Real(0.5), Real(-0x1p-23), Real(1), Real(0.3)};
  const std::vector<cr::Taps> columnTaps = tapsAround(coordinates, width),
                              rowTaps = tapsAround(coordinates, height);
  // Layout and computed elements: channelCount or planeCount 0 writes nothing.
  const std::pair<Layout, int> shapes[] = {{Layout::C1, 1},  {Layout::C3, 3}, {Layout::C4, 4},
                                           {Layout::AC4, 3}, {Layout::C4, 0}, {Layout::P3, 3},
                                           {Layout::P4, 4},  {Layout::P4, 0}};
  for (const auto& [layout, count] : shapes) {
    const Guard guard = kBothGuards[seed % 2];
    TestImage src(elementType, layout, width, height, guard);
    fill(src, seed, seed % 3 == 0);
    // What one call writes, the next overwrites; the rest keeps these values.
    TestImage got(elementType, layout, 1, 1, guard), expected(elementType, layout, 1, 1, guard);
    got.randomize(seed);
    expected.randomize(seed);
    const int stride = pixelStrideOf(layout);
    for (const cr::Taps& columns : columnTaps) {
      for (const cr::Taps& rows : rowTaps) {
        const cr::BorderForms forms = cr::borderFormsOf(columns, rows);
        // The forms in which the kernels hand the taps on; the row form's total too, which no point
        // kernel reads.
        const BorderTaps<4> handed = image::kernel::borderTapsOf(columns, rows);
        ASSERT_EQ(handed.xTaps, forms.columns);
        ASSERT_EQ(handed.yTaps, forms.rows);
        const ptrdiff_t offset = ptrdiff_t{rows[0]} * src.step() + ptrdiff_t{columns[0]} * stride * sizeof(T);
        for (const Real dx : dxs) {
          for (const Real dy : dys) {
            if (isPlanar(layout)) {
              const auto* planes = static_cast<const T* const*>(src.argument());
              auto* gotRows = static_cast<T* const*>(got.argument());
              auto* expectedRows = static_cast<T* const*>(expected.argument());
              planeKernel({planes, src.step(), offset, gotRows, 0, count}, dx, dy, libraryFormOf(forms));
              cr::planePoint<T>(planes, src.step(), offset, expectedRows, 0, count, dx, dy, forms);
            } else {
              const auto* origin =
                  reinterpret_cast<const T*>(static_cast<const char*>(src.argument()) + offset);
              auto* gotPixel = static_cast<T*>(got.argument());
              pixelKernel({origin, src.step(), stride, gotPixel, count}, dx, dy, libraryFormOf(forms));
              cr::pixelPoint<T>(origin, src.step(), stride, static_cast<T*>(expected.argument()), count, dx,
                                dy, forms);
            }
            ASSERT_TRUE(sameBytes(got, expected))
                << "taps from (" << columns[0] << ", " << rows[0] << "), fractions (" << dx << ", " << dy
                << "), " << width << " x " << height << ", " << count << " elements, got " << got.get(0, 0)
                << " not " << expected.get(0, 0);
          }
        }
      }
    }
  }
}

TEST(CatmullRomReference, PointKernelsAndTapIndexesAgree) {
  struct Source {
    int width, height;
  };
  uint32_t seed = 0;
  for (const Source s : {Source{1, 1}, Source{2, 3}, Source{3, 2}, Source{4, 4}, Source{6, 5}}) {
    const int last = std::max(s.width, s.height) - 1;
    std::vector<double> coordinates = {
        -1e300,       -1.5,       -0.5,       0,          0.5,           1 - 5e-8,     1,
        1.5,          2.99999999, last - 1.0, last - 0.5, last - 1.5e-7, double(last), last + 1.0,
        2147483647.0, 1e300,      kNaN64,     kInf64,     -kInf64};
    // In doubles these stay below the integer: a constant a little larger than 1e-7 would lift them.
    coordinates.insert(coordinates.end(), {1 - 1.0000000006e-7, 1 - 1.05e-7, last - 1.05e-7});
    ++seed;
    expectPointKernelsAgree<uint8_t>(s.width, s.height, coordinates, seed);
    expectPointKernelsAgree<uint16_t>(s.width, s.height, coordinates, seed);
    expectPointKernelsAgree<int16_t>(s.width, s.height, coordinates, seed);
    expectPointKernelsAgree<float>(s.width, s.height, coordinates, seed);
    expectPointKernelsAgree<double>(s.width, s.height, coordinates, seed);
  }
}

}  // namespace
}  // namespace zel::test
