/*
 * Compares the volume remap with the double-precision model over random maps, then pins down what
 * the model's tolerance or its small scenes cannot show. Random coordinates go into a Maps, which
 * drives both the remap and the model, so the two see the same floats. Separate tests fix the
 * direction of ties, non-finite values, very large coordinates, odd byte steps, the order of
 * argument checks and independence from the thread count. The last two tests look directly at the
 * kernel tables and weights behind the cubic modes.
 */
#include <cstring>

#include "reference.h"
#include "support/test_core.h"
#include "volume/warp/cubic_tables.h"

namespace zel::test {
namespace {

/// Mostly inside the region, often on a face or a tie, sometimes just outside or wild.
double coordinate(Random& random, int first, int extent, int size) {
  const auto low = static_cast<float>(first),
             high = static_cast<float>(first + std::min(extent, size - first) - 1);
  // Both faces are listed twice to come up more often. The nextafter entries lie one float
  // outside, the nearest miss there can be.
  const float special[] = {
      low, high, low, high, std::nextafter(low, -1.0f), std::nextafter(high, 99.0f), kNaN, kInfinity, -3e30f};
  const int kind = random.between(0, 39);
  // Of the 40 kinds, 0 to 8 pick a special value, 9 to 15 round to a half voxel and the rest stay
  // as drawn. Rounding takes 2.3 to 2.5 and cannot leave the region, whose bounds are whole.
  if (kind < std::ssize(special)) return special[kind];
  const float inside = random.between(low, high);
  return kind < 16 ? std::round(inside * 2) / 2 : inside;
}

Maps randomMaps(VolumeSize dstSize, const Scene& scene, VolumeLayout layout = {}) {
  Random random;
  const Cuboid& box = scene.region;
  const auto pointAt = [&](int, int, int) {
    // Braces fix the evaluation order, so x, y and z are drawn in that order with any compiler.
    return Point{coordinate(random, box.x, box.width, scene.size.width),
                 coordinate(random, box.y, box.height, scene.size.height),
                 coordinate(random, box.z, box.depth, scene.size.depth)};
  };
  return {dstSize, pointAt, layout};
}

template <class T>
T sampleAt(const GuardedVolume<T>& src, Point point, int32_t code, Cuboid region = kEverything) {
  // The background comes back if the point is outside the region.
  GuardedVolume<T> dst({1, 1, 1}, kBackground);
  EXPECT_EQ(remap(src, region, Maps(dst.size(), [&](int, int, int) { return point; }), dst, code), StatusOk);
  return dst(0, 0, 0);
}

template <class T>
class VolumeRemap : public testing::Test {};
TYPED_TEST_SUITE(VolumeRemap, VoxelTypes);

TYPED_TEST(VolumeRemap, MatchesTheModel) {
  for (const Scene& scene : kScenes) {
    for (const VolumeLayout& layout : kLayouts) {
      const auto src = noise<TypeParam>(scene.size, layout);
      // Both widths are odd, so rows never divide evenly into vectors.
      const Maps maps = randomMaps({layout.reversed ? 17 : 71, 5, 3}, scene, layout);
      for (const int32_t code : kCodes) {
        GuardedVolume<TypeParam> dst(maps.x.size(), kBackground, layout);
        ASSERT_EQ(remap(src, scene.region, maps, dst, code), StatusOk);
        EXPECT_TRUE(matchesModel(dst, src, scene.region, maps, code)) << scene.name;
      }
    }
  }
}

TEST(VolumeRemap, GivesTheSameVoxelsOnAnyTeam) {
  const auto src = noise<float>(kScenes[0].size);
  const Maps maps = randomMaps({16, 16, 18}, kScenes[0]);
  const auto onTeam = [&](int32_t threads) {
    const ScopedThreadCount team(threads);
    GuardedVolume<float> dst(maps.x.size(), kBackground);
    EXPECT_EQ(remap(src, kEverything, maps, dst, InterCubic), StatusOk);
    return dst.values();
  };
  // Compared exactly, without a tolerance. Four threads do not divide the 18 planes evenly, and 19
  // outnumber them.
  for (const int32_t threads : {4, 19}) EXPECT_EQ(onTeam(threads), onTeam(1)) << threads;
}

TEST(VolumeRemap, RoundsTiesToEvenExceptWhereCubicTapsAreClamped) {
  GuardedVolume<uint8_t> src({6, 6, 6});
  src.generate([](int x, int, int) { return std::array{2, 2, 2, 3, 3, 4}[x]; });
  // The blend is (2 + 3) / 2 = 2.5, which goes down to 2; the next one is 3.5, which goes up to 4.
  // Both results are even.
  EXPECT_EQ(sampleAt(src, {2.5, 2, 2}, InterLinear), 2);
  EXPECT_EQ(sampleAt(src, {4.5, 2, 2}, InterLinear), 4);
  // Along x the taps 2, 2, 3, 3 have weights -1/16, 9/16, 9/16, -1/16, again 2.5. Rows 1 and 3
  // have all four y taps inside and give 2. Rows 0, 4 and 5 need a clamped tap and give 3, even
  // though such taps have no weight at a whole y or repeat the same value. The model's tolerance
  // would accept either result.
  for (const auto& [y, expected] : {std::pair{0, 3}, {1, 2}, {3, 2}, {4, 3}, {5, 3}}) {
    EXPECT_EQ(sampleAt(src, {2.5, 1.0 * y, 2}, InterCubic), expected) << y;
  }
}

TEST(VolumeRemap, PassesOnValuesThatAreNotFinite) {
  constexpr uint32_t kSignallingNaN = 0x7f800123;
  GuardedVolume<float> src({3, 3, 3}, kInfinity), dst({1, 1, 1});
  // The region is one plane deep, so the second z tap has weight 0, and 0 times infinity is NaN. A
  // blend of the form a + (b - a) * t would also yield NaN, from infinity minus infinity.
  EXPECT_EQ(sampleAt(src, {0.5, 0.5, 1}, InterLinear, {0, 0, 1, 3, 3, 1}), kInfinity);

  std::memcpy(&src(1, 1, 1), &kSignallingNaN, sizeof(float));
  remap(src, kEverything, Maps(dst.size(), [](int, int, int) { return Point{1, 1, 1}; }), dst, InterNearest);
  // Compares bits because a NaN never equals itself. Arithmetic on the value would set its quiet
  // bit, so nearest has to copy it untouched.
  EXPECT_EQ(std::memcmp(&dst(0, 0, 0), &kSignallingNaN, sizeof(float)), 0);
}

TEST(VolumeRemap, KeepsToARegionWhoseBoundsHaveNoFloat) {
  // The region's first column, 2^24 + 1, is nearest to the float below it, and its last to the one above.
  constexpr int32_t kBase = 1 << 24;
  const GuardedArray<uint8_t> row(kBase + 4);
  row[kBase + 2] = 5;
  // Both planes share one row of about 16 MiB. The depth of 2 keeps the call away from the image
  // engine, and the steps can be 0 because there is a single row.
  const uint8_t* const planes[] = {row.data(), row.data()};
  const Maps maps({3, 1, 1}, [](int x, int, int) { return Point{kBase + 2.0 * x, 0, 0}; });
  GuardedVolume<uint8_t> dst(maps.x.size(), kBackground);
  // Clipping leaves columns 2^24 + 1 to 2^24 + 3, so only the middle point, 2^24 + 2, is inside.
  // Bounds rounded to float would be 2^24 and 2^24 + 4, which would admit all three points and
  // read one column past the row.
  ASSERT_EQ(zelrRemap_8u_C1PV(planes, {kBase + 4, 1, 2}, 0, {kBase + 1, 0, 0, 9, 1, 2}, maps.x.planes(),
                              maps.y.planes(), maps.z.planes(), 0, dst.planes(), 0, dst.size(), InterNearest),
            StatusOk);
  EXPECT_THAT(dst.values(), testing::ElementsAre(kBackground, 5, kBackground));
}

TEST(VolumeRemap, ShiftsTheStepToElementsRoundingDown) {
  // A step of -2n + 1 bytes is -n 16-bit elements, and -4n + 1 bytes -n floats: the shift rounds toward
  // minus infinity, where a division would give -n + 1. The warp converts it in the same way.
  const auto copies = [](auto zero) {
    using T = decltype(zero);
    const auto src = noise<T>({5, 4, 3}, {.rowPadding = 2, .reversed = true});
    // For example, -14 + 1 = -13 bytes shifts to -7 16-bit elements, where dividing by 2 gives -6.
    const int32_t step = src.step() + 1;
    const Maps maps(src.size(), [](int x, int y, int z) { return Point{1.0 * x, 1.0 * y, 1.0 * z}; });
    GuardedVolume<T> remapped(src.size(), kBackground), warped(src.size(), kBackground);
    const auto remapEntry = std::get<sizeof(T) / 4>(std::tuple(&zelrRemap_16u_C1PV, &zelrRemap_32f_C1PV));
    const auto warpEntry =
        std::get<sizeof(T) / 4>(std::tuple(&zelrWarpAffine_16u_C1PV, &zelrWarpAffine_32f_C1PV));
    EXPECT_EQ(remapEntry(src.planes(), src.size(), step, kEverything, maps.x.planes(), maps.y.planes(),
                         maps.z.planes(), maps.x.step(), remapped.planes(), remapped.step(), remapped.size(),
                         InterNearest),
              StatusOk);
    EXPECT_EQ(warpEntry(src.planes(), src.size(), step, kEverything, warped.planes(), warped.step(),
                        warped.whole(), &kIdentity, InterNearest),
              StatusOk);
    // Nearest sampling at whole coordinates copies the source, so a wrongly converted step would
    // show as displaced rows.
    EXPECT_EQ(remapped.values(), src.values()) << sizeof(T);
    EXPECT_EQ(warped.values(), src.values()) << sizeof(T);
  };
  copies(uint16_t{});
  copies(float{});
}

TEST(VolumeRemap, ChecksItsArgumentsInOrder) {
  const GuardedVolume<uint8_t> src({4, 4, 4}), dst({2, 2, 2}, kBackground);
  const GuardedVolume<float> map(dst.size());
  // Everything starts out wrong, and each step mends what the last one reported.
  const float* const* zMap = nullptr;
  VolumeSize srcSize{4, 0, 4}, dstSize = dst.size();
  Cuboid region{0, 0, 4, 1, 1, 1};
  int32_t code = 3;
  // Captures by reference, so each call sees the arguments as mended so far.
  const auto status = [&] {
    return zelrRemap_8u_C1PV(src.planes(), srcSize, src.step(), region, map.planes(), map.planes(), zMap,
                             map.step(), dst.planes(), dst.step(), dstSize, code);
  };
  EXPECT_EQ(status(), StatusNullPointer);
  zMap = map.planes();
  EXPECT_EQ(status(), StatusBadSize);
  // The next size error is introduced only as the last one is mended. Three faults share
  // StatusBadSize, and this way each is shown to cause it alone.
  srcSize.height = 4, region.x = -1;
  EXPECT_EQ(status(), StatusBadSize);
  region.x = 0, dstSize.depth = 0;
  EXPECT_EQ(status(), StatusBadSize);
  dstSize.depth = 2;
  EXPECT_EQ(status(), StatusBadInterpolation);
  code = InterCubicBC;
  // The region has started at plane 4 of 4 since the beginning, so overlap is checked after
  // everything else here.
  EXPECT_EQ(status(), StatusNoVolumeOverlap);
  EXPECT_THAT(dst.values(), testing::Each(kBackground));
}

TEST(CubicTables, SampleTheirKernels) {
  for (const int32_t code : {InterCubic, InterBSpline, InterCatmullRom, InterCubicBC}) {
    const auto& table = warp::cubicTableOf(code).entries;
    for (size_t i = 0; i < table.size(); ++i) {
      const double exact = cubicKernel(code, static_cast<double>(i) / 100);
      // The tolerance is relative, so where the kernel is zero the entry must be exactly zero.
      EXPECT_NEAR(table[i], exact, std::abs(exact) * 0x1p-23) << code << ' ' << i;
    }
  }
}

TEST(CubicTables, StepsGiveTheSameWeightsAsEntries) {
  // The two ways can part only close to an entry.
  for (int entry = 0; entry <= 2 * warp::kEntriesPerVoxel; ++entry) {
    for (int offset = -200; offset <= 200; ++offset) {
      // Covers 2e-6 to either side of each entry in steps of 1e-8. Floats between 1 and 2 are
      // about 1.2e-7 apart, so none is skipped there. The absolute value serves entry 0, where the
      // offset may be negative.
      const float fraction = static_cast<float>(std::abs(entry / 100.0 + offset * 1e-8));
      Float4 weights[kLanes];
      warp::cubicWeights(warp::tblC2, Float4(0.123f, 0.5f, fraction, 0.987f), weights);
      // Slot 2 holds the fraction under test; the others are fillers. The match must be exact.
      ASSERT_TRUE((weights[2] == warp::cubicWeights(warp::tblC2, fraction)).all()) << fraction;
    }
  }
}

}  // namespace
}  // namespace zel::test
