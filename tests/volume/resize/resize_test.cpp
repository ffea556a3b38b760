#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/region.h"
#include "model.h"
#include "support/random.h"
#include "support/test_core.h"

namespace zel::test {
namespace {

constexpr int32_t kMethods[] = {InterNearest, InterLinear,     InterCubic,
                                InterBSpline, InterCatmullRom, InterCubicBC};
constexpr int kUntouched = 77;

template <class T>
constexpr auto kBlockResize = std::get<sizeof(T) / 2>(std::tuple(&zelrResize_8u_C1V, &zelrResize_16u_C1V,
                                                                 &zelrResize_32f_C1V));
template <class T>
constexpr auto kPlaneResize = std::get<sizeof(T) / 2>(std::tuple(&zelrResize_8u_C1PV, &zelrResize_16u_C1PV,
                                                                 &zelrResize_32f_C1PV));

struct Case {
  VolumeSize srcSize;
  Mapping map;
  Cuboid dstRegion;
  Cuboid srcRegion = {0, 0, 0, INT32_MAX, INT32_MAX, INT32_MAX};

  VolumeSize dstSize() const {
    return {dstRegion.x + dstRegion.width, dstRegion.y + dstRegion.height, dstRegion.z + dstRegion.depth};
  }
};

template <class T>
GuardedVolume<T> randomVolume(VolumeSize size, VolumeLayout layout = {}) {
  Random random;
  GuardedVolume<T> volume(size, 0, layout);
  volume.generate([&](int, int, int) { return random.value<T>(); });
  return volume;
}

/// Uses the function for the layout of `src`, and a work buffer of exactly the reported size.
template <class T>
StatusCode resize(const GuardedVolume<T>& src, GuardedVolume<T>& dst, const Case& c, int32_t method) {
  int32_t size = 0;
  EXPECT_EQ(zelrResizeGetBufSize(c.srcRegion, c.dstRegion, 1, method, &size), StatusOk);
  // Sizes are multiples of 64, so 63 bytes to spare give the start the worst alignment.
  GuardedArray<uint8_t> block(size + 63);
  uint8_t* const work = block.data();
  const auto& [f, s] = c.map;
  const StatusCode status =
      src.planeStep() != 0
          ? kBlockResize<T>(src.origin(), src.size(), src.step(), src.planeStep(), c.srcRegion, dst.origin(),
                            dst.step(), dst.planeStep(), c.dstRegion, f[0], f[1], f[2], s[0], s[1], s[2],
                            method, work)
          : kPlaneResize<T>(src.planes(), src.size(), src.step(), c.srcRegion, dst.planes(), dst.step(),
                            c.dstRegion, f[0], f[1], f[2], s[0], s[1], s[2], method, work);
  EXPECT_EQ(std::count(work + size, block.end(), 0), 63) << "wrote past the work buffer";
  return status;
}

template <class T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Every voxel of the box has the model's bits, and every other voxel keeps its value.
template <class T>
void expectMatchesModel(const GuardedVolume<T>& src, const GuardedVolume<T>& dst, const Case& c,
                        int32_t method) {
  const auto box = modelBox(c.srcSize, c.srcRegion, c.dstRegion, c.map);
  ASSERT_TRUE(box);
  const ResizeModel<T> model(src, c.map, *box, method);
  const auto inBox = [&](int x, int y, int z) {
    const int p[] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
      if (p[a] < (*box)[a][0] || p[a] >= (*box)[a][1]) return false;
    }
    return true;
  };
  int wrong = 0;
  dst.forEach([&](int x, int y, int z) {
    const T expected = inBox(x, y, z) ? model.at(x, y, z) : static_cast<T>(kUntouched);
    if (sameBits(dst(x, y, z), expected) || wrong++ > 2) return;
    ADD_FAILURE() << "method " << method << ", voxel " << x << ' ' << y << ' ' << z << ": " << +dst(x, y, z)
                  << " is not " << +expected << std::hexfloat << " (" << +dst(x, y, z) << " vs " << +expected
                  << ')';
  });
}

/// Resizes `src` and compares the result with the model.
template <class T>
GuardedVolume<T> resizeLikeModel(const GuardedVolume<T>& src, const Case& c, int32_t method,
                                 VolumeLayout layout = {}, int threads = 1) {
  GuardedVolume<T> dst(c.dstSize(), kUntouched, layout);
  const ScopedThreadCount team(threads);
  EXPECT_EQ(resize(src, dst, c, method), StatusOk);
  expectMatchesModel(src, dst, c, method);
  return dst;
}

template <class T>
void expectMatchesModel(const Case& c, int32_t method, VolumeLayout layout, int threads = 1) {
  resizeLikeModel(randomVolume<T>(c.srcSize, layout), c, method, layout, threads);
}

template <class T>
class Resize : public testing::Test {};
using VoxelTypes = testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(Resize, VoxelTypes);

TYPED_TEST(Resize, MatchesTheModel) {
  const std::pair<const char*, Case> cases[] = {
      {"same size", {{19, 6, 5}, {{1, 1, 1}}, {0, 0, 0, 19, 6, 5}}},
      {"enlarged", {{23, 7, 6}, {{1.5, 1.37, 2}}, {0, 0, 0, 36, 11, 13}}},
      {"shrunk", {{70, 19, 18}, {{0.6, 0.33, 0.25}}, {0, 0, 0, 42, 6, 5}}},
      {"halved, with ties", {{40, 8, 8}, {{0.5, 0.5, 0.5}}, {0, 0, 0, 20, 4, 4}}},
      {"shifted regions",
       {{30, 12, 9}, {{1.3, 0.8, 1.7}, {-3.4, 2.5, 0.3}}, {2, 1, 3, 30, 12, 8}, {4, 2, 1, 99, 7, 6}}},
      {"no frame", {{30, 9, 9}, {{1.2, 1.2, 1.2}}, {0, 0, 0, 36, 11, 11}, {3, 3, 3, 24, 3, 3}}},
      {"thick frame", {{4, 4, 4}, {{16, 13, 1.5}}, {0, 0, 0, 64, 52, 6}}},
      {"tall, one inner column", {{5, 90, 4}, {{1, 1, 1}, {-1, 0, 0}}, {0, 0, 0, 2, 90, 4}}},
      {"one voxel", {{1, 1, 1}, {{3, 3, 3}}, {0, 0, 0, 3, 3, 3}}},
      {"two voxels", {{2, 2, 2}, {{3, 2.5, 4}}, {0, 0, 0, 6, 5, 8}}},
      {"three voxels", {{3, 3, 3}, {{3, 2.5, 4}}, {0, 0, 0, 9, 8, 12}}},
      {"centre just past the edge",
       {{3, 3, 3}, {{0.16666666666, 0.16666666666, 0.16666666666}}, {0, 0, 0, 1, 1, 1}}},
      {"several strips", {{3000, 2, 1}, {{1.4, 0.5, 2}}, {0, 0, 0, 4200, 1, 2}}},
      // Each fraction lies 5e-12 short of a multiple of 1/4, less than the Q14 weights' tolerance.
      {"fractions just short of a weight step",
       {{12, 9, 7}, {{1, 1, 1}, {0.25 + 5e-12, 0.5 + 5e-12, 0.75 + 5e-12}}, {0, 0, 0, 12, 9, 7}}},
      // The first centre lands on 0 only if the offset loses the shift before it meets the centre.
      {"a shift that the offset absorbs",
       {{10, 7, 6}, {{1, 1, 1}, {0x3p-56, 0x3p-56, 0x3p-56}}, {0, 0, 0, 10, 7, 6}}},
      // Nearest centres just past a boundary: along x the tie-break taken from the sum of centre and offset
      // (not from the offset alone) keeps column 2 for the first; along y 5e-10 past it keeps the upper row.
      {"centres just past a boundary",
       {{12, 5, 4}, {{0.5, 1, 1}, {-0x1.000000006df37p-1, -0.5 - 5e-10, 0}}, {0, 0, 0, 5, 4, 4}}},
      // Within the tie-break, 5e-11 past a boundary, each nearest centre takes the lower voxel.
      {"centres within the tie-break of a boundary",
       {{7, 5, 4}, {{1, 1, 1}, {-0.5 - 5e-11, -0.5 - 5e-11, -0.5 - 5e-11}}, {0, 0, 0, 7, 5, 4}}},
      // The linear taps of eight bytes, or of four words, that span 16 bytes and one voxel more.
      {"taps one voxel past a vector, bytes", {{60, 3, 2}, {{0.4667, 1, 1}}, {0, 0, 0, 20, 3, 2}}},
      {"taps one voxel past a vector, words", {{60, 3, 2}, {{0.42862, 1, 1}}, {0, 0, 0, 20, 3, 2}}},
      // Every third position is a whole number only if the offset is the shift divided by the factor;
      // times the scale it lands a double step below, on the tap before with a fraction of 1.
      {"offsets one double step from a whole position",
       {{20, 20, 20}, {{3, 3, 3}, {-37, -37, -37}}, {0, 0, 0, 13, 13, 13}}},
  };
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    for (const int32_t method : kMethods) {
      expectMatchesModel<TypeParam>(c, method, {.guard = Guard::After});
      expectMatchesModel<TypeParam>(c, method, {Guard::Before, 3, true, true});
    }
  }
}

TYPED_TEST(Resize, HandlesEveryRowTailAtEveryDensityOfTaps) {
  for (const double factor : {1.7, 0.6, 0.3, 0.11}) {
    for (int width = 2; width <= 38; ++width) {
      SCOPED_TRACE(testing::Message() << factor << ' ' << width);
      const Case c{
          {static_cast<int>(std::ceil(width / factor)), 4, 4}, {{factor, 0.8, 0.8}}, {0, 0, 0, width, 3, 3}};
      for (const int32_t method : kMethods) expectMatchesModel<TypeParam>(c, method, {});
    }
  }
}

TYPED_TEST(Resize, ReadsOnlyTheSourceForAbsurdMappings) {
  const double huge = std::numeric_limits<double>::infinity();
  const std::pair<double, double> factorsAndShifts[] = {
      {1e-12, 0.5 - 5e-11}, {1e-12, 0.5 + 5e-11}, {5e-324, 0.5}, {1e300, -1e300}, {huge, 0}, {huge, -huge}};
  for (const auto& [f, s] : factorsAndShifts) {
    for (const int32_t method : kMethods) {
      for (const Guard guard : kBothGuards) {
        GuardedVolume<TypeParam> src({5, 5, 5}, 200, {guard}), dst({4, 4, 4}, 0, {guard});
        ASSERT_EQ(resize(src, dst, {src.size(), {{f, f, f}, {s, s, s}}, dst.whole()}, method), StatusOk) << f;
        EXPECT_NEAR(dst(0, 0, 0), 200, 1) << f << ' ' << method;
      }
    }
  }
}

TEST(ResizeBytes, ClampsAnAbsurdPositionToJustPastTheSource) {
  // The one centre maps some 45 columns past the source, so its position is held at 5 with fraction 0:
  // every tap is column 4. Held at 4, the first tap would be column 3, with weight 1/6 for B-splines.
  const Case c{{5, 3, 3}, {{1e-12, 1, 1}, {0.5 - 5e-11, 0, 0}}, {0, 0, 0, 1, 3, 3}};
  GuardedVolume<uint8_t> src(c.srcSize), dst(c.dstSize(), kUntouched);
  src.generate([](int x, int, int) { return x == 4 ? 240 : 0; });
  for (const int32_t method : {InterLinear, InterBSpline, InterCubicBC}) {
    ASSERT_EQ(resize(src, dst, c, method), StatusOk);
    dst.forEach([&](int x, int y, int z) { EXPECT_EQ(dst(x, y, z), 240) << method << ' ' << y << ' ' << z; });
  }
}

TEST(ResizeSteps, RoundAStepThatIsNotWholeVoxelsDown) {
  // A row step of -7 voxels and one byte (-13 bytes for words) is -7 whole voxels rounded down, and -6
  // rounded toward zero. A positive step with bytes to spare rounds down to the pitch as well. A plane
  // step of one block, whose planes then go last to first for the negative steps, rounds the same way.
  constexpr int32_t kPitch = 7;
  const auto copiesWithRowStep = [](auto voxel, int32_t sign) {
    using T = decltype(voxel);
    constexpr auto size = static_cast<int32_t>(sizeof(T));
    std::vector<T> src(3 * kPitch * 3), dst(src.size(), kUntouched);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<T>(i % 97);
    const auto spare = [sign](int32_t bytes) { return sign * bytes + (sign < 0 ? 1 : size - 1); };
    const int32_t step = spare(kPitch * size), planeStep = spare(3 * kPitch * size);
    const auto planeStart = [sign](int z) {
      return (sign < 0 ? 2 - z : z) * 3 * kPitch + (sign < 0 ? 2 * kPitch : 0);
    };
    const T* srcPlanes[3];
    T* dstPlanes[3];
    for (int z = 0; z < 3; ++z) {
      srcPlanes[z] = src.data() + planeStart(z);
      dstPlanes[z] = dst.data() + planeStart(z);
    }
    GuardedArray<uint8_t> work(1 << 16);
    const Cuboid box{0, 0, 0, 5, 3, 3};
    for (const int32_t method : {InterNearest, InterLinear, InterCatmullRom}) {
      for (const bool oneBlock : {false, true}) {
        std::fill(dst.begin(), dst.end(), static_cast<T>(kUntouched));
        ASSERT_EQ(oneBlock ? kBlockResize<T>(srcPlanes[0], {5, 3, 3}, step, planeStep, box, dstPlanes[0],
                                             step, planeStep, box, 1, 1, 1, 0, 0, 0, method, work.data())
                           : kPlaneResize<T>(srcPlanes, {5, 3, 3}, step, box, dstPlanes, step, box, 1, 1, 1,
                                             0, 0, 0, method, work.data()),
                  StatusOk);
        for (int z = 0; z < 3; ++z) {
          for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
              const ptrdiff_t at = planeStart(z) + sign * y * kPitch + x;
              EXPECT_EQ(dst[at], src[at])
                  << sizeof(T) << ' ' << sign << ' ' << method << ' ' << oneBlock << ' ' << x << y << z;
            }
          }
        }
      }
    }
  };
  for (const int32_t sign : {-1, 1}) {
    copiesWithRowStep(uint16_t{}, sign);
    copiesWithRowStep(float{}, sign);
  }
}

/// A volume whose planes are constants.
template <class T>
GuardedVolume<T> constantPlanes(VolumeSize size, const std::vector<T>& values) {
  GuardedVolume<T> volume(size);
  volume.generate([&](int, int, int z) { return values[z]; });
  return volume;
}

TEST(ResizeRounding, AppliesEachRuleAtItsTie) {
  // With factors 1 the last column and row form the frame, and box plane 1 blends source planes 0 and 1.
  // The frame adds 0.5000001 in doubles before it truncates; the interior truncates at once.
  // Fractions 0.49999997 and 0.49999994, then 0.5 less 3 and 4 float steps: the last two put the frame's
  // half within a float step of the tie, on either side.
  for (const auto& [shift, frame] : {std::pair(0.50000003, 1), std::pair(0.50000006, 1),
                                     std::pair(0x1.000003p-1, 1), std::pair(0x1.000004p-1, 0)}) {
    const Case c{{9, 3, 2}, {{1, 1, 1}, {0, 0, shift}}, {0, 0, 0, 9, 3, 3}};
    const auto dst = resizeLikeModel(constantPlanes<uint16_t>(c.srcSize, {0, 1}), c, InterLinear);
    EXPECT_EQ(std::tuple(dst(8, 0, 1), dst(0, 2, 1), dst(0, 0, 1)), std::tuple(frame, frame, 0)) << shift;
  }
  {
    // A fraction of exactly 0 leaves the lower plane's value, however small it is next to the upper one.
    const Case c{{9, 3, 3}, {{1, 1, 1}}, {0, 0, 0, 9, 3, 3}};
    const auto dst = resizeLikeModel(constantPlanes<float>(c.srcSize, {0, 1, 1e30f}), c, InterLinear);
    EXPECT_EQ(std::tuple(dst(8, 0, 0), dst(3, 1, 0), dst(3, 1, 1)), std::tuple(0, 0, 1));
  }
  {
    // 1.5 - 2^-23: in floats the half would round the sum up to 2.
    const Case c{{9, 3, 2}, {{1, 1, 1}, {0, 0, 0.5 + 0x1p-23}}, {0, 0, 0, 9, 3, 3}};
    const auto dst = resizeLikeModel(constantPlanes<uint16_t>(c.srcSize, {1, 2}), c, InterLinear);
    EXPECT_EQ(std::tuple(dst(8, 0, 1), dst(0, 2, 1), dst(0, 0, 1)), std::tuple(1, 1, 1));
  }
  {
    // The interior's depth blend sums its products in pairs, which here gives 56 rather than 55.999996.
    const Case c{{8, 8, 4}, {{1, 1, 1}, {0, 0, -0.54974365234375}}, {0, 0, 0, 8, 8, 3}};
    const auto dst =
        resizeLikeModel(constantPlanes<uint8_t>(c.srcSize, {180, 66, 79, 240}), c, InterCatmullRom);
    EXPECT_EQ(std::tuple(dst(3, 3, 1), dst(0, 0, 1)), std::tuple(56, 56));
  }
  // A step from 0 to the top of the range between rows 2 and 3 overshoots both ways halfway between rows.
  // Three middle rows and five interior columns are too few for a vector, so each voxel saturates alone.
  const auto saturates = [](auto top) {
    using T = decltype(top);
    const Case c{{8, 6, 3}, {{1, 1, 1}, {0, 0.5, 0}}, {0, 0, 0, 8, 6, 3}};
    GuardedVolume<T> src(c.srcSize);
    src.generate([&](int, int y, int) { return y < 3 ? 0 : top; });
    const auto dst = resizeLikeModel(src, c, InterCatmullRom);
    EXPECT_EQ(std::tuple(dst(0, 2, 1), dst(0, 4, 1), dst(3, 2, 1), dst(3, 4, 1)), std::tuple(0, top, 0, top));
  };
  saturates(uint8_t{255});
  saturates(uint16_t{65535});
}

TEST(ResizeFloats, GivesTheSameBitsForEitherLayoutAndAnyThreadCount) {
  // Boxes of 16 planes and more go in slabs; the last thread takes the remainder.
  const Case cases[] = {{{14, 15, 9}, {{1.4, 1.2, 2.1}}, {1, 0, 2, 19, 18, 17}},
                        {{16, 16, 16}, {{1, 1, 1}, {0.3, 0, -0.2}}, {0, 0, 0, 16, 16, 16}},
                        {{16, 16, 15}, {{1, 1, 1}, {0, 0.3, 0.2}}, {0, 0, 0, 16, 16, 15}}};
  for (const Case& c : cases) {
    for (const int32_t method : kMethods) {
      for (const int threads : {1, 3, 20}) {
        expectMatchesModel<float>(c, method, {.oneBlock = true}, threads);
      }
    }
  }
}

TEST(ResizeFloats, KeepTheSignsOfZeros) {
  // Sums of signed zeros are -0 only when every term is: each sum starts from its first product.
  const Case c{{9, 8, 6}, {{1.3, 1.7, 1.2}, {-0.2, 0, 0}}, {0, 0, 0, 12, 14, 7}};
  Random random;
  GuardedVolume<float> src(c.srcSize);
  src.generate([&](int, int, int) { return random.between(0, 3) == 0 ? 0.0f : -0.0f; });
  for (const int32_t method : kMethods) resizeLikeModel(src, c, method);
}

TEST(ResizeFloats, RefusesToShareOutABufferThatHasNoSize) {
  const ScopedThreadCount team(8);
  GuardedVolume<float> src({16, 16, 16}, 1, {.oneBlock = true}), dst({16, 16, 16}, 0, {.oneBlock = true});
  GuardedArray<uint8_t> work(1);
  EXPECT_EQ(zelrResize_32f_C1V(src.origin(), src.size(), src.step(), src.planeStep(), src.whole(),
                               dst.origin(), dst.step(), dst.planeStep(), {0, 0, 0, 4096, 4096, 16}, 1, 1, 1,
                               0, 0, 0, InterCubic, work.data()),
            StatusBadSize);
  // A box too thin to share out runs on the calling thread, whatever the size of the destination region.
  GuardedVolume<float> thin({15, 16, 16}, 1, {.oneBlock = true});
  int32_t size = 0;
  ASSERT_EQ(zelrResizeGetBufSize(thin.whole(), thin.whole(), 1, InterCubic, &size), StatusOk);
  GuardedArray<uint8_t> enough(size);
  EXPECT_EQ(zelrResize_32f_C1V(thin.origin(), thin.size(), thin.step(), thin.planeStep(), thin.whole(),
                               dst.origin(), dst.step(), dst.planeStep(), {0, 0, 0, 4096, 4096, 16}, 1, 1, 1,
                               0, 0, 0, InterCatmullRom, enough.data()),
            StatusOk);
  EXPECT_EQ(std::tuple(dst(0, 0, 0), dst(14, 15, 15), dst(15, 15, 15)), std::tuple(1, 1, 0));
}

TEST(ResizeFloats, GivesEachThreadItsShareOfABufferBeyondOneGibibyte) {
  // The buffer is sized for a large destination region, of which the box fills a corner. The share of
  // every thread past the second starts beyond 2^31 bytes once multiplied by its number.
  if (sizeof(void*) < 8) GTEST_SKIP();
  const ScopedThreadCount team(8);
  const Cuboid region{0, 0, 0, 4096, 2048, 16};
  int32_t size = 0;
  ASSERT_EQ(zelrResizeGetBufSize(region, region, 1, InterCatmullRom, &size), StatusOk);
  ASSERT_GT(size, 1 << 30);
  GuardedArray<uint8_t> work(size);  // Only the start of each share is written.
  const auto src = randomVolume<float>({16, 16, 16}, {.oneBlock = true});
  GuardedVolume<float> dst({16, 16, 16}, 0, {.oneBlock = true});
  ASSERT_EQ(
      zelrResize_32f_C1V(src.origin(), src.size(), src.step(), src.planeStep(), src.whole(), dst.origin(),
                         dst.step(), dst.planeStep(), region, 1, 1, 1, 0, 0, 0, InterCatmullRom, work.data()),
      StatusOk);
  dst.forEach([&](int x, int y, int z) { ASSERT_TRUE(sameBits(dst(x, y, z), src(x, y, z))) << x << y << z; });
}

TEST(ResizeBytes, ReachesRowsAndPlanesBeyondTwoGibibytes) {
  if (sizeof(void*) < 8) GTEST_SKIP();
  constexpr int32_t kFar = 1 << 30, kNear = 8;
  const Cuboid box{0, 0, 0, 6, 6, 6};
  for (const auto& [step, planeStep] : {std::pair(kFar, kNear), std::pair(kNear, kFar)}) {
    const auto last = static_cast<size_t>(uint64_t{5} * (kFar + kNear) + 5);
    const size_t inner = last / 5 * 3;
    for (const int32_t method : {InterNearest, InterLinear, InterCatmullRom}) {
      GuardedArray<uint8_t> src(last + 1), dst(last + 1), work(1 << 16);
      src[inner] = 100;
      src[last] = 200;
      ASSERT_EQ(zelrResize_8u_C1V(src.data(), {6, 6, 6}, step, planeStep, box, dst.data(), step, planeStep,
                                  box, 1, 1, 1, 0, 0, 0, method, work.data()),
                StatusOk);
      EXPECT_EQ(dst[inner], 100);
      EXPECT_EQ(dst[last], 200);
    }
  }
}

}  // namespace
}  // namespace zel::test
