// Every six-tap Lanczos kernel against a plain per-pixel model of its arithmetic, byte for byte, and the
// weight table against the window it samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "image/kernels/lanczos/point_kernels.h"
#include "image/kernels/lanczos/weights.h"
#include "image/kernels/reference/harness.h"
#include "image/kernels/reference/lanczos.h"

namespace zel::test {
namespace {

std::vector<const NamedKernel*> lanczosKernels() {
  return kernelsWhere([](KernelKey key) { return key.method == Method::Lanczos; });
}

bool mapsOfDoubles(KernelKey key) { return key.type == ElementType::k64f; }

/// Random values; a step from low to high halfway across, which drives the window's lobes past the
/// range of an integer type on either side; or values so small that 32f results are subnormal, which
/// the border kernels write as 0.
enum class Fill { Random, Step, Tiny };

bool isFloat(KernelKey key) { return key.type == ElementType::k32f || key.type == ElementType::k64f; }

TestImage sourceOf(KernelKey key, int width, int height, Guard guard, uint32_t seed, Fill fill) {
  TestImage src(key.type, key.layout, width, height, guard);
  src.randomize(seed);
  if (fill == Fill::Step) {
    const double low = key.type == ElementType::k16s ? -32768 : 0;
    const double high = isFloat(key) ? 255 : key.type == ElementType::k8u ? 255 : 32767;
    src.generate([&](int x, int, int c) { return (x >= width / 2) != (c % 2 == 1) ? high : low; });
  }
  if (fill == Fill::Tiny) {
    Random random(seed);
    src.generate([&](int, int, int) { return random.value<float>() * 1e-38; });
  }
  return src;
}

/// Distances that fall on every interval of the table, on its sample points and their midpoints:
/// fractions of m / 200 of a pixel from an interior column.
std::vector<double> tableCoordinates(int32_t column) {
  std::vector<double> result;
  for (int m = 0; m < 200; ++m) result.push_back(double(float(column) + float(m) / 200.0f));
  // Just below a whole number, where the origin takes the whole number and the fraction is negative.
  for (const int32_t whole : {1, 2, column, column + 1}) {
    result.push_back(double(std::nextafter(float(whole), 0.0f)));
    result.push_back(double(float(whole) - 5e-8f));
  }
  return result;
}

/// The Part's own map values: in 32f maps the origin of 1 - 2^-23 and 2 - 2^-23 is one higher in
/// single precision than in double.
std::vector<double> originCoordinates() {
  return {0x1.fffffcp-1, 0x1.fffffep-1, 0x1.fffffep0, 4.99999995, 6.99999995};
}

/// Whole, one pixel, and pieces at the corners and in the middle.
std::vector<Bounds> regionsOf(int width, int height) {
  const int32_t lastX = width - 1, lastY = height - 1;
  return {{0, 0, lastX, lastY},
          {2, 3, 2, 3},
          {0, 0, 1, 1},
          {lastX - 1, lastY, lastX, lastY},
          {1, 2, lastX - 2, lastY - 1}};
}

/// A padded row of points: NaN fills the last row.
std::vector<SourcePoint> paddedTo(std::vector<SourcePoint> points, int width) {
  while (points.size() % width != 0) points.push_back({std::nan(""), 0.5});
  return points;
}

std::vector<SourcePoint> pointsFor(KernelKey key, Bounds region, int width, int height) {
  const int32_t lastX = width - 1, lastY = height - 1;
  const auto around = [&](int32_t first, int32_t last, int32_t imageLast) {
    return mapsOfDoubles(key) ? coordinatesAround<double>(first, last, imageLast)
                              : coordinatesAround<float>(first, last, imageLast);
  };
  const double middleX = lastX / 2 + 0.375, middleY = lastY / 2 + 0.625;
  const std::vector<double> fewX = {middleX, 0.5, double(region.xMin) - 0.25, double(region.xMax) + 0.5,
                                    1.75};
  const std::vector<double> fewY = {middleY, 0.5, double(region.yMin) - 0.5, double(region.yMax) + 0.25,
                                    double(lastY) - 0.75};
  std::vector<SourcePoint> points = pairsOf(around(region.xMin, region.xMax, lastX), fewY);
  for (const auto& p : pairsOf(fewX, around(region.yMin, region.yMax, lastY))) points.push_back(p);
  for (const auto& p : pairsOf(tableCoordinates(lastX / 2), {middleY})) points.push_back(p);
  for (const auto& p : pairsOf({middleX}, tableCoordinates(lastY / 2))) points.push_back(p);
  // Windows at the image's edges whose outer taps lie within 0.01 of the radius, where the exact
  // weights are small but not 0.
  const auto nearRadius = [](int32_t last) {
    return std::vector<double>{0.005, 0.995, 1.005, 1.995, last - 1.995, last - 0.995, last - 0.005};
  };
  for (const auto& p : pairsOf(nearRadius(lastX), fewY)) points.push_back(p);
  for (const auto& p : pairsOf(fewX, nearRadius(lastY))) points.push_back(p);
  for (const auto& p : pairsOf(originCoordinates(), {middleY, 2.0, 0.0})) points.push_back(p);
  for (const auto& p : pairsOf({middleX, 1.0}, originCoordinates())) points.push_back(p);
  return points;
}

TEST(LanczosReference, TableHoldsTheWindowToEightDecimals) {
  const auto& table = reference::lanczosTable();
  ASSERT_EQ(tblL3.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(tblL3[k], table[k]) << k;
    const long double window = k < 300 ? reference::lanczosWindow(k / 100.0L) : 0;
    EXPECT_NEAR(table[k], window, 1e-7) << k;
    EXPECT_EQ(table[k], float(std::round(double{table[k]} * 1e8) / 1e8))
        << k << " has more than eight decimals";
  }
  const std::pair<int, float> listed[] = {
      {0, 1},   {25, 0.89006704f},  {50, 0.60792708f},  {75, 0.27018979f}, {100, 0}, {150, -0.13509491f},
      {200, 0}, {250, 0.02431709f}, {299, 0.00001118f}, {300, 0},          {301, 0}, {302, 0},
      {303, 0}};
  for (const auto& [k, value] : listed) EXPECT_EQ(tblL3[k], value) << k;
}

TEST(LanczosReference, WeightsOfTheReferenceAreTheWindow) {
  // The reference's exact border weights, seen through a single bright pixel, against the window in
  // long double; the fraction 0.5 gives the Part's normalised weights.
  for (const double fraction : {0.0, 0.25, 0.5, 0.8125}) {
    std::array<double, 6> weights{};
    long double sum = 0;
    for (int k = 0; k < 6; ++k) sum += reference::lanczosWindow(k - 2 - fraction);
    for (int k = 0; k < 6; ++k) {
      std::array<double, 36> window{};
      window[2 * 6 + k] = 1;
      double result = 0;
      double* const out = &result;
      reference::borderPixel<double, double>(window.data(), 6 * sizeof(double), 1, out, 1, -2 - fraction,
                                             -2.0, {0, 1, 2, 3, 4, 5}, {5, 1, 1, 1, 1, 1});
      weights[k] = result;
      EXPECT_NEAR(result, double(reference::lanczosWindow(k - 2 - fraction) / sum), 1e-15)
          << fraction << ' ' << k;
    }
    if (fraction == 0.5) {
      EXPECT_NEAR(weights[0], 0.0244565217, 1e-10);
      EXPECT_NEAR(weights[1], -0.135869565, 1e-9);
      EXPECT_NEAR(weights[2], 0.611413043, 1e-9);
    }
  }
}

TEST(LanczosReference, AStepGivesKnownValues) {
  // Columns 0 to 5 hold `left`, 6 to 11 `right`; values worked out by hand from the window. Halfway
  // between the two sides the weights are symmetric: on row 0 the border kernels' sums of 0 and 5 come
  // out at 2.5 exactly, which goes up (away from zero for 16s), and those of 1 and 0 one unit in the last
  // place short of 0.5, which adding 0.5 carries to 1. Inside the image the table's weights give 4.5 and
  // 3.5 exactly, which go to the even neighbour.
  struct Case {
    ElementType type;
    double left, right, x, y, expected;
  };
  const Case cases[] = {
      {ElementType::k8u, 0, 200, 5.25, 5, 42},
      {ElementType::k8u, 0, 200, 5.5, 5, 100},
      {ElementType::k8u, 0, 200, 5.75, 5, 158},
      {ElementType::k8u, 0, 200, 6, 5, 200},
      {ElementType::k8u, 0, 255, 6.25, 6, 255},
      {ElementType::k16u, 0, 255, 6.25, 6, 281},
      {ElementType::k16s, 0, 255, 6.25, 6, 281},
      {ElementType::k32f, 0, 255, 6.25, 6, 281.30643},
      {ElementType::k8u, 255, 0, 6.25, 6, 0},
      {ElementType::k16u, 255, 0, 6.25, 6, 0},
      {ElementType::k16s, 255, 0, 6.25, 6, -26},
      {ElementType::k32f, 255, 0, 6.25, 6, -26.30640},
      {ElementType::k64f, 0, 255, 6.25, 6, 281.30643},
      {ElementType::k16s, 255, 0, 0.5, 6, 255},
      {ElementType::k8u, 0, 5, 5.5, 0, 3},
      {ElementType::k16u, 0, 5, 5.5, 0, 3},
      {ElementType::k16s, 0, 5, 5.5, 0, 3},
      {ElementType::k16s, 0, -5, 5.5, 0, -3},
      {ElementType::k8u, 1, 0, 5.5, 0, 1},
      {ElementType::k16s, -1, 0, 5.5, 0, -1},
      {ElementType::k8u, 0, 9, 5.5, 5, 4},
      {ElementType::k16u, 0, 9, 5.5, 5, 4},
      {ElementType::k16s, 0, -9, 5.5, 5, -4},
      {ElementType::k16s, 0, 7, 5.5, 5, 4},
      {ElementType::k16s, 0, -7, 5.5, 5, -4},
      {ElementType::k32f, 0, 9, 5.5, 5, 4.5},
  };
  for (const Case& c : cases) {
    for (const NamedKernel* kernel : kernelsWhere([&](KernelKey key) {
           return key.method == Method::Lanczos && key.type == c.type && key.layout == Layout::C1;
         })) {
      TestImage src(c.type, Layout::C1, 12, 12), dst(c.type, Layout::C1, 1, 1);
      src.generate([&](int x, int, int) { return x < 6 ? c.left : c.right; });
      kernel->run(src, wholeOf(src), {{c.x, c.y}}, dst);
      EXPECT_NEAR(dst.get(0, 0), c.expected, 1e-4) << kernel->name << " at " << c.x;
      EXPECT_EQ(remapDifference(*kernel, src, wholeOf(src), {{c.x, c.y}}, 1), "");
    }
  }
}

TEST(LanczosReference, EveryKernelAgreesOnEveryCase) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{6, 6}, {13, 10}};
  for (const NamedKernel* kernel : lanczosKernels()) {
    for (const Size size : sizes) {
      for (const Bounds region : regionsOf(size.width, size.height)) {
        const int rowWidth = 7;
        const auto points = paddedTo(pointsFor(kernel->key, region, size.width, size.height), rowWidth);
        for (const Fill fill : {Fill::Random, Fill::Step, Fill::Tiny}) {
          if (fill == Fill::Tiny && kernel->key.type != ElementType::k32f) continue;
          TestImage src = sourceOf(kernel->key, size.width, size.height, Guard::After, 3, fill);
          ASSERT_EQ(remapDifference(*kernel, src, region, points, rowWidth), "")
              << size.width << 'x' << size.height << " region " << region.xMin << ',' << region.yMin << ' '
              << region.xMax << ',' << region.yMax << " fill " << int(fill);
        }
      }
    }
  }
}

TEST(LanczosReference, RowsOfEveryWidthAndBothGuardsAgree) {
  // Interior, border, fringe and outside points, and the corners of the image and the region.
  const std::vector<SourcePoint> mix = {
      {4.3, 4.1},  {0.25, 3.5},  {8.75, 6.5}, {2.0, 2.0}, {5.5, 0.0}, {9.0, 7.0}, {-0.5, 3.0},
      {9.4, 4.4},  {3.75, -1.0}, {6.5, 5.25}, {1.0, 7.5}, {4.0, 4.0}, {7.9, 1.1}, {3.2, 5.9},
      {6.0, 2.75}, {0.0, 0.0},   {2.5, 6.9},  {5.1, 3.3}, {8.0, 7.8}, {4.6, 2.2}, {1.9, 1.9}};
  const Bounds regions[] = {{0, 0, 9, 7}, {1, 1, 8, 6}};
  for (const NamedKernel* kernel : lanczosKernels()) {
    for (const Guard guard : kBothGuards) {
      for (const uint32_t seed : {5u, 9u}) {
        TestImage src = sourceOf(kernel->key, 10, 8, guard, seed, Fill::Random);
        for (const Bounds region : regions) {
          for (int width = 1; width <= 9; ++width) {
            const std::vector<SourcePoint> points(mix.begin(), mix.begin() + 2 * width);
            ASSERT_EQ(remapDifference(*kernel, src, region, points, width, guard, seed), "")
                << "width " << width << " region " << region.xMin << " guard " << int(guard);
          }
        }
      }
    }
  }
}

// ---- The point kernels, called directly.

template <class T>
using RealFor = std::conditional_t<std::is_same_v<T, double>, double, float>;

/// A 9 x 7 source of four interleaved channels (for the pixel kernels) or four planes.
template <class T>
struct PointSource {
  static constexpr int kWidth = 9, kHeight = 7;
  static constexpr int32_t kStep = kWidth * 4 * sizeof(T);
  GuardedArray<T> pixels{size_t(kWidth) * kHeight * 4};
  std::vector<GuardedArray<T>> planes;

  explicit PointSource(uint32_t seed) {
    Random random(seed);
    for (size_t i = 0; i < pixels.size(); ++i) pixels.data()[i] = random.value<T>();
    for (int p = 0; p < 4; ++p) {
      planes.emplace_back(size_t(kWidth) * kHeight);
      for (size_t i = 0; i < planes.back().size(); ++i) planes.back().data()[i] = random.value<T>();
    }
  }
};

/// The x offsets and row deltas of the clamped taps around (x, y).
struct TapForms {
  reference::TapRecord columns, rows, xOffsets, rowDeltas;
  TapForms(double x, double y, int width, int height)
      : columns(reference::clampedTaps(x, width)), rows(reference::clampedTaps(y, height)) {
    xOffsets[0] = columns[0];
    rowDeltas[0] = rows[5] - rows[0];
    for (int k = 1; k < 6; ++k) {
      xOffsets[k] = columns[k] - columns[0];
      rowDeltas[k] = rows[k] - rows[k - 1];
    }
  }
};

template <class T, class PixelKernel, class PlaneKernel>
void expectPointKernelsAgree(const char* name, PixelKernel pixelKernel, PlaneKernel planeKernel,
                             bool interior) {
  using Real = RealFor<T>;
  using Source = PointSource<T>;
  const Source src(17);
  const std::pair<int, int> layouts[] = {{1, 1}, {3, 3}, {4, 4}, {4, 3}, {4, 0}};
  // Points near every edge of the image, and distances at and just inside the ends of -3..-2.
  const double coordinates[] = {0.0, 0.5, 1.25, 2.0, 3.6, 5.999, 6.0, 6.75, 7.5, 8.0};
  const Real firsts[] = {Real(-2),
                         Real(-2.5),
                         std::nextafter(Real(-2), Real(-3)),
                         std::nextafter(Real(-3), Real(0)),
                         Real(-2.1875),
                         Real(-2.995),
                         Real(-2.005)};
  for (const double x : coordinates) {
    for (const double y : {0.0, 0.75, 3.5, 5.25, 6.0}) {
      if (interior && !(x >= 2 && x < Source::kWidth - 3 && y >= 2 && y < Source::kHeight - 3)) continue;
      TapForms taps(x, y, Source::kWidth, Source::kHeight);
      if (interior) taps = TapForms(2, 2, Source::kWidth, Source::kHeight);
      const int32_t originX = static_cast<int32_t>(x + 1e-7), originY = static_cast<int32_t>(y + 1e-7);
      const int32_t firstColumn = interior ? originX - 2 : taps.columns[0];
      const int32_t firstRow = interior ? originY - 2 : taps.rows[0];
      const BorderTaps<6> library{taps.xOffsets, taps.rowDeltas};
      for (const Real dx0 : firsts) {
        for (const Real dy0 : {Real(-2.75), Real(-2), std::nextafter(Real(-3), Real(0))}) {
          for (const auto& [stride, channels] : layouts) {
            std::array<T, 4> got, expected;
            got.fill(T(7));
            expected.fill(T(7));
            const T* tap = src.pixels.data() + firstRow * Source::kWidth * 4 + firstColumn * stride;
            const int32_t step = Source::kWidth * stride * sizeof(T);
            pixelKernel(PixelCall<T>{tap, step, stride, got.data(), channels}, dx0, dy0, library);
            reference::borderPixel<T, Real>(tap, step, stride, expected.data(), channels, dx0, dy0,
                                            taps.xOffsets, taps.rowDeltas);
            ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), sizeof got))
                << name << " pixel at " << x << ',' << y << " dx0 " << dx0 << " dy0 " << dy0 << " stride "
                << stride << " channels " << channels << ": " << double(got[0]) << " not "
                << double(expected[0]);
          }
          for (const int planeCount : {3, 4, 0}) {
            std::array<T, 8> gotRows, expectedRows;
            gotRows.fill(T(7));
            expectedRows.fill(T(7));
            const T* planes[4];
            T* gotPointers[4];
            T* expectedPointers[4];
            for (int p = 0; p < 4; ++p) {
              planes[p] = src.planes[p].data();
              gotPointers[p] = gotRows.data() + 2 * p;
              expectedPointers[p] = expectedRows.data() + 2 * p;
            }
            const int32_t step = Source::kWidth * sizeof(T);
            const ptrdiff_t offset = ptrdiff_t{firstRow} * step + firstColumn * ptrdiff_t{sizeof(T)};
            planeKernel(PlaneCall<T>{planes, step, offset, gotPointers, 1, planeCount}, dx0, dy0, library);
            reference::borderPlanes<T, Real>(planes, step, offset, expectedPointers, 1, planeCount, dx0, dy0,
                                             taps.xOffsets, taps.rowDeltas);
            ASSERT_EQ(0, std::memcmp(gotRows.data(), expectedRows.data(), sizeof gotRows))
                << name << " planes at " << x << ',' << y << " dx0 " << dx0 << " dy0 " << dy0 << " planes "
                << planeCount;
          }
        }
      }
    }
  }
}

TEST(LanczosReference, PointKernelsAgree) {
  // The border kernels take the clamped taps of points near every edge; the 64f interior kernels read
  // the six columns and rows of the window in place.
  expectPointKernelsAgree<uint8_t>("8u", m6_ownpi_dInterPoint_L3_PixelB_8u, m6_ownpi_dInterPoint_L3_PlaneB_8u,
                                   false);
  expectPointKernelsAgree<uint16_t>("16u", m6_ownpi_dInterPoint_L3_PixelB_16u,
                                    m6_ownpi_dInterPoint_L3_PlaneB_16u, false);
  expectPointKernelsAgree<int16_t>("16s", m6_ownpi_dInterPoint_L3_PixelB_16s,
                                   m6_ownpi_dInterPoint_L3_PlaneB_16s, false);
  expectPointKernelsAgree<float>("32f", m6_ownpi_dInterPoint_L3_PixelB_32f,
                                 m6_ownpi_dInterPoint_L3_PlaneB_32f, false);
  expectPointKernelsAgree<double>("64f", m6_ownpi_dInterPoint_L3_PixelB_64f,
                                  m6_ownpi_dInterPoint_L3_PlaneB_64f, false);
  expectPointKernelsAgree<double>(
      "64f interior",
      [](const PixelCall<double>& call, double dx0, double dy0, const BorderTaps<6>&) {
        m6_ownpi_dInterPoint_L3_Pixel_64f(call, dx0, dy0);
      },
      [](const PlaneCall<double>& call, double dx0, double dy0, const BorderTaps<6>&) {
        m6_ownpi_dInterPoint_L3_Plane_64f(call, dx0, dy0);
      },
      true);
}

TEST(LanczosReference, TapIndicesAreClampedAroundTheOrigin) {
  struct Case {
    double x;
    int32_t n;
    TapIndices<6> expected;
  };
  const Case cases[] = {{0.0, 10, {0, 0, 0, 1, 2, 3}},
                        {2.0, 10, {0, 1, 2, 3, 4, 5}},
                        {7.0, 10, {5, 6, 7, 8, 9, 9}},
                        {9.5, 10, {7, 8, 9, 9, 9, 9}},
                        {4.99999995, 10, {3, 4, 5, 6, 7, 8}},
                        {-0.5, 10, {0, 0, 0, 1, 2, 3}},
                        {0x1.fffffcp-1, 10, {0, 0, 0, 1, 2, 3}},
                        {0x1.fffffep-1, 10, {0, 0, 1, 2, 3, 4}},
                        {5.0, 6, {3, 4, 5, 5, 5, 5}}};
  for (const Case& c : cases) {
    TapIndices<6> got;
    m6_setIndexL3(c.x, c.n, got);
    EXPECT_EQ(got, c.expected) << c.x;
    const reference::TapRecord mine = reference::clampedTaps(c.x, c.n);
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), c.expected.begin())) << c.x;
  }
}

}  // namespace
}  // namespace zel::test
