/*
 * Checks the affine volume warp against a reference model, against the remap fed the same points,
 * and against results worked out by hand. A matrix maps source to destination, so tests that need
 * the source point of a destination voxel run the matrix through the library's own inversion
 * first. Where a destination starts as kBackground, the voxels that map outside the source must
 * still hold it afterwards. The last test covers the order in which bad arguments are reported.
 */
#include "common/abi.h"
#include "reference.h"
#include "support/test_core.h"
#include "volume/warp/matrix.h"

namespace zel::test {
namespace {

using testing::Each;

// All nine linear entries are nonzero, so each source coordinate depends on x, y and z together.
// The determinant is about 3.175, far from singular.
constexpr AffineCoeffs3D kOblique{{{1.9, 0.4, -0.3, 1.2}, {-0.2, 1.3, 0.25, 1.1}, {0.15, -0.1, 1.2, 0.3}}};

// Passes one object as both input and output, so this also relies on the inversion working in
// place. A failed inversion is recorded as a test failure, but the caller still gets a result.
AffineCoeffs3D inverseOf(const AffineCoeffs3D& matrix) {
  AffineCoeffs3D result = matrix;
  EXPECT_EQ(warp::m6_ownrGetInverseMatrix(&result, &result), StatusOk);
  return result;
}

constexpr AffineCoeffs3D scaled(double x, double y, double z) {
  return {{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}}};
}

template <class T>
class VolumeWarp : public testing::Test {};
TYPED_TEST_SUITE(VolumeWarp, VoxelTypes);

TYPED_TEST(VolumeWarp, MatchesTheModel) {
  // All but the first put points exactly on the faces and on ties.
  constexpr AffineCoeffs3D kMatrices[] = {
      kOblique,
      {{{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 1, 1}}},
      {{{-2, 0, 0, 20}, {0, 1, 0.25, 1}, {0, 0, 1, 1}}},
      {{{0, 2, 0, 2}, {-1, 0, 0, 8}, {0, 0.5, 1, 1}}},
  };
  // Ends on the last voxel of the 22 x 10 x 7 destination and leaves out index 0 on each axis, so
  // a write before the box shows up.
  constexpr Cuboid kBox{1, 1, 1, 21, 9, 6};
  for (const Scene& scene : kScenes) {
    // On an axis one voxel wide, only a point exactly on that index is inside. The oblique matrix
    // hardly ever gives one, so flat scenes start at matrix 1.
    const bool flat =
        std::min({scene.size.width, scene.region.width, scene.region.height, scene.region.depth}) == 1;
    for (size_t m = flat ? 1 : 0; m < std::size(kMatrices); ++m) {
      // For matrix 1 the inverse gives source x = (x - 1) / 2: column 1 lands on face 0, column 2
      // on the tie 0.5 and column 21 on 10.
      const AffineCoeffs3D back = inverseOf(kMatrices[m]);
      const auto pointAt = [&](int x, int y, int z) {
        // Voxels outside kBox get a point outside any source, so the model expects the background
        // there.
        return std::min({x, y, z}) >= 1 ? transformed(back, x, y, z) : Point{-1, -1, -1};
      };
      for (const int32_t code : kCodes) {
        const VolumeLayout& layout = kLayouts[(m + code) % 2];
        const auto src = noise<TypeParam>(scene.size, layout);
        GuardedVolume<TypeParam> dst({22, 10, 7}, kBackground, layout);
        ASSERT_EQ(warpAffine(src, scene.region, dst, kBox, kMatrices[m], code), StatusOk);
        EXPECT_TRUE(matchesModel(dst, src, scene.region, pointAt, code)) << scene.name << ", matrix " << m;
      }
    }
  }
}

TYPED_TEST(VolumeWarp, ZoomsLongRowsToTheSameBitsAsTheRemap) {
  const auto src = noise<TypeParam>({2100, 5, 5});
  // With powers of two the points are exact as floats too. A quarter makes the longest segments.
  for (const double factor : {2.0, -1.0, 0.25, 0.125}) {
    // The source point is y + 1.25 and z + 2.5, inside the five rows and planes for the whole
    // destination, so only x decides where a row ends. With 0.25 the source x is 4x + 0.125:
    // column 524 reads 2096.125, and column 525 falls past the last index, 2099.
    const AffineCoeffs3D matrix{
        {{factor, 0, 0, factor < 0 ? 590.25 : -0.03125}, {0, 1, 0, -1.25}, {0, 0, 1, -2.5}}};
    const Maps maps({600, 3, 1},
                    [back = inverseOf(matrix)](int x, int y, int z) { return transformed(back, x, y, z); });
    for (const int32_t code : {InterNearest, InterLinear, InterCubicBC}) {
      GuardedVolume<TypeParam> warped(maps.x.size(), kBackground), remapped(maps.x.size(), kBackground);
      ASSERT_EQ(warpAffine(src, kEverything, warped, warped.whole(), matrix, code), StatusOk);
      ASSERT_EQ(remap(src, kEverything, maps, remapped, code), StatusOk);
      EXPECT_EQ(warped.values(), remapped.values()) << factor << ' ' << code;
    }
  }
}

TEST(VolumeWarp, TakesEveryExchangeAndMirrorOfTheAxes) {
  const auto src = noise<uint16_t>({5, 5, 5});
  // Must start sorted, since next_permutation stops after the last ordering; this way all 6 orders
  // run, each with 8 mirror masks.
  std::array order{0, 1, 2};
  do {
    for (int mirrors = 0; mirrors < 8; ++mirrors) {
      AffineCoeffs3D matrix{};
      for (int row = 0; row < 3; ++row) {
        const bool mirrored = (mirrors >> row & 1) != 0;
        // Destination axis `row` takes source axis order[row], or 4 minus it when mirrored, 4
        // being the last index. With order {1, 0, 2} and mirrors 1, source (1, 3, 2) goes to (1,
        // 1, 2).
        matrix.c[row][order[row]] = mirrored ? -1 : 1;
        matrix.c[row][3] = mirrored ? 4 : 0;
      }
      // A destination row may run along a source column in its plane, which no row sampler can follow.
      for (const int32_t code : {InterNearest, InterLinear, InterCatmullRom}) {
        GuardedVolume<uint16_t> dst(src.size());
        ASSERT_EQ(warpAffine(src, kEverything, dst, dst.whole(), matrix, code), StatusOk);
        src.forEach([&](int x, int y, int z) {
          const Point to = transformed(matrix, x, y, z);
          ASSERT_EQ(dst(static_cast<int>(to[0]), static_cast<int>(to[1]), static_cast<int>(to[2])),
                    src(x, y, z))
              << code;
        });
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(VolumeWarp, ReachesTheFarFacesOnAnyTeam) {
  const auto src = noise<float>({11, 11, 11});
  const auto onTeam = [&](int32_t threads) {
    const ScopedThreadCount team(threads);
    GuardedVolume<float> dst({31, 31, 31}, kBackground);
    // The box covers planes 2 to 30, which is 29 planes: no tested team above one divides them
    // evenly, and 30 threads outnumber them.
    EXPECT_EQ(warpAffine(src, kEverything, dst, {0, 0, 2, 31, 31, 29}, scaled(3, 3, 3), InterLinear),
              StatusOk);
    EXPECT_EQ(dst(0, 0, 1), kBackground);
    // A third has no exact double, so the point for index 30 could round past source index 10 and
    // the corner would be left unwritten.
    EXPECT_EQ(dst(30, 30, 30), src(10, 10, 10));
    return dst.values();
  };
  for (const int32_t threads : {3, 8, 30}) EXPECT_EQ(onTeam(threads), onTeam(1)) << threads;
}

TEST(VolumeWarp, WritesExactlyTheVoxelsThatMapInsideWhateverTheMatrixHolds) {
  constexpr double kEntries[] = {kNaN, kInfinity, -kInfinity, 1e308,  -1e18,
                                 3e9,  1e-17,     -1e-16,     1e-320, -1e-9};
  // With every source voxel 1, interpolation inside the volume gives 1 for each code, so the
  // destination shows just which voxels were written.
  const GuardedVolume<uint8_t> src({6, 5, 4}, 1);
  for (int place = 0; place < 12; ++place) {
    for (const double entry : kEntries) {
      AffineCoeffs3D matrix = kIdentity, back;
      // Place 7, for example, is row 1, column 3: the y translation.
      matrix.c[place / 4][place % 4] = entry;
      if (warp::m6_ownrGetInverseMatrix(&matrix, &back) != StatusOk) continue;
      for (const int32_t code : {InterNearest, InterLinear, InterCubic}) {
        GuardedVolume<uint8_t> dst({9, 6, 5});
        const bool ran = warpAffine(src, kEverything, dst, dst.whole(), matrix, code) == StatusOk;
        dst.forEach([&](int x, int y, int z) {
          // The nearest code serves here only to tell inside from outside, whatever code the warp
          // ran with. If the warp refused the matrix, `ran` is false and every voxel must still be
          // 0.
          const bool inside =
              modelValue(src, kEverything, transformed(back, x, y, z), InterNearest).has_value();
          ASSERT_EQ(dst(x, y, z), ran && inside) << place << ' ' << entry << ' ' << code;
        });
      }
    }
  }
}

TEST(VolumeWarp, ReachesRowsBeyondFourGigabytes) {
  if (kIs32Bit) GTEST_SKIP() << "needs a larger address space";
  // Row 5 starts 5 GiB into its plane; an offset cut to 32 bits would wrap to 1 GiB and read row 1
  // instead.
  constexpr int32_t kStep = 1 << 30, kRows = 8, kRow = 5;
  const GuardedBytes bytes(static_cast<size_t>(uint64_t{kStep} * kRows), Guard::After);
  const Rows<uint8_t> rows{static_cast<uint8_t*>(bytes.data()), kStep};
  // The planes interleave: the first four are the source, and the last is the destination.
  uint8_t* const planes[] = {rows[0], rows[0] + 8, rows[0] + 16, rows[0] + 24, rows[0] + 32};
  // Source voxel (1, 5, 1). `lowered` subtracts 1 from z, so it must arrive in destination plane 0
  // at the same x and y.
  rows[kRow][8 + 1] = 9;
  for (const int32_t code : {InterNearest, InterLinear, InterCubic}) {
    // Cleared before each call, or the 9 left by the previous one would satisfy the check.
    rows[kRow][32 + 1] = 0;
    const AffineCoeffs3D lowered{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}}};
    ASSERT_EQ(zelrWarpAffine_8u_C1PV(planes, {4, kRows, 4}, kStep, kEverything, planes + 4, kStep,
                                     {0, 0, 0, 4, kRows, 1}, &lowered, code),
              StatusOk);
    EXPECT_EQ(rows[kRow][32 + 1], 9) << code;

    // The remap takes its points four at a time, through the samplers' stages rather than along rows.
    rows[kRow][32 + 1] = 0;
    const Maps maps({4, kRows, 1}, [](int x, int y, int) { return Point{1.0 * x, 1.0 * y, 1}; });
    ASSERT_EQ(zelrRemap_8u_C1PV(planes, {4, kRows, 4}, kStep, kEverything, maps.x.planes(), maps.y.planes(),
                                maps.z.planes(), maps.x.step(), planes + 4, kStep, {4, kRows, 1}, code),
              StatusOk);
    EXPECT_EQ(rows[kRow][32 + 1], 9) << code;
  }
}

TEST(VolumeWarp, InvertsTheWholeMap) {
  const Point there = transformed(kOblique, 3, -5, 7);
  EXPECT_THAT(transformed(inverseOf(kOblique), there[0], there[1], there[2]),
              testing::Pointwise(testing::DoubleNear(1e-13), Point{3, -5, 7}));
}

TEST(VolumeWarp, ChecksItsArgumentsInOrder) {
  // The last two rows are proportional but for 1e-11, yet the determinant is about 2e-5, so a
  // plain threshold of 1e-10 on it would let this matrix through.
  constexpr AffineCoeffs3D kProportional{{{1, 0, 0, 0}, {1e6, 2e6, 3e6, 0}, {2, 4, 6 + 1e-11, 5}}};
  // The determinants are 1e-12 and 1e-9, on either side of 1e-10.
  constexpr AffineCoeffs3D kTiny = scaled(1e-4, 1e-4, 1e-4), kSmall = scaled(1e-3, 1e-3, 1e-3);
  constexpr Cuboid kBox{1, 1, 1, 1, 1, 1}, kEmpty{0, 0, 0, 1, 0, 1}, kBeyond{4, 0, 0, 1, 1, 1};
  // Each failing case but the last carries several faults, and the expected status names the one
  // that must be reported first. The proportional matrix is reported before the bad code 3,
  // whereas kTiny is reported only after the code and the overlap have passed.
  const struct {
    VolumeSize size;
    Cuboid region, dstRegion;
    const AffineCoeffs3D* coeffs;
    int32_t code;
    StatusCode status;
  } cases[] = {
      {{0, 4, 4}, kBox, kBox, nullptr, 3, StatusNullPointer},
      {{0, 4, 4}, kBox, kBox, &kProportional, 3, StatusBadSize},
      {{4, 4, 4}, kEmpty, kBox, &kProportional, 3, StatusBadSize},
      {{4, 4, 4}, kBox, kEmpty, &kProportional, 3, StatusBadSize},
      {{4, 4, 4}, kBeyond, kBox, &kProportional, 3, StatusSingularMatrix},
      {{4, 4, 4}, kBeyond, kBox, &kTiny, 3, StatusBadInterpolation},
      {{4, 4, 4}, kBeyond, kBox, &kTiny, InterLinear, StatusNoVolumeOverlap},
      {{4, 4, 4}, kBox, kBox, &kTiny, InterLinear, StatusSingularMatrix},
      {{4, 4, 4}, kBox, kBox, &kSmall, InterLinear, StatusOk},
  };
  const GuardedVolume<float> src({4, 4, 4}), dst({2, 2, 2}, kBackground);
  for (const auto& c : cases) {
    EXPECT_EQ(zelrWarpAffine_32f_C1PV(src.planes(), c.size, src.step(), c.region, dst.planes(), dst.step(),
                                      c.dstRegion, c.coeffs, c.code),
              c.status)
        << &c - cases;
  }
  // Holds for the successful case too: kSmall sends destination voxel 1 back to source 1000, far
  // outside.
  EXPECT_THAT(dst.values(), Each(kBackground));

  // A sentinel: the failing calls must leave it alone, and the successful one must replace it with
  // 0.
  int32_t size = -1;
  EXPECT_EQ(zelrWarpAffineGetBufSize(kEmpty, kBox, 3, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kEmpty, kBox, 3, 3, &size), StatusBadSize);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kEmpty, 3, 3, &size), StatusBadSize);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kBox, 3, 3, &size), StatusBadChannels);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kBox, 0, 3, &size), StatusBadChannels);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kBox, -1, 3, &size), StatusBadChannels);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kBox, 1, 3, &size), StatusBadInterpolation);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(zelrWarpAffineGetBufSize(kBox, kBox, 1, InterBSpline, &size), StatusOk);
  EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace zel::test
