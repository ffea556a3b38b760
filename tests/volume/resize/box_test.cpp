/*
 * Pins down the integer arithmetic and argument checks around a volume resize, leaving nearly all
 * voxel values aside. The first test maps source cuboids to destination boxes, the next two cover
 * the work buffer's size, and the last calls the resize itself with arguments it must refuse. Many
 * calls carry several bad arguments at once, so the returned status shows which check runs first.
 * Outputs are preloaded with marker values to show that a failed call leaves them alone.
 */
#include <gtest/gtest.h>

#include <array>

#include "support/guarded.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::test {
namespace {

constexpr Cuboid kBox{0, 0, 0, 4, 4, 4};
// Only the y origin is out of range; the extents are valid, so a refusal of this cuboid comes from
// its negative start.
constexpr Cuboid kInvalid{0, -1, 0, 4, 4, 4};

TEST(ResizeCuboid, CoversTheCentresInsideTheMappedRegion) {
  constexpr int32_t kKept = -1;
  // The cases vary x alone. A voxel d belongs to the box when its centre d + 0.5 lies between x *
  // factor + shift and (x + width) * factor + shift. For {1, 4, 0.5, 0} that is 0.5 to 2.5, which
  // holds the centres 0.5, 1.5 and 2.5: start 0, extent 3. In the row that starts at INT32_MAX, x
  // + width no longer fits in int32_t, so the sum needs a wider type.
  const struct {
    int32_t x, width;
    double factor, shift;
    StatusCode status;
    // Rows that expect a failure omit these two, so they demand the markers back.
    int32_t start = kKept, extent = kKept;
  } cases[] = {
      {0, 4, 2, 0, StatusOk, 0, 8},
      {1, 4, 0.5, 0, StatusOk, 0, 3},
      {0, 4, 1, 2.5, StatusOk, 2, 5},
      // Centres within 1e-10 of an edge count as inside; 1e-9 away they do not.
      {0, 4, 1, 2.499999999, StatusOk, 2, 4},
      {0, 4, 1, 2.500000001, StatusOk, 3, 4},
      // A start and an end whose sum with the tolerance lands within a double step of a whole number.
      {0, 4, 1, 0x1.00000000dbe6fp-1, StatusOk, 0, 5},
      {0, 4, 1, 0x1.0800000006df3p+4, StatusOk, 17, 4},
      {0, 1, 0x1.fffffffe4831dp-2, 0, StatusEmptyResult},
      {0, 1, 0x1.fffffffe4831fp-2, 0, StatusOk, 0, 1},
      {0, 4, 1, INT32_MAX - 4.0, StatusOk, INT32_MAX - 4, 4},
      {0, 4, 2, -3, StatusOk, 0, 5},
      {INT32_MAX, 9, 0.5, 0.25, StatusOk, 1 << 30, 4},
      {0, INT32_MAX, 0.5, 0, StatusOk, 0, 1 << 30},
      {0, 4, 0.01, 0, StatusEmptyResult},
      {0, 4, 1, -3e9, StatusEmptyResult},
      {0, 4, kNaN, 0, StatusEmptyResult},
      {0, 4, 1e9, 0, StatusBadSize},
      {0, 0, 0, 0, StatusBadSize},
      {0, 4, 0, 0, StatusBadFactor},
  };
  for (const auto& c : cases) {
    Cuboid box{kKept, 0, 0, kKept, 0, 0};
    EXPECT_EQ(
        zelrGetResizeCuboid({c.x, 1, 2, c.width, 3, 4}, &box, c.factor, 2, 3, c.shift, 1, 2, InterLinear),
        c.status)
        << &c - cases;
    EXPECT_EQ(std::pair(box.x, box.width), std::pair(c.start, c.extent)) << &c - cases;
    if (c.status != StatusOk) continue;
    // The same for every row that succeeds: y runs from 1 * 2 + 1 = 3 to 4 * 2 + 1 = 9, and z from
    // 2 * 3 + 2 = 8 to 6 * 3 + 2 = 20.
    EXPECT_EQ(std::tuple(box.y, box.z, box.height, box.depth), std::tuple(3, 8, 6, 12));
  }
  // Any one axis decides: without a voxel centre the box is empty, a factor of 0 or less is refused, and
  // a shift that is not a number leaves no centre.
  const std::tuple<double, double, StatusCode> axisCases[] = {{0.01, 1, StatusEmptyResult},
                                                              {0, 1, StatusBadFactor},
                                                              {-1, 1, StatusBadFactor},
                                                              {2, kNaN, StatusEmptyResult}};
  for (const auto& [factor, shift, status] : axisCases) {
    for (int axis = 0; axis < 3; ++axis) {
      // The other two axes keep valid values, so the status can only come from the axis under
      // test.
      std::array factors{2.0, 2.0, 2.0}, shifts{1.0, 1.0, 1.0};
      factors[axis] = factor;
      shifts[axis] = shift;
      Cuboid box{kKept, kKept, kKept, kKept, kKept, kKept};
      EXPECT_EQ(zelrGetResizeCuboid(kBox, &box, factors[0], factors[1], factors[2], shifts[0], shifts[1],
                                    shifts[2], InterLinear),
                status)
          << axis << ' ' << factor << ' ' << shift;
      // Six untouched fields of -1 add up to -6.
      EXPECT_EQ(box.x + box.y + box.z + box.width + box.height + box.depth, 6 * kKept) << axis;
    }
  }
  // From here several arguments are wrong together. The null pointer wins over everything else,
  // then the factor, then the interpolation code, and last a shift that leaves the box empty.
  Cuboid box;
  EXPECT_EQ(zelrGetResizeCuboid(kInvalid, nullptr, 0, 0, 0, 0, 0, 0, 3), StatusNullPointer);
  EXPECT_EQ(zelrGetResizeCuboid(kBox, &box, 1, 1, 1, 0, 0, 0, 3), StatusBadInterpolation);
  EXPECT_EQ(zelrGetResizeCuboid(kBox, &box, 1, 1, 1, 0, kNaN, 0, 3), StatusBadInterpolation);  // Before NaNs.
  EXPECT_EQ(zelrGetResizeCuboid(kBox, &box, 1, 0, 1, 0, 0, 0, 3), StatusBadFactor);  // Before the code.
}

TEST(ResizeBufSize, FollowsTheExtentsTheMethodAndTheThreadCount) {
  // Bytes for one thread, in the order nearest, linear, cubic.
  const std::pair<Cuboid, std::array<int32_t, 3>> cases[] = {{{0, 0, 0, 1, 1, 1}, {256, 2560, 7936}},
                                                             {{5, 6, 7, 80, 80, 10}, {768, 90368, 255744}},
                                                             {{0, 0, 0, 100, 50, 20}, {896, 59520, 190080}}};
  const ScopedThreadCount team(3);
  for (const auto& [region, sizes] : cases) {
    for (int i = 0; i < 3; ++i) {
      int32_t size = 0;
      EXPECT_EQ(
          zelrResizeGetBufSize(kBox, region, 1, std::array{InterNearest, InterLinear, InterCubic}[i], &size),
          StatusOk);
      // Every thread gets a full share: a single voxel with nearest takes 3 * 256 = 768 bytes.
      EXPECT_EQ(size, 3 * sizes[i]);
    }
  }
}

TEST(ResizeBufSize, LeavesTheSizeAloneOnEveryFailure) {
  const ScopedThreadCount team(8);
  // One marker serves all the calls below, so the check at the end covers each of them.
  int32_t size = -1;
  // Each call mends the argument that the one before was refused for and leaves the later ones
  // wrong, which fixes the order: pointer, source, destination, channels, method.
  EXPECT_EQ(zelrResizeGetBufSize(kInvalid, kBox, 3, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(zelrResizeGetBufSize(kInvalid, kBox, 3, 3, &size), StatusBadSize);
  EXPECT_EQ(zelrResizeGetBufSize(kBox, kInvalid, 3, 3, &size), StatusBadSize);
  for (const int32_t channels : {0, 3})
    EXPECT_EQ(zelrResizeGetBufSize(kBox, kBox, channels, 3, &size), StatusBadChannels);
  EXPECT_EQ(zelrResizeGetBufSize(kBox, kBox, 1, 3, &size), StatusBadInterpolation);
  // These extents are valid in themselves; it is the total for eight threads that int32_t cannot
  // hold.
  EXPECT_EQ(zelrResizeGetBufSize(kBox, {0, 0, 0, 4096, 4096, 16}, 1, InterCubic, &size), StatusBadSize);
  // About 2^62 positions in a plane: at four bytes each, even a 64-bit product would overflow.
  EXPECT_EQ(zelrResizeGetBufSize(kBox, {0, 0, 0, INT32_MAX, INT32_MAX, 1}, 1, InterLinear, &size),
            StatusBadSize);
  EXPECT_EQ(size, -1);
}

TEST(ResizeArguments, AreCheckedInOrderBeforeAnythingIsTouched) {
  // Starts at column 4, one past the last column of the 4-voxel-wide source.
  constexpr Cuboid kOutside{4, 0, 0, 1, 1, 1};
  // The factor and shift go to the z axis. Going down the rows, the arguments become valid one
  // after another, so a check that moved ahead of another would change some row's status.
  const struct {
    Cuboid src, dst;
    double factor, shift;
    int32_t method;
    StatusCode status;
  } cases[] = {
      {kInvalid, kBox, 0, 0, 3, StatusBadSize},
      {kOutside, kInvalid, 0, 0, 3, StatusBadSize},
      {kOutside, kBox, 0, 0, 3, StatusBadFactor},
      {kOutside, kBox, kNaN, 0, 3, StatusBadFactor},
      {kOutside, kBox, 1, kNaN, 3, StatusBadFactor},
      {kOutside, kBox, 1, 9, 3, StatusBadInterpolation},
      {kOutside, kBox, 1, 9, InterLinear, StatusNoVolumeOverlap},
      {kBox, kBox, 1, 9, InterLinear, StatusEmptyResult},
      {kBox, kBox, 1, 3e9, InterLinear, StatusEmptyResult},
      {kBox, kBox, 1, kInfinity, InterLinear, StatusEmptyResult},
      {kBox, kBox, 1, -kInfinity, InterLinear, StatusEmptyResult},
      {kBox, {0, 0, INT32_MAX, 4, 4, 4}, 1e9, 0, InterLinear, StatusBadSize},
  };
  // The table is a valid pointer but its entries are null, so a call that went on to read or write
  // a voxel would fault instead of returning a status.
  uint8_t* const planes[4] = {};
  uint8_t work = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(zelrResize_8u_C1PV(planes, {4, 4, 4}, 4, c.src, planes, 4, c.dst, 1, 1, c.factor, 0, 0, c.shift,
                                 c.method, &work),
              c.status)
        << &c - cases;
  }
  // Each axis's factor and shift is checked on its own, before the volumes are touched.
  GuardedVolume<uint8_t> source({4, 4, 4}, 9), target({4, 4, 4}, 7);
  GuardedArray<uint8_t> scratch(1 << 16);
  const double nan = kNaN;
  for (const auto& [factor, shift] :
       {std::pair(0.0, 0.0), std::pair(-1.0, 0.0), std::pair(nan, 0.0), std::pair(1.0, nan)}) {
    for (int axis = 0; axis < 3; ++axis) {
      std::array factors{1.0, 1.0, 1.0}, shifts{0.0, 0.0, 0.0};
      factors[axis] = factor;
      shifts[axis] = shift;
      EXPECT_EQ(zelrResize_8u_C1PV(source.planes(), source.size(), source.step(), kBox, target.planes(),
                                   target.step(), kBox, factors[0], factors[1], factors[2], shifts[0],
                                   shifts[1], shifts[2], InterLinear, scratch.data()),
                StatusBadFactor)
          << axis << ' ' << factor << ' ' << shift;
    }
  }
  // The source holds 9 throughout, so a refused call that still wrote this voxel would have
  // replaced the 7.
  EXPECT_EQ(target(3, 3, 3), 7);
  // The height of 0 is wrong in every call, so a null pointer has to be noticed before the size;
  // with all three pointers present the size is what gets reported.
  const auto withNoSize = [](uint8_t* const* src, uint8_t* const* dst, uint8_t* buffer) {
    return zelrResize_8u_C1PV(src, {4, 0, 4}, 4, kBox, dst, 4, kBox, 1, 1, 1, 0, 0, 0, InterLinear, buffer);
  };
  EXPECT_EQ(withNoSize(nullptr, planes, &work), StatusNullPointer);
  EXPECT_EQ(withNoSize(planes, nullptr, &work), StatusNullPointer);
  EXPECT_EQ(withNoSize(planes, planes, nullptr), StatusNullPointer);
  EXPECT_EQ(withNoSize(planes, planes, &work), StatusBadSize);
}

}  // namespace
}  // namespace zel::test
