// Every cubic kernel against a plain per-pixel model of its arithmetic, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "image/kernels/cubic/point_kernels.h"
#include "image/kernels/cubic/tables.h"
#include "image/kernels/reference/cubic.h"
#include "image/kernels/reference/harness.h"

namespace zel::test {
namespace {

template <int PixelStride, int ChannelCount>
void sharedPixelKernel(const RemapRowCall& call) {
  m6_ownpi_dInterVectorClip_C_32f_C(call, PixelStride, ChannelCount);
}

template <int PlaneCount>
void sharedPlaneKernel(const RemapRowCall& call) {
  m6_ownpi_dInterVectorClip_C_32f_P(call, PlaneCount);
}

constexpr KernelKey floatRowKey(Layout layout) {
  return {Kind::Row, Method::Cubic, ElementType::k32f, layout};
}

/// The two 32f row kernels that serve several layouts, once for each layout, as their dispatchers call them.
const NamedKernel kSharedFloatKernels[] = {
    {"m6_ownpi_dInterVectorClip_C_32f_C (C1)", floatRowKey(Layout::C1), &sharedPixelKernel<1, 1>},
    {"m6_ownpi_dInterVectorClip_C_32f_C (C3)", floatRowKey(Layout::C3), &sharedPixelKernel<3, 3>},
    {"m6_ownpi_dInterVectorClip_C_32f_C (C4)", floatRowKey(Layout::C4), &sharedPixelKernel<4, 4>},
    {"m6_ownpi_dInterVectorClip_C_32f_C (AC4)", floatRowKey(Layout::AC4), &sharedPixelKernel<4, 3>},
    {"m6_ownpi_dInterVectorClip_C_32f_P (P3)", floatRowKey(Layout::P3), &sharedPlaneKernel<3>},
    {"m6_ownpi_dInterVectorClip_C_32f_P (P4)", floatRowKey(Layout::P4), &sharedPlaneKernel<4>},
};

/// The remap row kernels, plain and smooth-edge, the shared 32f ones included.
std::vector<const NamedKernel*> rowKernels() {
  std::vector<const NamedKernel*> kernels = kernelsWhere([](KernelKey key) {
    return key.method == Method::Cubic && (key.kind == Kind::Row || key.kind == Kind::SmoothRow);
  });
  for (const NamedKernel& kernel : kSharedFloatKernels) kernels.push_back(&kernel);
  return kernels;
}

std::vector<const NamedKernel*> warpKernels() {
  return kernelsWhere([](KernelKey key) { return key.method == Method::Cubic && key.kind == Kind::Warp; });
}

bool mapsOfDoubles(KernelKey key) { return key.type == ElementType::k64f; }

/// Random values, or the extremes of an integer type in pairs (low, high, high, low, ...), on which
/// the cubic overshoots both ways.
enum class Fill { Random, Extremes };

TestImage sourceOf(KernelKey key, int width, int height, Guard guard, uint32_t seed,
                   Fill fill = Fill::Random) {
  TestImage src(key.type, key.layout, width, height, guard);
  src.randomize(seed);
  if (fill == Fill::Extremes && key.type != ElementType::k32f && key.type != ElementType::k64f) {
    const double low = key.type == ElementType::k16s ? -32768 : 0;
    const double high = key.type == ElementType::k8u ? 255 : key.type == ElementType::k16s ? 32767 : 65535;
    src.generate([&](int x, int y, int c) { return ((x + 1) / 2 + (y + 1) / 2 + c) % 2 != 0 ? high : low; });
  }
  return src;
}

/// As many points as fill whole rows of `width`, the last row completed with repeats of the first points.
std::vector<SourcePoint> inRowsOf(std::vector<SourcePoint> points, int width) {
  for (size_t i = 0; points.size() % width != 0; ++i) points.push_back(points[i]);
  return points;
}

TEST(CubicReference, TablesAreTheirFormulas) {
  for (int i = 0; i <= reference::kLastCubicEntry; ++i) {
    const reference::CubicEntry entry = reference::cubicTableEntry(i);
    EXPECT_FALSE(entry.tied) << i;
    EXPECT_EQ(ownpiCubTab[i].a, entry.a) << "entry " << i;
    EXPECT_EQ(ownpiCubTab[i].b, entry.b) << "entry " << i;
  }
  for (size_t i = reference::kLastCubicEntry + 1; i < ownpiCubTab.size(); ++i) {
    EXPECT_EQ(ownpiCubTab[i].a, 0);
    EXPECT_EQ(ownpiCubTab[i].b, 0);
  }
  // Entries that the formula must give, worked out by hand.
  const std::array<int32_t, 3> told[] = {{0, 16384, 0},       {1, 16325, 96},     {256, 5120, 15360},
                                         {512, 0, 16384},     {768, -1024, 9216}, {1024, 0, 0},
                                         {1280, 1024, -5120}, {1535, 11, -48},    {1536, 0, 0}};
  for (const auto& [i, a, b] : told) {
    const reference::CubicEntry entry = reference::cubicTableEntry(i);
    EXPECT_EQ(entry.a, a) << "entry " << i;
    EXPECT_EQ(entry.b, b) << "entry " << i;
  }
  EXPECT_EQ(ownpiCubTab.size() * sizeof(CubicTableEntry), 6160u);
  EXPECT_EQ(CubTabDelta, float(reference::kCubicStepsPerPixel));

  // The four weights of an index add up to one within a unit, and reach the extremes of the text.
  int sums[3] = {};
  int32_t lowest = 0, highest = 0;
  for (int i = 0; i <= reference::kLastCubicEntry; ++i) {
    const reference::CubicEntry entry = reference::cubicTableEntry(i),
                                mirrored = reference::cubicTableEntry(reference::kLastCubicEntry - i);
    const int32_t sum = entry.a + entry.b + mirrored.b + mirrored.a;
    ASSERT_LE(std::abs(sum - 16384), 1) << i;
    ++sums[sum - 16383];
    lowest = std::min({lowest, entry.a, entry.b});
    highest = std::max({highest, entry.a, entry.b});
  }
  EXPECT_EQ(sums[0], 230);
  EXPECT_EQ(sums[1], 1077);
  EXPECT_EQ(sums[2], 230);
  EXPECT_EQ(lowest, -5170);
  EXPECT_EQ(highest, 17307);

  // The library stores the coefficients from the last tap to the first.
  const auto coefficients = reference::cubicPowerCoefficients();
  const std::array<float, 4>* library[] = {&CUBC0, &CUBC1, &CUBC2, &CUBC3};
  for (int power = 0; power < 4; ++power) {
    for (int tap = 0; tap < 4; ++tap) {
      EXPECT_EQ((*library[power])[3 - tap], coefficients[power][tap]) << "power " << power << ", tap " << tap;
    }
  }
  EXPECT_EQ(coefficients[1][3], -0.1666666716337204f);
  EXPECT_EQ(coefficients[1][0], -0.3333333432674408f);
  EXPECT_EQ(FLOAT_1, 1.0f);
}

TEST(CubicReference, RowKernelsAgreeAtBoundsBordersAndOddPoints) {
  struct Case {
    int width, height;
    Bounds region;
  };
  const Case cases[] = {
      {4, 4, {0, 0, 3, 3}}, {4, 4, {1, 2, 1, 2}}, {4, 4, {3, 0, 3, 3}},
      {9, 6, {0, 0, 8, 5}}, {9, 6, {8, 5, 8, 5}}, {9, 6, {2, 1, 6, 3}},
  };
  // Each kernel meets each case once, with rows of six lengths in turn and either guard.
  int turn = 0;
  for (const NamedKernel* kernel : rowKernels()) {
    ++turn;
    for (const Case& c : cases) {
      const auto around = [&](int32_t first, int32_t last, int32_t imageLast) {
        return mapsOfDoubles(kernel->key) ? coordinatesAround<double>(first, last, imageLast)
                                          : coordinatesAround<float>(first, last, imageLast);
      };
      const std::vector<SourcePoint> points = pairsOf(around(c.region.xMin, c.region.xMax, c.width - 1),
                                                      around(c.region.yMin, c.region.yMax, c.height - 1));
      const int rowWidth = (turn + int(&c - cases)) % 9 + 1;
      const Guard guard = kBothGuards[(turn + int(&c - cases)) % 2];
      const uint32_t seed = 11 * rowWidth;
      TestImage src =
          sourceOf(kernel->key, c.width, c.height, guard, seed, seed % 2 ? Fill::Extremes : Fill::Random);
      EXPECT_EQ(remapDifference(*kernel, src, c.region, inRowsOf(points, rowWidth), rowWidth, guard, seed),
                "")
          << c.width << " x " << c.height << " source, rows of " << rowWidth;
    }
  }
}

/// Every table entry of the window's positions and every tie between two entries, with a step either
/// side of each tie where `nearTies`.
template <class Real>
std::vector<double> tableSteps(bool nearTies) {
  std::vector<double> steps;
  const int last = 2 * reference::kLastCubicEntry;
  for (int k = 0; k <= last; ++k) {
    const Real v = Real(k) / Real(2 * reference::kCubicStepsPerPixel);
    steps.push_back(v);
    if (nearTies && k % 2 != 0) {
      steps.push_back(std::nextafter(v, Real(0)));
      steps.push_back(std::nextafter(v, Real(4)));
    }
  }
  return steps;
}

TEST(CubicReference, RowKernelsAgreeOnEveryTableStepAndTie) {
  // On the smallest source every window is the whole width, and the position runs over all of it.
  // The other axis takes its first tap, a tie and its last tap.
  const std::vector<double> few = {0, 1 + 3.0 / 1024, 3};
  int turn = 0;
  for (const NamedKernel* kernel : rowKernels()) {
    // Only the table's kernels round a position to an entry.
    const bool table = kernel->key.type == ElementType::k8u && kernel->key.kind != Kind::SmoothRow;
    const std::vector<double> steps =
        mapsOfDoubles(kernel->key) ? tableSteps<double>(table) : tableSteps<float>(table);
    std::vector<SourcePoint> points = pairsOf(steps, few);
    for (const SourcePoint& p : pairsOf(few, steps)) points.push_back(p);
    const Guard guard = kBothGuards[++turn % 2];
    const int rowWidth = 5 + turn % 4;
    TestImage src = sourceOf(kernel->key, 4, 4, guard, 5, turn % 3 == 0 ? Fill::Extremes : Fill::Random);
    EXPECT_EQ(remapDifference(*kernel, src, {0, 0, 3, 3}, inRowsOf(points, rowWidth), rowWidth, guard, turn),
              "");
  }
}

/// 8u windows whose sums land next to a carry, where random taps almost never go: every table kernel
/// and the reference must give the worked value. Each was found by brute force and its value worked
/// out again in exact integers from the table's formula.
TEST(CubicReference, TableWindowsNextToACarry) {
  struct Case {
    const char* what;
    std::array<uint8_t, 16> taps;  ///< Row by row.
    int xIndex, yIndex;            ///< Table entries of the position.
    uint8_t value;
  };
  const Case cases[] = {
      // Rows 0, 64, 0, 64 at weights (-1024, 9216, 9216, -1024): the sum is 0x80000, half a unit.
      {"sum of exactly one half", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 0, 768, 1},
      // The sum is 139984895, 0x7ffff above a multiple of 2^20.
      {"sum one below a half",
       {40, 114, 137, 144, 152, 189, 131, 219, 52, 83, 7, 107, 195, 162, 37, 250},
       1005,
       505,
       133},
      // The third row's sum is 255 above a multiple of 256, and its bits below the shift are lost.
      {"row sum one below a carry",
       {27, 62, 87, 190, 11, 31, 238, 170, 86, 61, 177, 193, 251, 203, 213, 75},
       851,
       854,
       149},
  };
  const auto rowKernels = kernelsWhere([](KernelKey key) {
    return key.method == Method::Cubic && key.kind == Kind::Row && key.type == ElementType::k8u;
  });
  for (const Case& c : cases) {
    const double tx = c.xIndex / double{reference::kCubicStepsPerPixel},
                 ty = c.yIndex / double{reference::kCubicStepsPerPixel};
    uint8_t library = 0, model = 0, plane = 0;
    m6_ownpi_idInterPoint_C_Pixel_8u({c.taps.data(), 4, 1, &library, 1}, tx, ty);
    reference::cubicPixelPoint(c.taps.data(), 4, 1, &model, 1, tx, ty);
    const uint8_t* const planes[] = {c.taps.data()};
    uint8_t* const planeRows[] = {&plane};
    m6_ownpi_idInterPoint_C_Plane_8u({planes, 4, 0, planeRows, 0, 1}, tx, ty);
    EXPECT_EQ(+library, +c.value) << c.what;
    EXPECT_EQ(+model, +c.value) << c.what;
    EXPECT_EQ(+plane, +c.value) << c.what;

    // On a source of 4 x 4 pixels the window is the whole image, and the map holds t itself.
    const std::vector<SourcePoint> points(5, SourcePoint{tx, ty});
    for (const NamedKernel* kernel : rowKernels) {
      TestImage src(kernel->key.type, kernel->key.layout, 4, 4, Guard::After);
      src.generate([&](int x, int y, int) { return c.taps[4 * y + x]; });
      EXPECT_EQ(remapDifference(*kernel, src, {0, 0, 3, 3}, points, 5), "") << c.what;
    }
  }
}

/// The point functions take table positions t (0 to 3) as doubles for 8u, and positions z from the
/// second tap (-1 to 2) as floats for 32f.
template <class T>
using PositionOf = std::conditional_t<std::is_same_v<T, uint8_t>, double, float>;

/// Every table step and tie of one axis, a step either side of each tie, and a zero of either sign.
template <class T>
std::vector<PositionOf<T>> sweptPositions() {
  std::vector<PositionOf<T>> positions;
  if constexpr (std::is_same_v<T, uint8_t>) {
    for (const double t : tableSteps<double>(true)) positions.push_back(t);
  } else {
    for (const double t : tableSteps<float>(true)) positions.push_back(float(t) - 1.0f);
    positions.push_back(-0.0f);
  }
  return positions;
}

/// What the other axis takes during a sweep: both ends, the middle taps and a tie.
template <class T>
std::vector<PositionOf<T>> fewPositions() {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return {0, 1, 1.5, 2 + 1.5 / 512, 3};
  } else {
    return {-1, 0, 0.5f, 1 + 0x1p-11f, 2};
  }
}

/// Positions off the window, which no caller gives: the library takes the nearest table entry (the
/// first for NaN), or evaluates the polynomials where they are.
template <class T>
std::vector<PositionOf<T>> strayPositions() {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return {-0.75 / 512, -0.25, -1, 3 + 0.25 / 512, 3 + 0.75 / 512, 3.25, 4, double{kNaN}};
  } else {
    return {-1 - 0x1p-20f, -1.5f, 2 + 0x1p-20f, 2.5f, 5, kNaN};
  }
}

/// The points of one case: the sweep of each axis against a few positions of the other, stray
/// positions against each of the few, and random points over the whole window.
template <class T>
std::vector<std::pair<PositionOf<T>, PositionOf<T>>> pointsOfAWindow(uint32_t seed) {
  using Position = PositionOf<T>;
  std::vector<std::pair<Position, Position>> points;
  const auto few = fewPositions<T>();
  // Each swept position meets one of the few in turn, a different one on either axis.
  size_t turn = seed;
  for (const Position swept : sweptPositions<T>()) {
    points.emplace_back(swept, few[turn++ % few.size()]);
    points.emplace_back(few[turn++ % few.size()], swept);
  }
  for (const Position stray : strayPositions<T>()) {
    for (const Position other : few) {
      points.emplace_back(stray, other);
      points.emplace_back(other, stray);
    }
  }
  Random random(seed);
  const Position low = std::is_same_v<T, uint8_t> ? 0 : -1;
  for (int i = 0; i < 500; ++i)
    points.emplace_back(random.between(low, low + 3), random.between(low, low + 3));
  return points;
}

/// The whole sweep once per case, with the source against the faulting page after it; with the page
/// before it, the few points that reach every tap.
template <class T>
std::vector<std::pair<PositionOf<T>, PositionOf<T>>> pointsFor(Guard guard, uint32_t seed) {
  if (guard == Guard::After) return pointsOfAWindow<T>(seed);
  std::vector<std::pair<PositionOf<T>, PositionOf<T>>> corners;
  for (const PositionOf<T> x : fewPositions<T>()) {
    for (const PositionOf<T> y : fewPositions<T>()) corners.emplace_back(x, y);
  }
  return corners;
}

/// Values of window taps: random over the type's range (8u) or -1..1 (32f); rows that make the cubic
/// overshoot both ways (0, max, max, 0 against max, 0, 0, max); or, for 32f, magnitudes from 2^-30 to
/// 2^30 of either sign, whose sums lose different bits in every order.
enum class Taps { Random, Overshooting, Spread };
constexpr Taps kAllTaps[] = {Taps::Random, Taps::Overshooting, Taps::Spread};

template <class T>
T tapValue(Taps taps, Random& random, int column, int row, int element) {
  const T high = std::is_same_v<T, uint8_t> ? T(255) : T(1e30f);
  switch (taps) {
    case Taps::Random:
      break;
    case Taps::Overshooting:
      return ((column + 1) / 2 + (row + 1) / 2 + element) % 2 != 0 ? high : T(0);
    case Taps::Spread:
      if constexpr (std::is_same_v<T, float>) {
        const float magnitude = std::ldexp(random.between(1.0f, 2.0f), random.between(-30, 30));
        return random.between(0, 1) != 0 ? magnitude : -magnitude;
      }
      break;
  }
  return random.value<T>();
}

/// The elements of the window's taps, as offsets from its first tap: taps `pixelStride` elements
/// apart, rows `rowElements` apart, and `elements` elements from each tap on.
std::vector<ptrdiff_t> windowOffsets(ptrdiff_t rowElements, ptrdiff_t pixelStride, int elements) {
  std::vector<ptrdiff_t> offsets;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      for (int e = 0; e < elements; ++e) offsets.push_back(row * rowElements + column * pixelStride + e);
    }
  }
  return offsets;
}

/// Guarded memory that holds exactly the elements at `offsets` (one element when there are none),
/// and the address of offset 0.
template <class T>
struct WindowMemory {
  GuardedArray<T> memory;
  T* origin;

  WindowMemory(const std::vector<ptrdiff_t>& offsets, Guard guard)
      : memory(offsets.empty() ? 1 : size_t(std::ranges::max(offsets) - std::ranges::min(offsets) + 1),
               guard),
        origin(memory.data() - (offsets.empty() ? 0 : std::ranges::min(offsets))) {}
};

/// Runs `library` and `model` on destinations that start from the same old values, and describes the
/// first destination element that they leave different; NaNs count as equal whatever their bits.
template <class T, class Library, class Model>
std::string pointDifference(const std::vector<T*>& destinations, const Library& library, const Model& model) {
  constexpr size_t kMost = 8;
  EXPECT_LE(destinations.size(), kMost);
  const auto results = [&](const auto& run) {
    for (size_t i = 0; i < destinations.size(); ++i) *destinations[i] = T(100 + 7 * i);
    run();
    std::array<T, kMost> values{};
    for (size_t i = 0; i < destinations.size(); ++i) values[i] = *destinations[i];
    return values;
  };
  const std::array<T, kMost> expected = results(model), actual = results(library);
  for (size_t i = 0; i < destinations.size(); ++i) {
    const bool same = std::memcmp(&expected[i], &actual[i], sizeof(T)) == 0 ||
                      (std::isnan(double(expected[i])) && std::isnan(double(actual[i])));
    if (!same) {
      std::ostringstream out;
      out.precision(17);
      out << "destination element " << i << ": library " << +actual[i] << ", reference " << +expected[i];
      return out.str();
    }
  }
  return {};
}

template <class T>
std::string describedPoint(PositionOf<T> x, PositionOf<T> y) {
  std::ostringstream out;
  out.precision(17);
  out << " at (" << x << ", " << y << ")";
  return out.str();
}

template <class T>
void pixelPointsAgree() {
  struct Case {
    int32_t pixelStride, channelCount;
    int32_t rowElements;  ///< Elements from one window row to the next.
  };
  const Case cases[] = {
      {1, 1, 4}, {3, 3, 12}, {4, 4, 19}, {4, 3, 16},  {4, 3, -16}, {3, 1, 14},  {2, 2, 0},
      {1, 4, 7}, {0, 2, 3},  {4, 0, 16}, {4, -1, 16}, {-3, 3, 12}, {6, 5, -25},
  };
  for (const Case& c : cases) {
    const int index = int(&c - cases);
    for (const Guard guard : kBothGuards) {
      const auto offsets = windowOffsets(c.rowElements, c.pixelStride, std::max(c.channelCount, 0));
      WindowMemory<T> src(offsets, guard);
      Random random(index + 1);
      const Taps taps = kAllTaps[(index + (guard == Guard::Before)) % 3];
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
          for (int e = 0; e < c.channelCount; ++e) {
            src.origin[row * c.rowElements + column * c.pixelStride + e] =
                tapValue<T>(taps, random, column, row, e);
          }
        }
      }
      // The pixel's other elements, up to the next pixel, keep their values.
      const GuardedArray<T> dst(std::max({c.channelCount, c.pixelStride, 1}), guard);
      std::vector<T*> destinations;
      for (T& element : dst) destinations.push_back(&element);
      const int32_t srcStep = c.rowElements * int32_t{sizeof(T)};

      for (const auto& [x, y] : pointsFor<T>(guard, index)) {
        const auto library = [&] {
          const PixelCall<T> call{src.origin, srcStep, c.pixelStride, dst.data(), c.channelCount};
          if constexpr (std::is_same_v<T, uint8_t>) {
            m6_ownpi_idInterPoint_C_Pixel_8u(call, x, y);
          } else {
            m6_ownpi_dInterPoint_C_Pixel_32f(call, x, y);
          }
        };
        const auto model = [&] {
          reference::cubicPixelPoint(src.origin, srcStep, c.pixelStride, dst.data(), c.channelCount, x, y);
        };
        const std::string difference = pointDifference(destinations, library, model);
        ASSERT_EQ(difference, "") << "stride " << c.pixelStride << ", " << c.channelCount
                                  << " channels, rows " << c.rowElements << " elements apart"
                                  << describedPoint<T>(x, y);
      }
    }
  }
}

TEST(CubicReference, PixelPointFunctionsAgree) {
  pixelPointsAgree<uint8_t>();
  pixelPointsAgree<float>();
}

template <class T>
void planePointsAgree() {
  struct Case {
    int32_t planeCount;
    int32_t rowElements;
    int32_t offsetElements;  ///< From each plane's pointer to its window.
    int32_t dstX;
    bool sharedDestination;  ///< All planes write one element: the first plane's value stays.
  };
  const Case cases[] = {
      {1, 4, 0, 0, false},  {2, 5, 3, 1, false}, {3, -6, 2, 4, false},
      {4, 0, 0, 2, false},  {5, 9, 1, 0, false}, {0, 4, 0, 0, false},
      {-1, 4, 0, 0, false}, {3, 4, 7, -2, true}, {4, 4, 0, 0, true},
  };
  for (const Case& c : cases) {
    const int index = int(&c - cases);
    for (const Guard guard : kBothGuards) {
      const auto offsets = windowOffsets(c.rowElements, 1, 1);
      const int planes = std::max(c.planeCount, 1);
      std::vector<WindowMemory<T>> windows;
      std::vector<GuardedArray<T>> results;
      const GuardedArray<const T*> srcPlanes(planes, guard);
      const GuardedArray<T*> dstRows(planes, guard);
      Random random(index + 11);
      const Taps taps = kAllTaps[(index + (guard == Guard::Before)) % 3];
      for (int k = 0; k < planes; ++k) {
        const WindowMemory<T>& window = windows.emplace_back(offsets, guard);
        for (int row = 0; row < 4; ++row) {
          for (int column = 0; column < 4; ++column) {
            window.origin[row * c.rowElements + column] = tapValue<T>(taps, random, column, row, k);
          }
        }
        srcPlanes[k] = window.origin - c.offsetElements;
        if (k == 0 || !c.sharedDestination) results.emplace_back(1, guard);
        dstRows[k] = results.back().data() - c.dstX;
      }
      std::vector<T*> destinations;
      for (const GuardedArray<T>& result : results) destinations.push_back(result.data());
      const ptrdiff_t srcOffset = c.offsetElements * ptrdiff_t{sizeof(T)};
      const int32_t srcStep = c.rowElements * int32_t{sizeof(T)};

      for (const auto& [x, y] : pointsFor<T>(guard, 100 + index)) {
        const auto library = [&] {
          const PlaneCall<T> call{srcPlanes.data(), srcStep, srcOffset, dstRows.data(), c.dstX, c.planeCount};
          if constexpr (std::is_same_v<T, uint8_t>) {
            m6_ownpi_idInterPoint_C_Plane_8u(call, x, y);
          } else {
            m6_ownpi_dInterPoint_C_Plane_32f(call, x, y);
          }
        };
        const auto model = [&] {
          reference::cubicPlanePoint(srcPlanes.data(), srcStep, srcOffset, dstRows.data(), c.dstX,
                                     c.planeCount, x, y);
        };
        const std::string difference = pointDifference(destinations, library, model);
        ASSERT_EQ(difference, "") << c.planeCount << " planes, rows " << c.rowElements
                                  << " elements apart, offset " << c.offsetElements << ", dstX " << c.dstX
                                  << describedPoint<T>(x, y);
      }
    }
  }
}

TEST(CubicReference, PlanePointFunctionsAgree) {
  planePointsAgree<uint8_t>();
  planePointsAgree<float>();
}

/// The spans of `rows` rows from `firstRow` of a destination `width` wide: the columns whose points lie
/// in the source, found by brute force in long doubles.
std::vector<RowSpan> spansInside(const std::array<double, 6>& m, int firstRow, int rows, int width,
                                 int srcMaxX, int srcMaxY) {
  std::vector<RowSpan> spans;
  for (int y = firstRow; y < firstRow + rows; ++y) {
    RowSpan span{width, -1};
    for (int x = 0; x < width; ++x) {
      const long double xs = (long double)m[0] * x + (long double)m[1] * y + m[2];
      const long double ys = (long double)m[3] * x + (long double)m[4] * y + m[5];
      if (xs >= 0 && xs <= srcMaxX && ys >= 0 && ys <= srcMaxY) {
        span.firstColumn = std::min(span.firstColumn, x);
        span.lastColumn = std::max(span.lastColumn, x);
      }
    }
    if (span.lastColumn < span.firstColumn) span = {3, 2};
    spans.push_back(span);
  }
  return spans;
}

TEST(CubicReference, WarpKernelsAgree) {
  constexpr double kTie = 1.0 / 1024;
  const double cosine = 0.8 * std::cos(0.5), sine = 0.8 * std::sin(0.5), right = std::acos(-1.0) / 2;
  const std::array<double, 6> turnAndShrink{cosine, -sine, 3.1, sine, cosine, -1.7},
      quarterTurn{std::cos(right), -std::sin(right), 4, std::sin(right), std::cos(right), 0};
  struct Case {
    const char* what;
    int srcWidth, srcHeight;
    std::array<double, 6> matrix;
    int firstRow, rows, width;
    bool whole;  ///< Every span the whole row, whatever its points.
  };
  const Case cases[] = {
      {"identity", 4, 4, {1, 0, 0, 0, 1, 0}, 0, 4, 4, false},
      {"identity, later rows", 9, 7, {1, 0, 0, 0, 1, 0}, 2, 5, 9, false},
      {"ties at every pixel", 7, 5, {1, 0, kTie, 0, 1, 3 * kTie}, 0, 5, 7, false},
      {"every table step and tie", 4, 4, {kTie, 0, 0, kTie, 1.0 / 3, 0}, 0, 4, 3073, false},
      {"half a pixel along x", 8, 5, {1, 0, 0.5, 0, 1, 0}, 1, 4, 8, false},
      {"turn and shrink", 9, 7, turnAndShrink, 0, 12, 13, false},
      {"quarter turn", 6, 5, quarterTurn, 0, 7, 6, false},
      {"stray points", 5, 4, {3, 0.25, -4, -0.5, 2, -1}, 0, 6, 9, true},
      {"points that are not numbers", 4, 4, {double{kNaN}, 0, 0, 1, 0, 0}, 0, 2, 5, true},
      {"infinite points", 4, 4, {1e308, 0, 0, 0, -1e308, 0}, 0, 3, 5, true},
  };
  for (const NamedKernel* kernel : warpKernels()) {
    int trim = 0;
    for (const Case& c : cases) {
      std::vector<RowSpan> spans =
          c.whole ? std::vector<RowSpan>(c.rows, RowSpan{0, c.width - 1})
                  : spansInside(c.matrix, c.firstRow, c.rows, c.width, c.srcWidth - 1, c.srcHeight - 1);
      // Rows of every length: cut some spans short, empty one.
      for (RowSpan& span : spans) {
        if (++trim % 5 == 0) span.lastColumn = std::min(span.lastColumn, span.firstColumn + trim % 9);
        if (trim % 13 == 0) span = {span.firstColumn + 1, span.firstColumn};
      }
      for (const Guard guard : kBothGuards) {
        TestImage src = sourceOf(kernel->key, c.srcWidth, c.srcHeight, guard, 17 + trim,
                                 trim % 2 ? Fill::Extremes : Fill::Random);
        EXPECT_EQ(warpDifference(*kernel, src, c.matrix, c.firstRow, spans, c.width, guard, trim), "")
            << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace zel::test
