// A source one plane deep goes to the image engine, whose own tests cover its arithmetic.
#include "reference.h"

namespace zel::test {
namespace {

// At whole coordinates these four codes give the voxel itself weight 1 and its neighbours 0. The
// typed tests below move by whole voxels, so each code must produce the same plain copy.
constexpr int32_t kImageCodes[] = {InterNearest, InterLinear, InterCubic, InterCatmullRom};

/// Starts beyond the only plane, which does not matter here.
constexpr Cuboid kRegion{1, 2, 7, 6, 5, 1};

/// Plane 0 holds kRegion moved 3 to the right and 1 up, and nothing else has changed.
template <class T>
void expectMoved(const GuardedVolume<T>& dst, const GuardedVolume<T>& src) {
  dst.forEach([&](int x, int y, int z) {
    // kRegion covers source columns 1 to 6 and rows 2 to 6, which land on columns 4 to 9 and rows
    // 1 to 5.
    const bool written = z == 0 && x >= 4 && x < 10 && y >= 1 && y < 6;
    ASSERT_NEAR(dst(x, y, z), written ? src(x - 3, y + 1) : kBackground, 1e-5) << x << ' ' << y << ' ' << z;
  });
}

template <class T>
class OnePlane : public testing::Test {};
TYPED_TEST_SUITE(OnePlane, VoxelTypes);

TYPED_TEST(OnePlane, RemapIgnoresZ) {
  const auto src = noise<TypeParam>({9, 8, 1});
  // A map leads from destination to source, so a move 3 to the right reads x - 3. The NaN would
  // put every point outside a volume if z were looked at.
  const Maps maps({12, 7, 3}, [](int x, int y, int) { return Point{x - 3.0, y + 1.0, kNaN}; });
  for (const int32_t code : kImageCodes) {
    GuardedVolume<TypeParam> dst(maps.x.size(), kBackground);
    ASSERT_EQ(remap(src, kRegion, maps, dst, code), StatusOk);
    expectMoved(dst, src);
  }
}

TYPED_TEST(OnePlane, WarpIgnoresZ) {
  const auto src = noise<TypeParam>({9, 8, 1});
  // The matrix leads from source to destination, hence +3 and -1 where the maps have -3 and +1.
  // The 5, 6 and 40 concern z and must have no effect, and neither must the destination region's
  // start at plane 2.
  const AffineCoeffs3D matrix{{{1, 0, 5, 3}, {0, 1, 6, -1}, {0, 0, 1, 40}}};
  for (const int32_t code : kImageCodes) {
    GuardedVolume<TypeParam> dst({12, 7, 3}, kBackground);
    ASSERT_EQ(warpAffine(src, kRegion, dst, {0, 0, 2, 12, 7, 1}, matrix, code), StatusOk);
    expectMoved(dst, src);
  }
}

TEST(OnePlane, ReturnsTheImageStatuses) {
  const GuardedVolume<uint8_t> src({9, 8, 1}), reversed({9, 8, 1}, 0, {.reversed = true});
  GuardedVolume<uint8_t> dst({4, 4, 1}, kBackground);
  const Maps maps(dst.size(), [](int, int, int) { return Point{}; });
  const Cuboid box = dst.whole(), beyond{9, 0, 0, 1, 1, 1};
  for (const int32_t code : {InterBSpline, InterCubicBC}) {
    EXPECT_EQ(remap(src, kEverything, maps, dst, code), StatusBadInterpolation);
    EXPECT_EQ(warpAffine(src, kEverything, dst, box, kIdentity, code), StatusBadInterpolation);
  }
  EXPECT_EQ(remap(reversed, kEverything, maps, dst, InterLinear), StatusBadStep);
  EXPECT_EQ(remap(src, beyond, maps, dst, InterLinear), StatusNoImageOverlap);
  EXPECT_EQ(warpAffine(src, beyond, dst, box, kIdentity, InterLinear), StatusNoImageOverlap);
  // Clipping to the source leaves column 8 alone.
  EXPECT_EQ(warpAffine(src, {8, 0, 0, 5, 5, 1}, dst, box, kIdentity, InterLinear), StatusRegionTooSmall);
  // Columns 6 to 8 survive the clipping, but the identity keeps them past the destination's last
  // column, 3.
  EXPECT_EQ(warpAffine(src, {6, 0, 0, 5, 5, 1}, dst, box, kIdentity, InterLinear), StatusNoQuadOverlap);
  // The x and y part is invertible; the zero z row alone makes the determinant 0.
  EXPECT_EQ(warpAffine(src, kEverything, dst, box, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {}}}, InterLinear),
            StatusSingularMatrix);
  EXPECT_THAT(dst.values(), testing::Each(kBackground));
}

}  // namespace
}  // namespace zel::test
