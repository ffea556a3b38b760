// The remap and the warp against exact_model.h, byte for byte, and the few values that random data
// seldom reaches: ties, a step beyond a bound, the edges of the matrix tests.
#include <iterator>
#include <vector>

#include "exact_model.h"
#include "image/frame/remap.h"
#include "image/frame/warp.h"
#include "support/test_core.h"
#include "volume/warp/cubic_tables.h"
#include "volume/warp/matrix.h"

namespace zel::test {
namespace {

constexpr double kDet = 1e-10;

/// Beyond the common scenes: sources and regions that put every axis at the extents where the codes are
/// lowered (1, 2, 3, 4), and regions one or two voxels wide, at the source's first index and inside it.
constexpr Scene kMoreScenes[] = {
    {"one inner voxel", {6, 6, 6}, {2, 3, 4, 1, 1, 1}},
    {"two voxels each way", {7, 6, 6}, {3, 2, 1, 2, 2, 2}},
    {"first two voxels each way", {6, 5, 6}, {0, 0, 0, 2, 2, 2}},
    {"from index 1", {7, 7, 7}, {1, 1, 1, 4, 5, 6}},
    {"four wide", {4, 6, 5}, kEverything},
    {"four high", {6, 4, 5}, kEverything},
    {"four deep", {6, 5, 4}, kEverything},
    {"three wide", {3, 6, 5}, kEverything},
    {"three high", {6, 3, 5}, kEverything},
    {"three deep", {6, 5, 3}, kEverything},
    {"two wide", {2, 6, 5}, kEverything},
    {"two deep", {6, 5, 2}, kEverything},
    {"one high", {5, 1, 5}, kEverything},
};

const std::vector<Scene> kExactScenes = [] {
  std::vector<Scene> scenes(std::begin(kScenes), std::end(kScenes));
  scenes.insert(scenes.end(), std::begin(kMoreScenes), std::end(kMoreScenes));
  return scenes;
}();

/// Mostly inside the region: often on a bound, a tie or an integer, or a float step from one of them;
/// sometimes outside or not a number.
float coordinate(Random& random, int first, int last) {
  const auto low = static_cast<float>(first), high = static_cast<float>(last);
  const float special[] = {low,
                           high,
                           std::nextafter(low, -kInfinity),
                           std::nextafter(high, kInfinity),
                           std::nextafter(low, kInfinity),
                           std::nextafter(high, -kInfinity),
                           -0.0f,
                           kNaN,
                           -kInfinity,
                           -3e30f};
  const int kind = random.between(0, 39);
  if (kind < std::ssize(special)) return special[kind];
  const float inside = random.between(low, high);
  if (kind < 24) return std::round(inside * 2) / 2;
  if (kind < 28) return std::nextafter(std::round(inside), kind % 2 == 0 ? -kInfinity : kInfinity);
  if (kind < 30) return std::round(inside * 8) / 8;
  return inside;
}

Maps mapsFor(VolumeSize dstSize, const Scene& scene, uint32_t seed, VolumeLayout layout = {}) {
  Random random(seed);
  const exact::Box box = exact::boxOf(scene.size, scene.region);
  return {dstSize,
          [&](int, int, int) {
            return Point{coordinate(random, box.first[0], box.last[0]),
                         coordinate(random, box.first[1], box.last[1]),
                         coordinate(random, box.first[2], box.last[2])};
          },
          layout};
}

/// A source whose integer voxels often sit at the ends of their range side by side, so that the cubics
/// overshoot.
template <class T>
GuardedVolume<T> sourceFor(VolumeSize size, uint32_t seed, VolumeLayout layout = {}) {
  GuardedVolume<T> volume(size, 0, layout);
  Random random(seed);
  volume.generate([&](int, int, int) {
    const int kind = random.between(0, 3);
    if (std::is_integral_v<T> && kind < 2) return kind == 0 ? T{0} : std::numeric_limits<T>::max();
    return random.value<T>();
  });
  return volume;
}

template <class T>
class ExactRemap : public testing::Test {};
TYPED_TEST_SUITE(ExactRemap, VoxelTypes);

TYPED_TEST(ExactRemap, MatchesTheModelBitForBit) {
  uint32_t seed = 0;
  for (const Scene& scene : kExactScenes) {
    for (const VolumeLayout& layout : kLayouts) {
      const auto src = sourceFor<TypeParam>(scene.size, ++seed, layout);
      const Maps maps = mapsFor({layout.reversed ? 13 : 37, 4, 3}, scene, seed, layout);
      for (const int32_t code : kCodes) {
        GuardedVolume<TypeParam> dst(maps.x.size(), kBackground, layout),
            expected(maps.x.size(), kBackground);
        ASSERT_EQ(remap(src, scene.region, maps, dst, code), StatusOk);
        exact::remap(src, scene.region, maps, expected, code);
        EXPECT_EQ(exact::difference(dst, expected), "") << scene.name << ", code " << code;
      }
    }
  }
}

TYPED_TEST(ExactRemap, MatchesTheModelOnAnyTeam) {
  const Scene scene{"whole", {9, 8, 7}, kEverything};
  const auto src = sourceFor<TypeParam>(scene.size, 5);
  // Threads are used from 16 voxels along every axis; below, the calling thread does all.
  for (const VolumeSize dstSize : {VolumeSize{16, 16, 18}, VolumeSize{16, 16, 15}, VolumeSize{15, 16, 16}}) {
    const Maps maps = mapsFor(dstSize, scene, 3);
    for (const int32_t code : {InterNearest, InterLinear, InterCatmullRom}) {
      const ScopedThreadCount team(4);
      GuardedVolume<TypeParam> dst(dstSize, kBackground), expected(dstSize, kBackground);
      ASSERT_EQ(remap(src, scene.region, maps, dst, code), StatusOk);
      exact::remap(src, scene.region, maps, expected, code);
      EXPECT_EQ(exact::difference(dst, expected), "") << dstSize.width << ' ' << dstSize.depth << ' ' << code;
    }
  }
}

/// Source-to-destination matrices. All but the first put points on integers, ties and faces.
const AffineCoeffs3D kWarpMatrices[] = {
    {{{1.9, 0.4, -0.3, 1.2}, {-0.2, 1.3, 0.25, 1.1}, {0.15, -0.1, 1.2, 0.3}}},
    {{{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 1, 1}}},
    {{{-2, 0, 0, 20}, {0, 1, 0.25, 1}, {0, 0, 1, 1}}},
    {{{0, 2, 0, 2}, {-1, 0, 0, 8}, {0, 0.5, 1, 1}}},
    // Tenths: the points' last bits depend on the order of their sums.
    {{{10, 0, 0, -3}, {0, 2.5, 0, -0.5}, {0, 0, -5, 20}}},
    // Just below the integers, where the float fraction is 1, and just above them.
    {{{1, 0, 0, 0x1p-30}, {0, 1, 0, -0x1p-30}, {0, 0, 1, 0.5}}},
    // Rows that keep to a source row's y but cross its planes.
    {{{1, 0, 0, 0.5}, {0, 1, 0, 0}, {-0.25, 0, 1, 0.5}}},
    // Rows along source rows, which the warp samples by rows.
    {{{0.5, 0, 0, 0.25}, {0, 1, 0, -1}, {0, 0, 1, -1}}},
    {{{-0.25, 0, 0, 2.5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    // Along source rows, with y and z a double step short of a tie whose float is the tie itself.
    {{{0.5, 0, 0, 0}, {0, 1, 0, -0.5 + 0x1p-30}, {0, 0, 1, 0.5 + 0x1p-30}}},
    // Along source rows, with x a double step short of a tie whose float is the tie itself.
    {{{1, 0, 0, -0.5 + 0x1p-30}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
};

template <class T>
class ExactWarp : public testing::Test {};
TYPED_TEST_SUITE(ExactWarp, VoxelTypes);

TYPED_TEST(ExactWarp, MatchesTheModelBitForBit) {
  constexpr Cuboid kDstRegion{1, 1, 1, 13, 7, 5};
  uint32_t seed = 0;
  for (const Scene& scene : kExactScenes) {
    for (const AffineCoeffs3D& matrix : kWarpMatrices) {
      const VolumeLayout& layout = kLayouts[++seed % 2];
      const auto src = sourceFor<TypeParam>(scene.size, seed, layout);
      for (const int32_t code : kCodes) {
        GuardedVolume<TypeParam> dst({15, 9, 7}, kBackground, layout), expected(dst.size(), kBackground);
        ASSERT_EQ(warpAffine(src, scene.region, dst, kDstRegion, matrix, code), StatusOk);
        ASSERT_TRUE(exact::warpAffine(src, scene.region, expected, kDstRegion, matrix, code));
        EXPECT_EQ(exact::difference(dst, expected), "")
            << scene.name << ", matrix " << &matrix - kWarpMatrices << ", code " << code;
      }
    }
  }
}

TYPED_TEST(ExactWarp, MatchesTheModelOnAnyTeam) {
  const Scene scene{"inner region", {12, 11, 10}, {1, 2, 1, 9, 8, 8}};
  const auto src = sourceFor<TypeParam>(scene.size, 9);
  // Two threads share 33 planes in runs of two, the last of them cut to one plane; the plane after it
  // maps inside the source.
  const AffineCoeffs3D deep{{{1.9, 0.4, -0.3, 1.2}, {-0.2, 1.3, 0.25, 1.1}, {0.15, -0.1, 4.5, 0.3}}};
  const struct {
    int32_t threads;
    Cuboid dstRegion;
    const AffineCoeffs3D& matrix;
  } cases[] = {{4, {1, 0, 2, 16, 16, 17}, kWarpMatrices[0]},
               {4, {0, 1, 3, 16, 15, 16}, kWarpMatrices[0]},
               {2, {0, 0, 1, 16, 16, 33}, deep}};
  for (const auto& [threads, dstRegion, matrix] : cases) {
    for (const int32_t code : {InterNearest, InterLinear, InterCubicBC}) {
      const ScopedThreadCount team(threads);
      GuardedVolume<TypeParam> dst({17, 17, 35}, kBackground), expected(dst.size(), kBackground);
      ASSERT_EQ(warpAffine(src, scene.region, dst, dstRegion, matrix, code), StatusOk);
      ASSERT_TRUE(exact::warpAffine(src, scene.region, expected, dstRegion, matrix, code));
      EXPECT_EQ(exact::difference(dst, expected), "") << dstRegion.height << ' ' << threads << ' ' << code;
    }
  }
}

TYPED_TEST(ExactWarp, TakesEachVoxelsPointFromItsOwnIndexes) {
  // Tenths summed along a row, a column or the planes drift from the products by a bit or two, and ties
  // then round the other way.
  const auto src = sourceFor<TypeParam>({8, 8, 8}, 4);
  const AffineCoeffs3D tenths{{{10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 10, 0}}};
  GuardedVolume<TypeParam> dst({71, 71, 71}, kBackground), expected(dst.size(), kBackground);
  for (const Cuboid dstRegion : {Cuboid{0, 0, 0, 71, 3, 3}, Cuboid{0, 0, 0, 3, 71, 3},
                                 Cuboid{0, 0, 0, 3, 3, 71}, Cuboid{7, 9, 11, 60, 2, 2}}) {
    ASSERT_EQ(warpAffine(src, kEverything, dst, dstRegion, tenths, InterNearest), StatusOk);
    ASSERT_TRUE(exact::warpAffine(src, kEverything, expected, dstRegion, tenths, InterNearest));
  }
  EXPECT_EQ(exact::difference(dst, expected), "");
}

TEST(ExactWarp, SumsEachPointInTheStatedOrder) {
  // x = ((a01 Y + a03) + a02 Z) + a00 X lands exactly on a tie or a bound, which any other order misses
  // by a step. The matrix is triangular, so that its inverse holds these tenths exactly.
  GuardedVolume<uint8_t> src({8, 8, 8});
  src.generate([](int x, int, int) { return 10 + x; });
  const struct {
    double a01, a02, a03;
    int y, z;
    Cuboid region;
    int value;
  } cases[] = {
      {0.1, 0.3, 0.4, 2, 3, kEverything, 12},         // 1.5, not 1.4999999999999998
      {0.1, 0.2, 0.3, 1, 3, {0, 0, 0, 2, 8, 8}, 11},  // 1, not 1.0000000000000002
      {0.1, 0.1, 0.7, 1, 2, {1, 0, 0, 7, 8, 8}, 11},  // 1, not 0.9999999999999999
  };
  for (const auto& c : cases) {
    const AffineCoeffs3D matrix{{{1, -c.a01, -c.a02, -c.a03}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    GuardedVolume<uint8_t> dst({1, 8, 8}, kBackground);
    ASSERT_EQ(warpAffine(src, c.region, dst, {0, c.y, c.z, 1, 1, 1}, matrix, InterNearest), StatusOk);
    EXPECT_EQ(dst(0, c.y, c.z), c.value) << c.a01 << ' ' << c.a02 << ' ' << c.a03;
  }
}

TEST(ExactWarp, WritesAPointOnABoundButNotOneAStepBeyond) {
  // x = X + s: with s the step above 4 (2^-50), voxel 5 is a step past xMax = 5, voxel 4 inside.
  const GuardedVolume<uint8_t> src({8, 4, 4}, 1);
  const Cuboid region{2, 0, 0, 4, 4, 4};
  const struct {
    double shift;
    std::array<uint8_t, 8> row;
  } cases[] = {
      {0, {kBackground, kBackground, 1, 1, 1, 1, kBackground, kBackground}},
      {0x1p-50, {kBackground, kBackground, 1, 1, 1, kBackground, kBackground, kBackground}},
      {-0x1p-51, {kBackground, kBackground, kBackground, 1, 1, 1, kBackground, kBackground}},
  };
  for (const auto& c : cases) {
    for (const int32_t code : kCodes) {
      GuardedVolume<uint8_t> dst({8, 1, 1}, kBackground);
      const AffineCoeffs3D shift{{{1, 0, 0, -c.shift}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
      ASSERT_EQ(warpAffine(src, region, dst, dst.whole(), shift, code), StatusOk);
      EXPECT_THAT(dst.values(), testing::ElementsAreArray(c.row)) << c.shift << ' ' << code;
    }
  }
}

TEST(ExactWarp, KeepsAPointADoubleStepBelowARowInTheCellBeforeIt) {
  // Along source rows y and z are truncated in doubles: Y - 2^-30 lies in the cell below Y, at a float
  // fraction of 1, so the first row or plane it reads weighs 0, and an infinity there gives NaN. From Y
  // itself that row or plane is not read.
  const struct {
    int32_t code;
    int axis;      // 1 for y, 2 for z
    int infinite;  // the row or plane that holds infinities
  } cases[] = {{InterLinear, 1, 2},     {InterLinear, 2, 2}, {InterCatmullRom, 1, 1},
               {InterCatmullRom, 2, 1}, {InterCubic, 1, 1},  {InterCubic, 2, 1}};
  for (const auto& c : cases) {
    GuardedVolume<float> src({8, 8, 8});
    src.generate([&](int, int y, int z) { return (c.axis == 1 ? y : z) == c.infinite ? kInfinity : 1.0f; });
    for (const double shift : {0.0, 0x1p-30}) {
      AffineCoeffs3D matrix = kIdentity;
      matrix.c[c.axis][3] = shift;
      GuardedVolume<float> dst({8, 8, 8}, kBackground);
      ASSERT_EQ(warpAffine(src, kEverything, dst, {1, 3, 3, 5, 1, 1}, matrix, c.code), StatusOk);
      for (int x = 1; x <= 5; ++x) {
        if (shift == 0) {
          EXPECT_EQ(dst(x, 3, 3), 1.0f) << c.code << ' ' << c.axis << ' ' << x;
        } else {
          EXPECT_TRUE(std::isnan(dst(x, 3, 3))) << c.code << ' ' << c.axis << ' ' << x;
        }
      }
    }
  }
}

TEST(ExactWarp, RefusesEachNullPointerFirst) {
  // Every other argument is wrong too, and the pointer is reported before it.
  const GuardedVolume<uint8_t> src({4, 4, 4});
  GuardedVolume<uint8_t> dst({2, 2, 2}, kBackground);
  const GuardedVolume<float> map(dst.size());
  for (int missing = 0; missing < 5; ++missing) {
    const auto given = [&](auto pointer, int place) { return place == missing ? nullptr : pointer; };
    EXPECT_EQ(zelrRemap_8u_C1PV(given(src.planes(), 0), {0, 4, 4}, src.step(), {0, 0, 0, 0, 1, 1},
                                given(map.planes(), 1), given(map.planes(), 2), given(map.planes(), 3),
                                map.step(), given(dst.planes(), 4), dst.step(), {2, 0, 2}, 3),
              StatusNullPointer)
        << missing;
    if (missing < 3) {
      EXPECT_EQ(zelrWarpAffine_8u_C1PV(given(src.planes(), 0), {0, 4, 4}, src.step(), {0, 0, 0, 0, 1, 1},
                                       given(dst.planes(), 1), dst.step(), {0, 0, 0, 1, 0, 1},
                                       given(&kIdentity, 2), 3),
                StatusNullPointer)
          << missing;
    }
  }
  EXPECT_THAT(dst.values(), testing::Each(kBackground));
}

TEST(ExactWarp, FindsNoOverlapForARegionThatStartsOnAFarFace) {
  // The last voxel along an axis is the last start that overlaps the source.
  const GuardedVolume<uint8_t> src({5, 6, 7}, 1);
  const Maps maps({2, 2, 2}, [](int, int, int) { return Point{1, 1, 1}; });
  for (int axis = 0; axis < 3; ++axis) {
    for (const int beyond : {0, 1}) {
      Cuboid region{0, 0, 0, 9, 9, 9};
      int32_t* start[] = {&region.x, &region.y, &region.z};
      *start[axis] = std::array{5, 6, 7}[axis] - 1 + beyond;
      const StatusCode status = beyond ? StatusNoVolumeOverlap : StatusOk;
      GuardedVolume<uint8_t> dst({2, 2, 2}, kBackground);
      EXPECT_EQ(warpAffine(src, region, dst, dst.whole(), kIdentity, InterNearest), status) << axis;
      EXPECT_EQ(remap(src, region, maps, dst, InterNearest), status) << axis;
    }
  }
}

TEST(ExactWarp, RefusesOtherCodesAndRegionsThatStartBeforeTheSource) {
  const GuardedVolume<uint8_t> src({5, 6, 7}, 1);
  const Maps maps({2, 2, 2}, [](int, int, int) { return Point{1, 1, 1}; });
  GuardedVolume<uint8_t> dst({2, 2, 2}, kBackground);
  int32_t size = -1;
  for (const int32_t code : {-1, 0, 3, 8, 16, InterLinear | 0x40000000}) {
    EXPECT_EQ(warpAffine(src, kEverything, dst, dst.whole(), kIdentity, code), StatusBadInterpolation)
        << code;
    EXPECT_EQ(remap(src, kEverything, maps, dst, code), StatusBadInterpolation) << code;
    EXPECT_EQ(zelrWarpAffineGetBufSize(kEverything, dst.whole(), 1, code, &size), StatusBadInterpolation);
  }
  for (const Cuboid region : {Cuboid{-1, 0, 0, 9, 9, 9}, Cuboid{0, -1, 0, 9, 9, 9}, Cuboid{0, 0, -1, 9, 9, 9},
                              Cuboid{0, 0, 0, 9, 9, 0}, Cuboid{0, 0, 0, 9, 0, 9}, Cuboid{0, 0, 0, 0, 9, 9}}) {
    EXPECT_EQ(warpAffine(src, region, dst, dst.whole(), kIdentity, InterLinear), StatusBadSize);
    EXPECT_EQ(warpAffine(src, kEverything, dst, region, kIdentity, InterLinear), StatusBadSize);
    EXPECT_EQ(remap(src, region, maps, dst, InterLinear), StatusBadSize);
    EXPECT_EQ(zelrWarpAffineGetBufSize(region, dst.whole(), 1, InterLinear, &size), StatusBadSize);
    EXPECT_EQ(zelrWarpAffineGetBufSize(dst.whole(), region, 1, InterLinear, &size), StatusBadSize);
  }
  EXPECT_EQ(size, -1);
  EXPECT_THAT(dst.values(), testing::Each(kBackground));
}

/// One point of the remap of `src`, with old value kBackground.
template <class T>
T remapped(const GuardedVolume<T>& src, Point point, int32_t code, Cuboid region = kEverything) {
  GuardedVolume<T> dst({1, 1, 1}, kBackground);
  EXPECT_EQ(remap(src, region, Maps(dst.size(), [&](int, int, int) { return point; }), dst, code), StatusOk);
  return dst(0, 0, 0);
}

TEST(ExactRemap, ReadsNothingBeforeARegionOneVoxelThick) {
  // A point on the only index of a region along one axis has its trilinear cell start a voxel before it,
  // at a weight of 0: the infinities there are not read, or the voxel would be NaN.
  for (int axis = 0; axis < 3; ++axis) {
    GuardedVolume<float> src({6, 6, 6});
    src.generate([&](int x, int y, int z) { return std::array{x, y, z}[axis] == 2 ? kInfinity : 1.0f; });
    Cuboid region = kEverything;
    std::array{&region.x, &region.y, &region.z}[axis][0] = 3;
    std::array{&region.width, &region.height, &region.depth}[axis][0] = 1;
    EXPECT_EQ(remapped(src, {3, 3, 3}, InterLinear, region), 1.0f) << axis;
    GuardedVolume<float> dst(src.size(), kBackground);
    ASSERT_EQ(warpAffine(src, region, dst, dst.whole(), kIdentity, InterLinear), StatusOk);
    EXPECT_THAT(dst.values(), testing::Each(testing::AnyOf(1.0f, static_cast<float>(kBackground)))) << axis;
    EXPECT_EQ(dst(3, 3, 3), 1.0f) << axis;
  }
}

TEST(ExactRemap, KeepsTheSignOfAZeroFraction) {
  // Plane 0 holds -0 and the others 1. At z = -0 the fraction is -0, and the trilinear blend
  // -0 * (1 - f) + 1 * f is -0. The signed zeros of this matrix give its inverse a z row of -0, -0, -1,
  // -0, so the warp's rows, which follow source rows, start and stay at z = -0 in the plane z = 0.
  GuardedVolume<float> src({6, 6, 6});
  src.generate([](int, int, int z) { return z == 0 ? -0.0f : 1.0f; });
  EXPECT_TRUE(std::signbit(remapped(src, {2, 3, -0.0}, InterLinear)));
  const AffineCoeffs3D mirror{{{1, -0.0, 0, 0}, {0, 1, 0, -0.0}, {-0.0, -0.0, -1, -0.0}}};
  GuardedVolume<float> dst(src.size(), kBackground);
  ASSERT_EQ(warpAffine(src, kEverything, dst, dst.whole(), mirror, InterLinear), StatusOk);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_TRUE(dst(x, y, 0) == 0 && std::signbit(dst(x, y, 0))) << x << ' ' << y << ": " << dst(x, y, 0);
    }
  }
}

TEST(ExactRemap, GivesTheWorkedValues) {
  // At this fraction the Lagrange weight of the tap at +1 is 0.49999994, just below a half. The border
  // path adds 0.5000001 before it truncates, and writes 1; the interior rounds to nearest, and writes 0.
  constexpr float kFraction = 0x1.c7bap-2f;
  ASSERT_EQ(exact::weightsOf(InterCubic, kFraction)[2], 0.49999994f);
  GuardedVolume<uint16_t> spike({6, 6, 6});
  spike(1, 3, 3) = 1;
  EXPECT_EQ(remapped(spike, {kFraction, 3, 3}, InterCubic), 1);
  spike(2, 3, 3) = 1;
  spike(1, 3, 3) = 0;
  EXPECT_EQ(remapped(spike, {1 + kFraction, 3, 3}, InterCubic), 0);

  // Just below a half the border path's sum stays below the next integer in doubles, though in floats
  // it would round up to it.
  const struct {
    int32_t code;
    float fraction;
    uint16_t voxel;
    float value;
    uint16_t result;
  } nearHalves[] = {
      {InterCubic, 0x1.c7b9fcp-2f, 1, 0.499999851f, 0},
      {InterCubic, 0x1.5a1a5p-1f, 2, 1.49999988f, 1},
      {InterCubic, 0x1.8770d6p-1f, 3, 2.49999976f, 2},
      {InterCatmullRom, 0x1.4961ep-1f, 2, 1.49999988f, 1},
  };
  for (const auto& c : nearHalves) {
    GuardedVolume<uint16_t> one({6, 6, 6});
    one(1, 3, 3) = c.voxel;
    ASSERT_EQ(exact::weightsOf(c.code, c.fraction)[2] * c.voxel, c.value) << c.fraction;
    EXPECT_EQ(remapped(one, {c.fraction, 3, 3}, c.code), c.result) << c.fraction;
  }

  // Ties: trilinear rounds to even; the cubic rounds to even inside, up at a border.
  GuardedVolume<uint8_t> steps({6, 6, 6});
  steps.generate([](int x, int, int) { return std::array{2, 2, 2, 3, 3, 4}[x]; });
  const struct {
    Point point;
    int32_t code;
    uint8_t value;
  } cases[] = {
      {{2.5, 2, 2}, InterLinear, 2},     {{4.5, 2, 2}, InterLinear, 4},     {{2.5, 2, 2}, InterNearest, 2},
      {{3.5, 2, 2}, InterNearest, 3},    {{2.5, 0, 2}, InterCubic, 3},      {{2.5, 1, 2}, InterCubic, 2},
      {{2.5, 3, 2}, InterCubic, 2},      {{2.5, 4, 2}, InterCubic, 3},      {{2.5, 5, 2}, InterCubic, 3},
      {{2.5, 2, 0}, InterCatmullRom, 3}, {{2.5, 2, 1}, InterCatmullRom, 2}, {{2.5, 2, 4}, InterCatmullRom, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remapped(steps, c.point, c.code), c.value)
        << c.point[0] << ' ' << c.point[1] << ' ' << c.point[2];
  }
}

TEST(CubicTables, HoldTheirKernelsRoundedOnce) {
  for (const int32_t code : {InterCubic, InterBSpline, InterCatmullRom, InterCubicBC}) {
    EXPECT_EQ(warp::cubicTableOf(code).entries, exact::tableFor(code)) << code;
  }
}

TEST(CubicTables, GiveTheWeightsOfTheirEntries) {
  // Fractions on and around the entries, where the table's steps end, and between them.
  std::vector<float> fractions;
  for (int entry = 0; entry <= 100; ++entry) {
    const float at = static_cast<float>(entry) / 100;
    fractions.push_back(at);
    float below = at, above = at;
    for (int k = 0; k < 40; ++k) {
      fractions.push_back(below = std::nextafter(below, -1.0f));
      fractions.push_back(above = std::nextafter(above, 2.0f));
    }
    fractions.push_back(at + 0.00499f);
  }
  for (const int32_t code : {InterCubic, InterBSpline, InterCatmullRom, InterCubicBC}) {
    for (size_t i = 0; i + kLanes <= fractions.size(); i += kLanes) {
      const Float4 four = Float4::load(&fractions[i]);
      Float4 weights[kLanes];
      warp::cubicWeights(warp::cubicTableOf(code), four, weights);
      for (int lane = 0; lane < kLanes; ++lane) {
        const float f = fractions[i + lane];
        if (!(f >= 0 && f <= 1)) continue;
        const std::array<float, 4> expected = exact::weightsOf(code, f);
        for (int tap = 0; tap < 4; ++tap) {
          ASSERT_EQ(std::bit_cast<uint32_t>(weights[lane][tap]), std::bit_cast<uint32_t>(expected[tap]))
              << code << ' ' << f << ' ' << tap;
        }
      }
    }
  }
}

/// The first test of the matrix, as the warp states it: rows 1 and 2 are proportional when each minor of
/// their first three columns vanishes, relative to its first product or, when that is tiny, absolutely.
bool hasProportionalRows(const AffineCoeffs3D& m) {
  const auto& c = m.c;
  const auto vanishes = [](double p, double q) {
    return std::abs(p) > 1e-200 ? std::abs((p - q) / p) <= 1e-10 : std::abs(q) <= 1e-10;
  };
  return vanishes(c[1][1] * c[2][2], c[1][2] * c[2][1]) && vanishes(c[1][0] * c[2][2], c[1][2] * c[2][0]) &&
         vanishes(c[1][0] * c[2][1], c[1][1] * c[2][0]);
}

/// The status of a 32f warp that stops at the first test of the matrix or, if that passes, at the code.
StatusCode preTestStatus(const AffineCoeffs3D& matrix) {
  static const GuardedVolume<float> src({4, 4, 4}), dst({2, 2, 2});
  return zelrWarpAffine_32f_C1PV(src.planes(), src.size(), src.step(), kEverything, dst.planes(), dst.step(),
                                 dst.whole(), &matrix, 3);
}

StatusCode warpStatus(const AffineCoeffs3D& matrix) {
  const GuardedVolume<uint16_t> src({4, 4, 4}), dst({2, 2, 2});
  return zelrWarpAffine_16u_C1PV(src.planes(), src.size(), src.step(), kEverything, dst.planes(), dst.step(),
                                 dst.whole(), &matrix, InterNearest);
}

AffineCoeffs3D withRows(std::array<double, 3> row1, std::array<double, 3> row2) {
  return {{{1, 0, 0, 0}, {row1[0], row1[1], row1[2], 5}, {row2[0], row2[1], row2[2], -5}}};
}

TEST(WarpMatrix, RefusesRowsThatAreProportionalToTheLastTolerance) {
  const double up = std::nextafter(1e-10, 1.0), tinyUp = std::nextafter(1e-200, 1.0);
  const struct {
    AffineCoeffs3D matrix;
    bool proportional;
  } cases[] = {
      // A first product of at most 1e-200 leaves the second to be at most 1e-10 itself.
      {withRows({0, 1, 1}, {0, 1e-10, 1e-200}), true},
      {withRows({0, 1, 1}, {0, up, 1e-200}), false},
      {withRows({0, 1, 1}, {0, 1e-10, tinyUp}), false},
      {withRows({0, 1, 1}, {0, -1e-10, -1e-200}), true},
      // Above it, the difference relative to the first product.
      {withRows({0, 1, 1}, {0, 1, 1 + 0.9e-10}), true},
      {withRows({0, 1, 1}, {0, 1, 1 + 1.1e-10}), false},
      {withRows({0, -1e6, 1}, {0, -1e6, 1 - 0.9e-10}), true},
      {withRows({0, 1e6, 1}, {0, 1e6, 1 - 1.1e-10}), false},
      // Each minor alone decides.
      {withRows({1, 0, 0}, {0, 0, 1}), false},
      {withRows({1, 0, 0}, {0, 1, 0}), false},
      {withRows({0, 1, 0}, {1, 0, 0}), false},
      {withRows({0, 0, 1}, {1, 0, 0}), false},
      {withRows({2, 3, 4}, {4, 6, 8}), true},
      {withRows({2, 3, 4}, {4, 6, 8.5}), false},
      {withRows({2, 3, 4}, {4, 6.5, 8}), false},
      {withRows({2, 3, 4}, {4.5, 6, 8}), false},
      {withRows({0, 0, 0}, {7, 8, 9}), true},
      // Relative to the first product, not the second: 5e5 / 5e15 is 1e-10, 5e5 / (5e15 - 5e5) is above it.
      {withRows({0, 5e15, 5e15 - 5e5}, {0, 1, 1}), true},
      {withRows({0, 5e15 - 5e5, 5e15}, {0, 1, 1}), false},
      // The second and the third minor with a first product of 0 and a second of 1e-10.
      {withRows({0, 0, 1}, {1e-10, 0, 0}), true},
      {withRows({0, 1, 0}, {1e-10, 0, 0}), true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(hasProportionalRows(c.matrix), c.proportional) << &c - cases;
    EXPECT_EQ(preTestStatus(c.matrix), c.proportional ? StatusSingularMatrix : StatusBadInterpolation)
        << &c - cases;
  }
  // Small integers, often proportional.
  Random random;
  for (int i = 0; i < 3000; ++i) {
    std::array<double, 3> row1, row2;
    const int factor = random.between(-2, 2);
    for (int k = 0; k < 3; ++k) {
      row1[k] = random.between(-2, 2);
      row2[k] = random.between(0, 3) == 0 ? random.between(-2, 2) : factor * row1[k];
    }
    const AffineCoeffs3D matrix = withRows(row1, row2);
    EXPECT_EQ(preTestStatus(matrix),
              hasProportionalRows(matrix) ? StatusSingularMatrix : StatusBadInterpolation)
        << row1[0] << ' ' << row1[1] << ' ' << row1[2] << " / " << row2[0] << ' ' << row2[1] << ' '
        << row2[2];
  }
}

TEST(WarpMatrix, RefusesADeterminantBelow1e10InMagnitude) {
  const double below = std::nextafter(kDet, 0.0);
  const struct {
    double c00, c22;
    StatusCode status;
  } cases[] = {
      {1, kDet, StatusOk},
      {1, -kDet, StatusOk},
      {1, below, StatusSingularMatrix},
      {-1, below, StatusSingularMatrix},
      {1e-12, 99, StatusSingularMatrix},
      {1e-12, 100, StatusOk},  // 1e-10 exactly
      // Not a number is not below the tolerance, and no entry is tested for one.
      {kNaN, 1, StatusOk},
      {1, kNaN, StatusOk},
  };
  for (const auto& c : cases) {
    const AffineCoeffs3D matrix{{{c.c00, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, c.c22, 0}}};
    EXPECT_EQ(warpStatus(matrix), c.status) << c.c00 << ' ' << c.c22;
  }
}

TEST(WarpMatrix, InvertsTermByTerm) {
  Random random;
  for (int i = 0; i < 500; ++i) {
    AffineCoeffs3D matrix;
    for (auto& row : matrix.c) {
      for (double& entry : row) entry = random.between(-3.0, 3.0);
    }
    AffineCoeffs3D inverse{};
    const std::optional<AffineCoeffs3D> expected = exact::inverseOf(matrix);
    ASSERT_EQ(warp::m6_ownrGetInverseMatrix(&matrix, &inverse), expected ? StatusOk : StatusSingularMatrix);
    if (!expected) continue;
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(std::bit_cast<uint64_t>(inverse.c[r][k]), std::bit_cast<uint64_t>(expected->c[r][k]))
            << i << ": " << r << ' ' << k;
      }
    }
  }
}

constexpr int32_t kImageCodes[] = {InterNearest, InterLinear, InterCubic, InterCatmullRom};

template <class T>
class ExactOnePlane : public testing::Test {};
TYPED_TEST_SUITE(ExactOnePlane, VoxelTypes);

TYPED_TEST(ExactOnePlane, GivesTheImageRemapsBits) {
  const auto entry = std::get<sizeof(TypeParam) / 2>(
      std::tuple(&image::m6_zeliRemap_8u_C1R, &image::m6_zeliRemap_16u_C1R, &image::m6_zeliRemap_32f_C1R));
  const auto src = sourceFor<TypeParam>({9, 8, 1}, 2, {.rowPadding = 3});
  const Cuboid region{1, 2, 7, 6, 50, 1};
  const Maps maps({12, 7, 3}, [](int x, int y, int z) {
    return Point{0.37 * x + 0.21 * y + z, 0.43 * y - 0.11 * x + 1.5, kNaN};
  });
  for (const int32_t code : kImageCodes) {
    GuardedVolume<TypeParam> dst(maps.x.size(), kBackground), expected(maps.x.size(), kBackground);
    ASSERT_EQ(remap(src, region, maps, dst, code), StatusOk);
    ASSERT_EQ(entry(src.origin(), {9, 8}, src.step(), {1, 2, 6, 50}, maps.x.origin(), maps.x.step(),
                    maps.y.origin(), maps.y.step(), expected.origin(), expected.step(), {12, 7}, code),
              StatusOk);
    EXPECT_EQ(exact::difference(dst, expected), "") << code;
  }
}

TYPED_TEST(ExactOnePlane, GivesTheImageWarpsBits) {
  const auto entry = std::get<sizeof(TypeParam) / 2>(std::tuple(&image::m6_zeliWarpAffine_8u_C1R,
                                                                &image::m6_zeliWarpAffine_16u_C1R,
                                                                &image::m6_zeliWarpAffine_32f_C1R));
  const auto src = sourceFor<TypeParam>({9, 8, 1}, 3, {.rowPadding = 3});
  const Cuboid region{1, 2, 7, 7, 50, 1};
  const AffineCoeffs3D matrix{{{1.1, 0.3, 5, 2.5}, {-0.2, 0.9, 6, 1.75}, {0.5, 0.25, 1, 40}}};
  for (const int32_t code : kImageCodes) {
    GuardedVolume<TypeParam> dst({12, 10, 3}, kBackground), expected(dst.size(), kBackground);
    ASSERT_EQ(warpAffine(src, region, dst, {1, 0, 2, 11, 9, 1}, matrix, code), StatusOk);
    ASSERT_EQ(entry(src.origin(), {9, 8}, src.step(), {1, 2, 7, 50}, expected.origin(), expected.step(),
                    {1, 0, 11, 9}, {1.1, 0.3, 2.5, -0.2, 0.9, 1.75}, code),
              StatusOk);
    EXPECT_EQ(exact::difference(dst, expected), "") << code;
  }
}

}  // namespace
}  // namespace zel::test
