#include "image/frame/transforms.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <vector>

#include "geometry_model.h"
#include "image/frame/dispatch_tables.h"
#include "image/frame/source_reach.h"
#include "image/frame/spans.h"
#include "image/frame/warp.h"
#include "support/random.h"
#include "test_image.h"

namespace zel::image {
namespace {

using model::bitsOf;

std::vector<uint32_t> floatBits(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  return bits;
}

/// Matrices whose terms round: turns, scales, shears and mirrors, by hand and at random.
std::vector<AffineCoeffs> roundingMatrices() {
  std::vector<AffineCoeffs> matrices{
      {0.8, -0.6, 3.3, 0.6, 0.8, 1.7},        {1.1, 0.3, -2.2, -0.4, 0.9, 5.1},
      {-1.3, 0.2, 14.7, 0.1, 1.2, 0.4},       {0.7, 1.9, -6.1, -1.7, 0.3, 13.9},
      {1 / 3.0, 0.1, 2.9, 0.2, 2 / 3.0, 0.3}, {0.1, -1.1, 12.3, 1.3, 0.1, -0.7},
  };
  test::Random random(7);
  while (matrices.size() < 60) {
    const auto any = [&](double low, double high) { return random.between(low, high); };
    matrices.push_back({any(-2, 2), any(-2, 2), any(-5, 15), any(-2, 2), any(-2, 2), any(-5, 15)});
  }
  return matrices;
}

TEST(Transforms, FollowTheirFormulasBitForBit) {
  // Regions whose last column and row lie a power of two and other distances from their first.
  const Bounds regions[] = {{1, 2, 9, 8}, {3, 5, 10, 11}, {0, 1, 9, 4}};
  test::Random random(11);
  int clockwise = 0;
  for (const Bounds region : regions) {
    const auto [x0, y0, x1, y1] = region;
    for (const AffineCoeffs& m : roundingMatrices()) {
      const Quadrangle quad = m6_ownpi_WarpAffineRect(m, region);
      ASSERT_EQ(bitsOf(quad), bitsOf(model::rectangleImage(m, x0, y0, x1, y1)));
      Quadrangle checked{};
      if (m6_zeliGetAffineQuad({x0, y0, x1 - x0 + 1, y1 - y0 + 1}, checked, m) == StatusOk) {
        EXPECT_EQ(bitsOf(checked), bitsOf(quad));
      }

      const model::Map back = model::forwardWarpInverse(x0, y0, x1 - x0 + 1, y1 - y0 + 1, quad);
      const FittedMap warpBack = mapBackToSource(region, quad);
      EXPECT_EQ(bitsOf(warpBack.coeffs), bitsOf(back.coeffs));
      EXPECT_EQ(static_cast<int32_t>(warpBack.orientation), back.orientation);
      clockwise += back.orientation;

      EXPECT_EQ(bitsOf(inverseOf(m)), bitsOf(model::inverse(m)));

      for (const bool toQuad : {false, true}) {
        const model::Map expected = model::rectangleTransform(x0, y0, x1, y1, quad, toQuad);
        const FittedMap fitted =
            m6_ownpi_GetAffineTransform(region, quad, toQuad ? Direction::RectToQuad : Direction::QuadToRect);
        EXPECT_EQ(bitsOf(fitted.coeffs), bitsOf(expected.coeffs)) << toQuad;
        EXPECT_EQ(static_cast<int32_t>(fitted.orientation), expected.orientation);
      }

      Quadrangle other;
      for (Vertex& corner : other) corner = {random.between(-20.0, 20.0), random.between(-20.0, 20.0)};
      const model::Map onto = model::quadrangleBack(other, quad);
      const FittedMap fitted = m6_ownpi_GetAffineTransformQ(other, quad);
      EXPECT_EQ(bitsOf(fitted.coeffs), bitsOf(onto.coeffs));
      EXPECT_EQ(static_cast<int32_t>(fitted.orientation), onto.orientation);
      EXPECT_EQ(bitsOf(m6_ownpi_GetAffineTransformQ(quad, other).coeffs),
                bitsOf(model::quadrangleForward(other, quad)));
    }
  }
  EXPECT_GT(clockwise, 15);
  EXPECT_LT(clockwise, 165);
}

TEST(Transforms, DivideAPerspectiveRowInPairsThatShareOneReciprocal) {
  struct Row {
    double w0, dw, x0, dx, y0, dy;
  };
  const Row rows[] = {
      {1, 0.25, 3, 2, 5, -0.5},
      {0.7, 0.3, -1.1, 0.9, 2.3, 0.1},
      {3.3, -0.1, 7.7, 1.3, 0.2, 0.7},
      // Numerators that put a quotient next to a tie of two floats, where the last bit of its factor
      // decides: the first point's, the second point's, the first point's when it is last, and the
      // third point's, whose numerator and denominator carry two steps at once.
      {3, 0.3, 0x1.8000047ffffffp+1, 0.5, 1, 0},
      {3, 0.1, 0, 0x1.8cccd17333333p+1, 1, 0},
      {3, 0.3, 0x1.2000023ffffffp+2, 0.5, 1, 0},
      {1, 0.1, 0x1.b33336cccccccp+1, 0.1, 1, 0},
      // The fourth numerator lands on a tie only when it is the second's plus 2 dx, not the third's plus dx.
      {1, 0, 0x1.b22a9d8ac81d0p-1, 0x1.fc2745f19fd96p-3, 1, 0},
      // A lone last point at w = -0 goes to minus infinity, whatever the next w would be.
      {-0.0, 0.5, 1, 1, 1, 0},
  };
  for (const Row& r : rows) {
    for (const int count : {-1, 0, 1, 2, 3, 6, 7}) {
      std::vector<float> coords(16, -1);
      m6_ownpi_WarpPC(coords.data(), count, r.w0, r.dw, r.x0, r.dx, r.y0, r.dy);
      std::vector<float> expected = model::perspectiveRow(count, r.w0, r.dw, r.x0, r.dx, r.y0, r.dy);
      expected.resize(16, -1);
      EXPECT_EQ(floatBits(coords), floatBits(expected)) << count;
    }
  }
  // 0/1, 2/2 and 4/3, then 1/1, 1/2 and 1/3; the last of an odd count takes its own reciprocal.
  std::vector<float> coords(6);
  m6_ownpi_WarpPC(coords.data(), 3, 1, 1, 0, 2, 1, 0);
  EXPECT_EQ(floatBits(coords),
            floatBits({0, 1, static_cast<float>(4 * (1 / 3.0)), 1, 0.5f, static_cast<float>(1 / 3.0)}));
}

enum class Driver { Forward, Back, Quad };

/// What the kernel must receive: the outline that its spans come from and the matrix.
struct Geometry {
  Quadrangle outline;
  model::Map back;
};

/// `m` maps the source to the destination; the warp by a destination-to-source matrix is given its
/// inverse, and the quadrangle warp the region's corners and their images.
Geometry geometryOf(Driver driver, const AffineCoeffs& m, Bounds region) {
  const Quadrangle image = model::rectangleImage(m, region.xMin, region.yMin, region.xMax, region.yMax);
  switch (driver) {
    case Driver::Forward:
      return {image, model::forwardWarpInverse(region.xMin, region.yMin, region.xMax - region.xMin + 1,
                                               region.yMax - region.yMin + 1, image)};
    case Driver::Back: {
      const AffineCoeffs back = model::inverse(m);
      const Quadrangle q =
          model::rectangleImage(model::inverse(back), region.xMin, region.yMin, region.xMax, region.yMax);
      const double lastTurn = (q[3].x - q[2].x) * (q[0].y - q[3].y) - (q[0].x - q[3].x) * (q[3].y - q[2].y);
      return {q, {back, lastTurn > 0}};
    }
    case Driver::Quad: {
      const Quadrangle corners = rectangle(region.xMin, region.yMin, region.xMax, region.yMax);
      const AffineCoeffs forward = model::quadrangleForward(corners, image);
      return {{image[0], image[1], image[2], model::quadranglePoint(forward, corners[3])},
              model::quadrangleBack(corners, image)};
    }
  }
  return {};
}

/// Warps noise with the linear kernel through a driver, and through the kernel alone given the spans of
/// `geometry`'s outline and its matrix; both must agree to the last bit.
template <class T>
int expectTheKernelGetsItsGeometry(Driver driver, const AffineCoeffs& m) {
  constexpr ElementType kType = std::is_same_v<T, double> ? ElementType::k64f : ElementType::k32f;
  constexpr FormatCode kFormat{kType, Layout::C1};
  constexpr ImageRect kSrcRoi{1, 2, 9, 100};
  constexpr ImageRect kDstRoi{2, 1, 16, 15};
  constexpr Bounds kRegion{1, 2, 9, 8};
  test::Random random(5);
  TestImage<T> src({10, 9}, Layout::C1);
  src.generate([&](int, int, int) { return random.between(-1.0, 1.0); });
  TestImage<T> dst({20, 18}, Layout::C1, 7);
  TestImage<T> expected({20, 18}, Layout::C1, 7);
  const WarpImages images{src.pointer(), src.size(), src.step(), kSrcRoi,
                          dst.pointer(), dst.step(), kDstRoi,    kFormat};

  const Geometry geometry = geometryOf(driver, m, kRegion);
  StatusCode status = StatusOk;
  switch (driver) {
    case Driver::Forward:
      status = kType == ElementType::k64f ? m6_ownpi_WarpAffine_64f(images, m, InterLinear)
                                          : m6_ownpi_WarpAffine(images, m, InterLinear);
      break;
    case Driver::Back:
      status = m6_ownpi_WarpAffineBack(images, geometry.back.coeffs, InterLinear);
      break;
    case Driver::Quad: {
      const Quadrangle corners = rectangle(1, 2, 9, 8);
      status = m6_ownpi_WarpAffineQ(images, corners, model::rectangleImage(m, 1, 2, 9, 8), InterLinear);
      break;
    }
  }
  auto table = m6_ownpi_ClipQuad(geometry.outline, boundsOf(kDstRoi),
                                 static_cast<Orientation>(geometry.back.orientation));
  const AffineCoeffs& b = geometry.back.coeffs;
  if (!table || !keepWithinSource(*table, b, kRegion)) {
    EXPECT_EQ(status, StatusNoQuadOverlap);
  } else {
    EXPECT_THAT(status, testing::AnyOf(StatusOk, StatusQuadNotAffine));
    const double invCoeffs[] = {b.c00, b.c01, b.c02, b.c10, b.c11, b.c12};
    ownpi_WarpAffineFunc[warpRowOf(kFormat)][static_cast<size_t>(Method::Linear)](
        {.pSrc = src.pointer(),
         .pDst = &expected(0, table->firstRow),
         .srcStep = src.step(),
         .dstStep = expected.step(),
         .firstRow = table->firstRow,
         .lastRow = table->lastRow,
         .spans = table->spans.get(),
         .invCoeffs = invCoeffs,
         .srcMaxX = src.size().width - 1,
         .srcMaxY = src.size().height - 1,
         .coordBuffer = nullptr});
  }
  const std::vector<T> values = dst.values();
  EXPECT_TRUE(values == expected.values());
  return static_cast<int>(std::count_if(values.begin(), values.end(), [](T v) { return v != 7; }));
}

TEST(Warp, HandsItsKernelTheMatrixAndSpansOfItsFormulas) {
  int written = 0;
  for (const AffineCoeffs& m : roundingMatrices()) {
    written += expectTheKernelGetsItsGeometry<double>(Driver::Forward, m);
    written += expectTheKernelGetsItsGeometry<float>(Driver::Forward, m);
    written += expectTheKernelGetsItsGeometry<double>(Driver::Back, m);
    written += expectTheKernelGetsItsGeometry<double>(Driver::Quad, m);
  }
  EXPECT_GT(written, 3000);
}

/// The smallest c00 that lies within a relative 1e-10 of c00 - 2^-34. There the quotient steps by less
/// than a unit in the last place of the tolerance, and meets it exactly.
double firstSingularDiagonal() {
  constexpr double kDifference = 0x1p-34;
  double c00 = std::nextafter(std::nextafter(kDifference / 1e-10, 0.0), 0.0);
  while (kDifference / c00 > 1e-10) c00 = std::nextafter(c00, 1.0);
  return c00;
}

TEST(Warp, CallsAMatrixSingularWhenItsDiagonalProductsAgreeWithinTheTolerance) {
  const double edge = firstSingularDiagonal();
  const double below = std::nextafter(edge, 0.0);
  const double tiny = 1e-200;
  const struct {
    AffineCoeffs m;
    bool singular;
  } cases[] = {
      {{1, 1, 0, 1, 1 + 5e-9, 0}, false},
      {{1, 1, 0, 1, 1 + 0.9e-10, 0}, true},
      {{1, 1, 0, 1, 1 + 1.1e-10, 0}, false},
      {{1, 1, 0, 1, 1 - 0.9e-10, 0}, true},
      {{1, 1, 0, 1, 1 - 1.1e-10, 0}, false},
      // Within, by the difference relative to c00 c11 = c00, not to c01 c10 = c00 - 2^-34.
      {{edge, 1, 0, edge - 0x1p-34, 1, 0}, true},
      {{below, 1, 0, below - 0x1p-34, 1, 0}, false},
      // Below an absolute 1e-200, c00 c11 is all but zero, and the other product alone decides.
      {{tiny, 1e-11, 0, 1, 1, 0}, true},
      {{-tiny, 1e-11, 0, 1, 1, 0}, true},
      {{std::nextafter(tiny, 1.0), 1e-11, 0, 1, 1, 0}, false},
      {{0, 1e-10, 0, 1, 0, 0}, true},
      {{0, -1e-10, 0, 1, 0, 0}, true},
      {{0, std::nextafter(1e-10, 1.0), 0, 1, 0, 0}, false},
      {{0, 1, 0, -std::nextafter(1e-10, 1.0), 0, 0}, false},
  };
  for (const auto& [m, singular] : cases) {
    TestImage<float> src({10, 5}, Layout::C1, 3);
    TestImage<float> dst({10, 10}, Layout::C1, 7);
    const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                            dst.pointer(), dst.step(), dst.whole(), {ElementType::k32f, Layout::C1}};
    const std::vector<double> coefficients{m.c00, m.c01, m.c10, m.c11};
    for (const auto driver : {m6_ownpi_WarpAffine, m6_ownpi_WarpAffineBack}) {
      const StatusCode status = driver(images, m, InterNearest);
      if (singular) {
        EXPECT_EQ(status, StatusSingularMatrix) << testing::PrintToString(coefficients);
      } else {
        EXPECT_NE(status, StatusSingularMatrix) << testing::PrintToString(coefficients);
      }
    }
    if (singular) {
      EXPECT_THAT(dst.values(), testing::Each(7));
    }
  }
}

TEST(Warp, WarnsWhenAFourthCornerMissesTheAffineImageByMoreThanTheTolerance) {
  // The map of these corners onto themselves is exact, and takes the fourth corner to (0, 8).
  const Quadrangle square = rectangle(0, 0, 8, 8);
  const double tolerance = 1e-10;
  const struct {
    Vertex fourth;
    StatusCode status;
  } cases[] = {
      {{0, 8}, StatusOk},
      {{tolerance, 8}, StatusOk},
      {{-tolerance, 8}, StatusOk},
      {{std::nextafter(tolerance, 1.0), 8}, StatusQuadNotAffine},
      {{-std::nextafter(tolerance, 1.0), 8}, StatusQuadNotAffine},
      {{0, 8 * (1 + 0.9 * tolerance)}, StatusOk},
      {{0, 8 * (1 - 0.9 * tolerance)}, StatusOk},
      {{0, 8 * (1 + 1.1 * tolerance)}, StatusQuadNotAffine},
      {{0, 8 * (1 - 1.1 * tolerance)}, StatusQuadNotAffine},
      {{0, 8 * (1 + 5e-9)}, StatusQuadNotAffine},
      {{5e-9, 8}, StatusQuadNotAffine},
  };
  std::vector<float> written;
  for (const auto& [fourth, status] : cases) {
    TestImage<float> src({9, 9}, Layout::C1);
    src.generate([](int x, int y, int) { return x + 9 * y; });
    TestImage<float> dst({12, 12}, Layout::C1, -1);
    const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                            dst.pointer(), dst.step(), dst.whole(), {ElementType::k32f, Layout::C1}};
    const Quadrangle target{square[0], square[1], square[2], fourth};
    EXPECT_EQ(m6_ownpi_WarpAffineQ(images, square, target, InterNearest), status)
        << fourth.x << ' ' << fourth.y - 8;
    if (written.empty()) written = dst.values();
    EXPECT_EQ(dst.values(), written);  // The affine image of the fourth corner is what is warped.
  }
}

/// The smallest value whose distance 2^-30 from the value 2^-30 below it is within a relative 1e-10 of it.
double firstFitAbove2ToTheMinus30() {
  constexpr double kDifference = 0x1p-30;
  double image = std::nextafter(std::nextafter(kDifference / 1e-10, 0.0), 0.0);
  while (kDifference / image > 1e-10) image = std::nextafter(image, HUGE_VAL);
  return image;
}

TEST(Warp, MeasuresAFourthCornerRelativeToItsAffineImage) {
  // The map of these corners onto themselves is exact, so the image of the source's fourth corner is the
  // corner itself. The caller's corner lies 2^-30 below it: within a relative 1e-10 of the image, but
  // not of itself.
  const double image = firstFitAbove2ToTheMinus30();
  const double below = image - 0x1p-30;
  const Quadrangle onY{{{0, 0}, {16, 0}, {16, 16}, {0, image}}};
  const Quadrangle onX{{{0, 0}, {16, 0}, {16, 16}, {image, 16}}};
  const std::pair<Quadrangle, Vertex> cases[] = {
      {onY, {0, below}},
      {onX, {below, 16}},
  };
  for (const auto& [source, fourth] : cases) {
    TestImage<float> src({17, 17}, Layout::C1);
    TestImage<float> dst({17, 17}, Layout::C1);
    const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                            dst.pointer(), dst.step(), dst.whole(), {ElementType::k32f, Layout::C1}};
    const Quadrangle target{source[0], source[1], source[2], fourth};
    EXPECT_EQ(m6_ownpi_WarpAffineQ(images, source, target, InterNearest), StatusOk) << fourth.x;
  }
}

/// The last value above `image` that lies within a relative 1e-10 of it.
double lastFitAbove(double image) {
  double value = image + std::abs(image) * 0.99999e-10;
  while (std::abs((image - std::nextafter(value, HUGE_VAL)) / image) <= 1e-10)
    value = std::nextafter(value, HUGE_VAL);
  return value;
}

TEST(Warp, JudgesAFourthCornerByTheLastBitOfItsAffineImage) {
  const Quadrangle corners = rectangle(1, 2, 9, 8);
  const std::vector<AffineCoeffs> matrices = roundingMatrices();
  for (size_t i = 0; i < 24; ++i) {
    AffineCoeffs m = matrices[i];
    m.c02 += 24;  // Within the destination, whatever the matrix.
    m.c12 += 24;
    const Quadrangle target = model::rectangleImage(m, 1, 2, 9, 8);
    const Vertex image = model::quadranglePoint(model::quadrangleForward(corners, target), corners[3]);
    for (double Vertex::*axis : {&Vertex::x, &Vertex::y}) {
      const double inside = lastFitAbove(image.*axis);
      for (const double fourth : {inside, std::nextafter(inside, HUGE_VAL)}) {
        TestImage<float> src({10, 9}, Layout::C1);
        TestImage<float> dst({64, 64}, Layout::C1);
        const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                                dst.pointer(), dst.step(), dst.whole(), {ElementType::k32f, Layout::C1}};
        Quadrangle misplaced = target;
        misplaced[3] = image;
        misplaced[3].*axis = fourth;
        EXPECT_EQ(m6_ownpi_WarpAffineQ(images, corners, misplaced, InterNearest),
                  fourth == inside ? StatusOk : StatusQuadNotAffine)
            << i << (axis == &Vertex::x ? " x" : " y");
      }
    }
  }
}

TEST(Warp, TakesTheOrientationOfItsOutlineFromTheReciprocalOfItsTurn) {
  // The turn at the second corner overflows to infinity, whose reciprocal 0 is not above 0: the chains
  // change sides, every span is empty, and the warp writes nothing, although the matrix that the turn's
  // reciprocal gives takes every pixel to the source's pixel (0, 0).
  const AffineCoeffs m{1e200, 0, 0, 0, 1e200, 0};
  const Quadrangle quad = model::rectangleImage(m, 0, 0, 9, 4);
  EXPECT_EQ(model::forwardWarpInverse(0, 0, 10, 5, quad).orientation, 0);
  EXPECT_EQ(mapBackToSource({0, 0, 9, 4}, quad).orientation, Orientation::Anticlockwise);
  EXPECT_EQ(m6_ownpi_GetAffineTransform({0, 0, 9, 4}, quad, Direction::QuadToRect).orientation,
            Orientation::Clockwise);
  // The map between two quadrangles takes its orientation from the reciprocal of the turn as well. Its
  // corners are a power of two apart, so that the fourth corner of the image comes out exact and its
  // outline clips as the forward warp's does.
  const Quadrangle corners = rectangle(0, 0, 8, 4);
  const Quadrangle image = model::rectangleImage(m, 0, 0, 8, 4);
  EXPECT_EQ(m6_ownpi_GetAffineTransformQ(corners, image).orientation, Orientation::Anticlockwise);
  EXPECT_EQ(m6_ownpi_GetAffineTransformQ(image, corners).orientation, Orientation::Clockwise);
  TestImage<uint8_t> src({10, 5}, Layout::C1, 9);
  TestImage<uint8_t> dst({20, 20}, Layout::C1);
  EXPECT_EQ(m6_zeliWarpAffine_8u_C1R(&src(0, 0), src.size(), src.step(), src.whole(), &dst(0, 0), dst.step(),
                                     dst.whole(), m, InterNearest),
            StatusOk);
  const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                          dst.pointer(), dst.step(), dst.whole(), {ElementType::k8u, Layout::C1}};
  EXPECT_EQ(m6_ownpi_WarpAffineQ(images, corners, image, InterNearest), StatusOk);
  EXPECT_THAT(dst.values(), testing::Each(0));
}

}  // namespace
}  // namespace zel::image
