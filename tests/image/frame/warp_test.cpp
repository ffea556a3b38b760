/*
 * Runs affine warps over small synthetic images and checks which destination pixels change, what
 * values they take and which status comes back. Small adapters give the forward, back and
 * quadrangle entry points one signature and turn a single source-to-destination matrix into what
 * each expects, so the same cases can go through several of them. The source usually holds a
 * linear ramp and the destination a constant fill, so a written pixel reveals the source point it
 * came from and an untouched one stays recognisable. Expected values come from inverting the
 * matrix in the test itself. Further cases cover the precedence of faults, edge smoothing, lowered
 * interpolation, extreme matrices and failing allocations.
 */
#include "image/frame/warp.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "support/random.h"
#include "support/test_core.h"
#include "test_image.h"

namespace zel::image {
namespace {

using testing::Each;

constexpr AffineCoeffs kIdentity{1, 0, 0, 0, 1, 0};
// The last code is accepted by the forward warp alone. The back and quadrangle warps answer it
// with StatusBadInterpolation, so a loop that runs all four codes through every driver includes
// refused calls.
constexpr int32_t kCodes[] = {InterNearest, InterLinear, InterCubic, InterCatmullRom};
// The fill of an unwritten destination. Source samples are reduced modulo this number, so they
// stay below it and a copied sample cannot pass for a blank one.
constexpr int kBlank = 255;

/// Linear interpolation reproduces it, so a value tells its source point.
double ramp(double x, double y, int channel) { return x + 8 * y + 20 * channel; }

// A source and a destination with the argument block that describes them. Both regions start as
// the whole image; tests shrink or spoil them through `images` before the call.
template <ElementType Type = ElementType::k32f>
struct Scene {
  // Both images must be declared before `images`, because members are built in declaration order
  // and `images` takes its pointers and steps from them.
  TestImage<ElementOf<Type>> src;
  TestImage<ElementOf<Type>> dst;
  WarpImages images;

  Scene(ImageSize srcSize, ImageSize dstSize, Layout layout = Layout::C1, test::VolumeLayout placement = {})
      : src(srcSize, layout, 0, placement),
        dst(dstSize, layout, kBlank, placement),
        images{src.pointer(), srcSize,    src.step(),  src.whole(),
               dst.pointer(), dst.step(), dst.whole(), {Type, layout}} {
    src.generate([](int x, int y, int channel) { return std::fmod(ramp(x, y, channel), kBlank); });
  }
};

Vertex mapped(const AffineCoeffs& m, Vertex p) {
  return {m.c00 * p.x + m.c01 * p.y + m.c02, m.c10 * p.x + m.c11 * p.y + m.c12};
}

Quadrangle mapped(const AffineCoeffs& m, Quadrangle quad) {
  for (Vertex& corner : quad) corner = mapped(m, corner);
  return quad;
}

/// The point that `m` takes to `p`, by Cramer's rule.
Vertex unmapped(const AffineCoeffs& m, Vertex p) {
  // For x' = 2x + 1, y' = y and p = (5, 3), the shifted point is (4, 3) and the determinant 2,
  // which gives (4 / 2, 2 * 3 / 2) = (2, 3).
  const Vertex shifted{p.x - m.c02, p.y - m.c12};
  const double determinant = m.c00 * m.c11 - m.c01 * m.c10;
  return {(shifted.x * m.c11 - m.c01 * shifted.y) / determinant,
          (m.c00 * shifted.y - shifted.x * m.c10) / determinant};
}

// The drivers behind one signature, each given the source-to-destination matrix.
using Driver = StatusCode (*)(const WarpImages&, const AffineCoeffs&, int32_t);

// Builds the destination-to-source matrix from three unmapped points: the origin gives the
// translation, and the steps to (1, 0) and (0, 1) give the two columns. A shift by 3 to the right
// has origin (-3, 0), across (1, 0) and down (0, 1), hence {1, 0, -3, 0, 1, 0}.
StatusCode warpBack(const WarpImages& images, const AffineCoeffs& m, int32_t code) {
  const Vertex origin = unmapped(m, {0, 0});
  const Vertex across = unmapped(m, {1, 0}) - origin;
  const Vertex down = unmapped(m, {0, 1}) - origin;
  return m6_ownpi_WarpAffineBack(images, {across.x, down.x, origin.x, across.y, down.y, origin.y}, code);
}

// Passes the clipped source region itself as the quadrangle, so the region cuts nothing off it and
// the outcome should match the forward warp. Clipping first matters where a test gives a region
// taller than the source, such as 100 rows of a 10-row image.
StatusCode warpRegionAsQuad(const WarpImages& images, const AffineCoeffs& m, int32_t code) {
  const Bounds box = boundsOf(clipped(images.srcRoi, images.srcSize));
  const Quadrangle quad = rectangle(box.xMin, box.yMin, box.xMax, box.yMax);
  return m6_ownpi_WarpAffineQ(images, quad, mapped(m, quad), code);
}

// The diamond |x| + |y| <= 512 contains the whole of every source used here, so the source region,
// not the quadrangle, decides what is covered.
StatusCode warpOversizedQuad(const WarpImages& images, const AffineCoeffs& m, int32_t code) {
  const Quadrangle quad{{{0, -512}, {512, 0}, {0, 512}, {-512, 0}}};
  return m6_ownpi_WarpAffineQ(images, quad, mapped(m, quad), code);
}

/// A source quadrangle inside the source region as the caller gave it, but reaching beyond the source.
StatusCode warpQuadBeyondTheSource(const WarpImages& images, const AffineCoeffs& m, int32_t code) {
  WarpImages beyond = images;
  // The quadrangle's far corner is (width, height), one past the last pixel centre. For a 4 x 4
  // source it reaches 4 while the last column is 3, so only the source's own size can cut it, not
  // this widened region.
  beyond.srcRoi = {0, 0, 100, 100};
  const Quadrangle quad = rectangle(0, 0, images.srcSize.width, images.srcSize.height);
  return m6_ownpi_WarpAffineQ(beyond, quad, mapped(m, quad), code);
}

/// The source region with its last corner moved out of it, so that the region cuts the quadrangle.
StatusCode warpQuadWithALastCornerOutside(const WarpImages& images, const AffineCoeffs& m, int32_t code) {
  const Bounds box = boundsOf(clipped(images.srcRoi, images.srcSize));
  Quadrangle quad = rectangle(box.xMin, box.yMin, box.xMax, box.yMax);
  // Corner 3 is the one at xMin, yMax. For a whole 4 x 4 source it moves from (0, 3) to (-1, 3),
  // while the first three corners stay on the region.
  quad[3].x -= 1;
  return m6_ownpi_WarpAffineQ(images, quad, mapped(m, quad), code);
}

// The two remaining quadrangle adapters are left out: one replaces the caller's source region and
// the other alters the outline, so they serve only the smoothing test.
constexpr Driver kDrivers[] = {m6_ownpi_WarpAffine, warpBack, warpRegionAsQuad, warpOversizedQuad};

// Pins the order in which the forward warp tests its arguments. Each fault is combined with one
// fault from every later row of the table, and the earlier one must be reported.
TEST(Warp, ReportsTheFirstFaultAndWritesNothing) {
  struct Call {
    // Four planes, because two of the faults below clear entries 3 and 0 of the plane pointer
    // tables.
    Scene<> scene{{10, 5}, {10, 5}, Layout::P4};
    WarpImages& images = scene.images;
    AffineCoeffs coeffs = kIdentity;
    int32_t code = InterLinear;
  };
  using Spoil = void (*)(Call&);
  // The row order is the expected precedence, so a new check belongs at its place in the sequence.
  // StatusSingularMatrix appears twice: the coefficients are judged before the regions, the mapped
  // outline after them. With c12 = 1e30, rows 0 and 4 both map to 1e30 in double, so the image has
  // no height. With c02 = 9.5 the image begins right of column 9, the last one.
  const std::vector<std::pair<StatusCode, std::vector<Spoil>>> checks = {
      {StatusNullPointer,
       {[](Call& c) { c.images.pSrc = nullptr; }, [](Call& c) { c.images.pDst = nullptr; }}},
      {StatusBadSize,
       {[](Call& c) { c.images.srcSize.width = 0; }, [](Call& c) { c.images.srcRoi.y = -1; },
        [](Call& c) { c.images.srcRoi.width = 0; }, [](Call& c) { c.images.dstRoi.x = -1; },
        [](Call& c) { c.images.dstRoi.height = 0; }}},
      {StatusBadInterpolation,
       {[](Call& c) { c.code = InterLanczos; }, [](Call& c) { c.code = InterCubicBC; }}},
      {StatusNullPointer,
       {[](Call& c) { static_cast<float**>(c.scene.dst.pointer())[3] = nullptr; },
        [](Call& c) { static_cast<float**>(c.scene.src.pointer())[0] = nullptr; }}},
      {StatusSingularMatrix,
       {[](Call& c) { c.coeffs = {1, 1, 0, 1, 1 + 1e-11, 0}; },
        [](Call& c) { c.coeffs = {0, 1e-11, 0, 1, 0, 0}; },
        [](Call& c) { c.coeffs = {1e-101, 0, 0, 0, 1e-101, 0}; }}},
      {StatusNoImageOverlap,
       {[](Call& c) { c.images.srcRoi.y = 5; }, [](Call& c) { c.images.srcRoi.x = 10; }}},
      {StatusRegionTooSmall,
       {[](Call& c) { c.images.srcRoi.x = 9; }, [](Call& c) { c.images.srcRoi.height = 1; }}},
      {StatusSingularMatrix, {[](Call& c) { c.coeffs.c12 = 1e30; }}},
      {StatusNoQuadOverlap, {[](Call& c) { c.coeffs.c02 = 9.5; }}},
  };
  for (size_t i = 0; i < checks.size(); ++i) {
    for (const Spoil spoil : checks[i].second) {
      Call call;
      const float* const firstPlane = &call.scene.dst(0, 0);
      // The later faults go in first and the tested one last, since they can share a field:
      // srcRoi.x = 9 from the too-small row would otherwise overwrite the srcRoi.x = 10 under
      // test.
      for (size_t later = i + 1; later < checks.size(); ++later) checks[later].second[0](call);
      spoil(call);
      EXPECT_EQ(m6_ownpi_WarpAffine(call.images, call.coeffs, call.code), checks[i].first) << i;
      // The 50 samples are the 10 x 5 pixels of the first plane, reached through the address taken
      // before anything was spoiled.
      EXPECT_THAT(std::vector(firstPlane, firstPlane + 50), Each(kBlank));
    }
  }
}

TEST(Warp, TheOtherDriversHaveStatusesOfTheirOwn) {
  Scene scene({10, 10}, {10, 10});
  const Quadrangle square = rectangle(0, 0, 9, 9);
  // Swapping the middle corners gives (0, 0), (9, 9), (9, 0), (0, 9), whose two diagonal sides
  // cross at (4.5, 4.5).
  const Quadrangle bowTie{square[0], square[2], square[1], square[3]};
  EXPECT_EQ(m6_ownpi_WarpAffineBack(scene.images, kIdentity, InterCatmullRom), StatusBadInterpolation);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, bowTie, square, InterCatmullRom), StatusBadInterpolation);
  // From here on the region lies beyond the 10 columns of the source, so the calls that report a
  // singular matrix or a bad quadrangle show that those faults outrank a missing overlap.
  scene.images.srcRoi.x = 10;
  EXPECT_EQ(m6_ownpi_WarpAffineBack(scene.images, {1, 2, 0, 2, 4, 0}, InterLinear), StatusSingularMatrix);
  EXPECT_EQ(m6_ownpi_WarpAffineBack(scene.images, kIdentity, InterLinear), StatusNoImageOverlap);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, bowTie, square, InterLinear), StatusBadQuadrangle);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, square, bowTie, InterLinear), StatusBadQuadrangle);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, square, square, InterLinear), StatusNoImageOverlap);
  // One column is left. The forward warp calls that StatusRegionTooSmall, but the back warp
  // reports a singular matrix, and a quadrangle ending at column 8 misses column 9 altogether.
  scene.images.srcRoi.x = 9;
  EXPECT_EQ(m6_ownpi_WarpAffineBack(scene.images, kIdentity, InterLinear), StatusSingularMatrix);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, rectangle(0, 0, 8, 8), square, InterLinear),
            StatusNoQuadOverlap);
  // Nothing covered outweighs a fourth corner that does not fit.
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, rectangle(0, 0, 8, 8),
                                 {square[0], square[1], square[2], {1, 9}}, InterLinear),
            StatusNoQuadOverlap);
  EXPECT_THAT(scene.dst.values(), Each(kBlank));
}

TEST(Warp, SmoothsNothingWhenItCoversNothing) {
  // The image lies between rows 2 and 3, and its slanted sides cross every column between them.
  const AffineCoeffs band{1, 0, 0, 0.05, 0.02, 2.3};
  // These are the two drivers that smooth when the region leaves the outline whole. The mapped
  // rows run from 2.3 to 0.45 + 0.08 + 2.3 = 2.83, so no pixel row is covered and there must be
  // nothing to blend.
  for (const Driver driver : {m6_ownpi_WarpAffine, warpRegionAsQuad}) {
    Scene scene({10, 5}, {10, 5});
    scene.dst.generate(ramp);
    const std::vector<float> before = scene.dst.values();
    EXPECT_EQ(driver(scene.images, band, InterLinear | InterSmoothEdge), StatusNoQuadOverlap);
    EXPECT_EQ(scene.dst.values(), before);
  }
}

TEST(Warp, AFourthCornerThatDoesNotFitOnlyWarns) {
  Scene fitting({10, 10}, {16, 16});
  const Quadrangle square = rectangle(0, 0, 9, 9);
  Quadrangle shifted = rectangle(5, 5, 14, 14);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(fitting.images, square, shifted, InterNearest), StatusOk);
  for (const Vertex misplaced : {Vertex{4, 15}, Vertex{6, 13}}) {  // Outside the square, and inside.
    Scene misfit({10, 10}, {16, 16});
    // The first three corners still describe the shift by 5, so the pixels must equal those of the
    // fitting call, whichever way the fourth corner is off.
    shifted[3] = misplaced;
    EXPECT_EQ(m6_ownpi_WarpAffineQ(misfit.images, square, shifted, InterNearest), StatusQuadNotAffine);
    EXPECT_EQ(misfit.dst.values(), fitting.dst.values());
  }
}

TEST(Warp, WritesExactlyThePixelsWhosePointsLieInTheRegion) {
  test::Random random;
  for (int trial = 0; trial < 400; ++trial) {
    const auto any = [&](double limit) { return random.between(-limit, limit); };
    const AffineCoeffs m{any(2), any(2), 9 + any(9), any(2), any(2), 9 + any(9)};
    // The placement changes every third trial and the driver cycles through four, so each driver
    // meets both placements.
    Scene scene({12, 10}, {20, 18}, Layout::C1, {.reversed = trial % 3 == 0});
    scene.images.srcRoi = {1, 2, 9, 100};
    scene.images.dstRoi = {3, 2, 15, 13};
    const StatusCode status = kDrivers[trial % std::size(kDrivers)](scene.images, m, InterLinear);
    EXPECT_THAT(status, testing::AnyOf(StatusOk, StatusNoQuadOverlap));
    scene.dst.forEach([&](int x, int y, int) {
      const Vertex pixel{1.0 * x, 1.0 * y};
      const Vertex point = unmapped(m, pixel);
      // The boxes hold inclusive bounds: the destination region of 15 x 13 at (3, 2) ends at (17,
      // 14), and the source region, cut to 12 x 10, spans columns 1 to 9 and rows 2 to 9. Ramp
      // values there reach at most 9 + 8 * 9 = 81, far from the blank 255.
      const bool inside = liesIn(pixel, {3, 2, 17, 14}) && liesIn(point, {1, 2, 9, 9});
      ASSERT_NEAR(scene.dst(x, y), inside ? ramp(point.x, point.y, 0) : kBlank, 1e-3) << trial;
    });
  }
  // A quadrangle beyond the source is cut to the source before it is mapped: shifted by 1 - 1e-7, the
  // image of the last column passes 1e-7 left of column 10, which is not written, although its point lies
  // within a millionth of the region.
  Scene scene({10, 10}, {14, 12});
  scene.images.srcRoi = {0, 0, 100, 100};
  const double shift = 1 - 1e-7;
  const Quadrangle beyond = rectangle(0, 0, 12, 12);
  EXPECT_EQ(m6_ownpi_WarpAffineQ(scene.images, beyond, mapped({1, 0, shift, 0, 1, 0}, beyond), InterNearest),
            StatusOk);
  scene.dst.forEach([&](int x, int y, int) {
    // Column x samples x - 1 + 1e-7. Column 1 lands 1e-7 inside the left edge, column 9 at
    // 8.0000001, and column 10 at 9.0000001, just past the last source column.
    ASSERT_EQ(scene.dst(x, y) != kBlank, x >= 1 && x <= 9 && y <= 9) << x << ' ' << y;
  });
}

template <ElementType Type>
void expectMirrorsEveryLayout(Driver driver, int32_t code) {
  for (const Layout layout : kAllLayouts) {
    Scene<Type> scene({6, 5}, {8, 8}, layout);
    // Mirrors x to 6 - x and moves y down by 2, so source columns 0 to 5 land on 6 to 1 and rows 0
    // to 4 on 2 to 6. Each point is a whole pixel, where all the kernels must return the sample
    // itself.
    ASSERT_EQ(driver(scene.images, {-1, 0, 6, 0, 1, 2}, code), StatusOk);
    scene.dst.forEach([&](int x, int y, int channel) {
      // Channels at or past the layout's channel count must keep the blank value, even at pixels
      // that are written.
      const bool written = x >= 1 && x <= 6 && y >= 2 && y <= 6 && channel < channelCountOf(layout);
      ASSERT_NEAR(scene.dst(x, y, channel), written ? ramp(6 - x, y - 2, channel) : kBlank, 1e-3) << code;
    });
  }
}

TEST(Warp, ReachesTheKernelsOfEveryFormat) {
  for (const int32_t code : kCodes) {
    expectMirrorsEveryLayout<ElementType::k8u>(m6_ownpi_WarpAffine, code);
    expectMirrorsEveryLayout<ElementType::k16u>(m6_ownpi_WarpAffine, code);
    expectMirrorsEveryLayout<ElementType::k32f>(m6_ownpi_WarpAffine, code);
    // Forward warps of 64f data have an entry point of their own; the back warp below takes the
    // same type through its common one.
    expectMirrorsEveryLayout<ElementType::k64f>(m6_ownpi_WarpAffine_64f, code);
  }
  expectMirrorsEveryLayout<ElementType::k64f>(warpBack, InterCubic);
  expectMirrorsEveryLayout<ElementType::k16u>(warpRegionAsQuad, InterCubic);
}

template <class T>
void expectQuarterTurnsKeepEveryPixel(WarpEntry<T>* entry) {
  constexpr ImageSize kSize{181, 217};
  TestImage<T> src(kSize, Layout::C1);
  src.generate([](int x, int y, int) { return 1 + (x + 7 * y) % 250; });
  for (const double sign : {1.0, -1.0}) {
    // The computed cosine is about 6e-17, not 0. Multiplied by coordinates up to 216 it can push
    // border points about 1e-14 off the source, and a strict edge test would then lose a row or
    // column.
    const double cosine = std::cos(sign * std::numbers::pi / 2);
    // The translations 216 and 180 are the source's last row and last column; they bring the
    // turned image back to start at 0.
    const AffineCoeffs turn{cosine, -sign, sign > 0 ? 216.0 : 0, sign, cosine, sign > 0 ? 0 : 180.0};
    TestImage<T> dst({kSize.height, kSize.width}, Layout::C1);
    ASSERT_EQ(entry(&src(0, 0), kSize, src.step(), src.whole(), &dst(0, 0), dst.step(), dst.whole(), turn,
                    InterNearest | InterSmoothEdge),
              StatusOk);
    int wrong = 0;
    src.forEach(
        [&](int x, int y, int) { wrong += src(x, y) != (sign > 0 ? dst(216 - y, x) : dst(y, 180 - x)); });
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Warp, AQuarterTurnBySineAndCosineKeepsEveryPixel) {
  expectQuarterTurnsKeepEveryPixel(m6_zeliWarpAffine_8u_C1R);
  expectQuarterTurnsKeepEveryPixel(m6_zeliWarpAffine_16u_C1R);
  expectQuarterTurnsKeepEveryPixel(m6_zeliWarpAffine_32f_C1R);
}

// Compares whole outputs to learn which kernel ran: equal images mean that the requested code was
// lowered, different ones that it was kept.
TEST(Warp, LowersOnlyWhatTheSourceCannotHold) {
  const auto enlarged = [](ImageSize size, int32_t code, Driver driver = m6_ownpi_WarpAffine,
                           ImageRect region = {}) {
    Scene scene(size, {12, 12});
    if (region.width > 0) scene.images.srcRoi = region;
    // A quadratic, because linear interpolation would reproduce a ramp and hide the difference. At
    // x = 1/3 linear gives 1/3, while the square is 1/9.
    scene.src.generate([](int x, int y, int) { return x * x + y * y; });
    EXPECT_EQ(driver(scene.images, {3, 0, 0, 0, 3, 0}, code), StatusOk);
    return scene.dst.values();
  };
  EXPECT_EQ(enlarged({3, 9}, InterCubic), enlarged({3, 9}, InterLinear));
  EXPECT_NE(enlarged({4, 4}, InterCubic), enlarged({4, 4}, InterLinear));
  EXPECT_NE(enlarged({2, 2}, InterCatmullRom), enlarged({2, 2}, InterLinear));
  // A single row lowers cubic to nearest. This goes through the oversized quadrangle because the
  // forward warp refuses a region one row high.
  EXPECT_EQ(enlarged({4, 1}, InterCubic, warpOversizedQuad),
            enlarged({4, 1}, InterNearest, warpOversizedQuad));
  // The whole source decides, not the region: three columns of a wider source keep the cubic kernel.
  for (const Driver driver : {m6_ownpi_WarpAffine, warpBack, warpRegionAsQuad}) {
    EXPECT_NE(enlarged({9, 9}, InterCubic, driver, {3, 2, 3, 4}),
              enlarged({9, 9}, InterLinear, driver, {3, 2, 3, 4}));
  }
}

TEST(Warp, SmoothsOnlyAnOutlineThatTheSourceRegionDidNotCut) {
  const std::pair<Driver, bool> cases[] = {
      {m6_ownpi_WarpAffine, true},      {warpBack, false},
      {warpRegionAsQuad, true},         {warpOversizedQuad, false},
      {warpQuadBeyondTheSource, false}, {warpQuadWithALastCornerOutside, false}};
  for (const auto& [driver, smooths] : cases) {
    Scene scene({4, 4}, {9, 6}, Layout::P3);
    Scene plain({4, 4}, {9, 6}, Layout::P3);
    // Pixel (6, 2) lies 0.75 past the right edge, so it keeps three quarters of the blank and
    // takes a quarter of the colour at pixel (5, 2), whose point is (5 - 2 - 0.25, 1) = (2.75, 1).
    // In channel 2 that is 191.25 + 0.25 * 50.75 = 203.9375.
    ASSERT_EQ(driver(scene.images, {1, 0.25, 2, 0, 1, 1}, InterLinear | InterSmoothEdge), StatusOk);
    ASSERT_EQ(driver(plain.images, {1, 0.25, 2, 0, 1, 1}, InterLinear), StatusOk);
    // The right edge crosses row 2 at 5.25.
    EXPECT_FLOAT_EQ(scene.dst(6, 2, 2), smooths ? 0.75 * kBlank + 0.25 * ramp(2.75, 1, 2) : kBlank);
    // Looks at the whole image as well, so a driver that should not smooth cannot have blended
    // some other edge pixel.
    EXPECT_EQ(scene.dst.values() == plain.dst.values(), !smooths);
  }
}

TEST(Warp, ExtremeMatricesStayInsideBothImages) {
  std::vector<AffineCoeffs> matrices{{1e3, 7e17, 0, 0, 1e22, 0},  {1e-25, 1e-14, -5e-14, 0, 1, 0},
                                     {1, 1, 0, 1, 1 + 1e-9, 0},   {1e308, 0, -1e308, 0, 1e308, -1e308},
                                     {1, 0, test::kNaN, 0, 1, 0}, {test::kInfinity, 1, 0, -1, 1, 0}};
  test::Random random;
  // Magnitudes spread evenly over exponents from -25 to 25, so one matrix can mix tiny and huge
  // terms.
  const auto wild = [&] { return random.between(-2, 2) * std::pow(10, random.between(-25.0, 25.0)); };
  while (matrices.size() < 600) matrices.push_back({wild(), wild(), wild(), wild(), wild(), wild()});

  for (const test::Guard guard : test::kBothGuards) {
    Scene<ElementType::k8u> scene({11, 9}, {14, 12}, Layout::C1, {.guard = guard});
    scene.images.dstRoi = {1, 1, 12, 10};
    for (const AffineCoeffs& m : matrices) {
      for (const Driver driver : kDrivers) {
        // The status is ignored, as many of these matrices are rightly refused. What counts is
        // that no access leaves the images and, below, that no write leaves the destination
        // region.
        for (const int32_t code : kCodes) driver(scene.images, m, code | InterSmoothEdge);
      }
    }
    scene.dst.forEach([&](int x, int y, int) {
      EXPECT_TRUE(scene.dst(x, y) == kBlank || liesIn({1.0 * x, 1.0 * y}, {1, 1, 12, 10})) << x << ' ' << y;
    });
  }
}

TEST(Warp, WithoutMemoryWritesAndLeaksNothing) {
  for (const Driver driver : kDrivers) {
    for (const int refused : {0, 1, 2}) {
      Scene scene({6, 6}, {6, 6});
      // Starts after the scene is built, so that only the warp's own blocks count. A cubic 32f
      // warp asks for two, so 0 and 1 each make it fail and 2 is never reached.
      const test::AllocationWatch watch(refused);
      const StatusCode status = driver(scene.images, {1, 0.25, 0, 0, 1, 0}, InterCubic | InterSmoothEdge);
      EXPECT_EQ(status, refused < 2 ? StatusNoQuadOverlap : StatusOk);
      EXPECT_EQ(scene.dst.values() == std::vector<float>(36, kBlank), refused < 2);
      EXPECT_EQ(watch.liveBlocks(), 0);
    }
  }
}

/// The blocks that one warp of a 6 x 6 destination asks for.
template <ElementType Type>
int64_t requestsOf(ImageSize srcSize, int32_t code, Driver driver = m6_ownpi_WarpAffine) {
  Scene<Type> scene(srcSize, {6, 6});
  // Also placed after the scene, whose images would otherwise add to the count.
  const test::AllocationWatch watch;
  EXPECT_EQ(driver(scene.images, {1, 0.25, 0, 0, 1, 0}, code), StatusOk);
  return watch.requests();
}

TEST(Warp, AsksForACoordinateBufferOnlyForTheCubicKernelOfOtherThan64fData) {
  // The spans, and the coordinates of a row for the cubic kernels of 8u, 16u and 32f. A refused buffer
  // is reported as StatusNoQuadOverlap, so a call that asks for one it does not use can fail for nothing.
  EXPECT_EQ(requestsOf<ElementType::k32f>({6, 6}, InterCubic), 2);
  EXPECT_EQ(requestsOf<ElementType::k8u>({6, 6}, InterCubic, warpBack), 2);
  EXPECT_EQ(requestsOf<ElementType::k16u>({6, 6}, InterCubic, warpRegionAsQuad), 2);
  EXPECT_EQ(requestsOf<ElementType::k32f>({6, 6}, InterCatmullRom), 1);
  EXPECT_EQ(requestsOf<ElementType::k32f>({6, 6}, InterLinear | InterSmoothEdge), 1);
  EXPECT_EQ(requestsOf<ElementType::k64f>({6, 6}, InterCubic, m6_ownpi_WarpAffine_64f), 1);
  EXPECT_EQ(requestsOf<ElementType::k64f>({6, 6}, InterCubic, warpBack), 1);
  // Cubic lowered to linear for a source of 3 columns.
  EXPECT_EQ(requestsOf<ElementType::k32f>({3, 6}, InterCubic), 1);
  // Three rows lower the cubic kernel just as three columns do.
  EXPECT_EQ(requestsOf<ElementType::k16u>({6, 3}, InterCubic, warpBack), 1);
  // The buffer holds an x and a y float for each column of the destination region.
  const auto peakBytesOf = [](int32_t code) {
    Scene scene({6, 6}, {40, 6});
    const test::AllocationWatch watch;
    EXPECT_EQ(m6_ownpi_WarpAffine(scene.images, {1, 0.25, 0, 0, 1, 0}, code), StatusOk);
    return watch.peakBytes();
  };
  // Taking the difference cancels the spans, which both warps need, and leaves the coordinates: 40
  // columns of two floats, 320 bytes.
  EXPECT_EQ(peakBytesOf(InterCubic) - peakBytesOf(InterLinear), 40 * 2 * int64_t{sizeof(float)});
}

TEST(Warp, BufferSizesThatOverflowCountAsNoMemory) {
  Scene scene({6, 6}, {6, 6});
  const test::AllocationWatch watch;
  // At 8 bytes a column this needs 2^32 + 8 bytes, which 32-bit arithmetic would wrap to 8, room
  // for one column.
  scene.images.dstRoi = {0, 0, (1 << 29) + 1, 6};
  EXPECT_EQ(m6_ownpi_WarpAffine(scene.images, kIdentity, InterCubic), StatusNoQuadOverlap);
  scene.images.dstRoi = {0, 1, 6, INT32_MAX};
  // The scale stretches the image to row 5e9, past the last 32-bit index, so the outline spans the
  // whole height of the region and the table of rows becomes enormous.
  EXPECT_EQ(m6_ownpi_WarpAffine(scene.images, {1, 0, 0, 0, 1e9, 0}, InterNearest), StatusNoQuadOverlap);
  EXPECT_THAT(scene.dst.values(), Each(kBlank));
  // A region whose far sides lie past the last 32-bit index is cut there, and warps as usual.
  scene.images.srcRoi = {0, 0, 4, 4};
  scene.images.dstRoi = {1, 1, INT32_MAX, INT32_MAX};
  // The shift by 1 puts source pixels 0 to 3 on 1 to 4, within the real 6 x 6 destination. The
  // region claims far more than that, so the covered outline alone keeps the writes inside the
  // image.
  EXPECT_EQ(m6_ownpi_WarpAffine(scene.images, {1, 0, 1, 0, 1, 1}, InterNearest), StatusOk);
  EXPECT_EQ(scene.dst(1, 1), ramp(0, 0, 0));
  EXPECT_EQ(scene.dst(4, 4), ramp(3, 3, 0));
  EXPECT_EQ(watch.liveBlocks(), 0);
}

}  // namespace
}  // namespace zel::image
