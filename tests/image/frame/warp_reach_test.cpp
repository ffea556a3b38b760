// Which destination pixels a warp writes, judged in long double from the matrix that the warp hands its
// kernel: none whose source point lies farther than kMargin outside the clipped source region, and every
// pixel of the destination region whose point lies farther than kMargin inside it.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry_model.h"
#include "image/frame/spans.h"
#include "image/frame/warp.h"
#include "support/random.h"
#include "test_image.h"

namespace zel::image {
namespace {

constexpr long double kMargin = 1e-6L;
constexpr uint8_t kBlank = 0;
constexpr uint8_t kWritten = 77;

enum class Driver { Forward, Forward64f, Back, RegionAsQuad, OversizedQuad };

const char* nameOf(Driver driver) {
  constexpr const char* kNames[] = {"forward", "forward 64f", "back", "region as quadrangle",
                                    "oversized quadrangle"};
  return kNames[static_cast<int>(driver)];
}

/// `coeffs` maps the source to the destination, except for Driver::Back.
struct Case {
  Driver driver;
  AffineCoeffs coeffs;
  ImageSize srcSize;
  ImageRect srcRoi;
  ImageRect dstRoi;
  test::Guard guard = test::Guard::After;  ///< Which end of both images touches a faulting page.
};

constexpr ImageSize kDstSize{20, 18};
constexpr ImageRect kWholeDst{0, 0, kDstSize.width, kDstSize.height};

Vertex mapped(const AffineCoeffs& m, Vertex p) {
  return {(m.c00 * p.x + m.c01 * p.y) + m.c02, (m.c10 * p.x + m.c11 * p.y) + m.c12};
}

Quadrangle mapped(const AffineCoeffs& m, Quadrangle quad) {
  for (Vertex& corner : quad) corner = mapped(m, corner);
  return quad;
}

Quadrangle cornersOf(Bounds box) { return rectangle(box.xMin, box.yMin, box.xMax, box.yMax); }

const Quadrangle kOversized{{{0, -512}, {512, 0}, {0, 512}, {-512, 0}}};

Quadrangle srcQuadOf(const Case& c, Bounds region) {
  return c.driver == Driver::OversizedQuad ? kOversized : cornersOf(region);
}

/// The inverse that the forward warp derives from the corners of the region's image.
AffineCoeffs forwardDriversInverse(const AffineCoeffs& m, Bounds region) {
  const auto [p0, p1, p2, p3] = mapped(m, cornersOf(region));
  const double d = (p1.x - p0.x) * (p2.y - p1.y) - (p2.x - p1.x) * (p1.y - p0.y);
  const double reciprocal = 1 / d;
  const double n = (region.xMax - region.xMin) * reciprocal;
  const double o = (region.yMax - region.yMin) * reciprocal;
  AffineCoeffs a{};
  a.c00 = (p2.y - p1.y) * n;
  a.c01 = -((p2.x - p1.x) * n);
  a.c02 = (region.xMin - a.c00 * p0.x) - a.c01 * p0.y;
  a.c10 = -((p1.y - p0.y) * o);
  a.c11 = (p1.x - p0.x) * o;
  a.c12 = (region.yMin - p0.x * a.c10) - p0.y * a.c11;
  return a;
}

enum class Verdict { MustNotWrite, MustWrite, Either };

/// How far, in source pixels, a destination pixel's point lies outside `region` (negative inside).
class Reach {
 public:
  Reach(const AffineCoeffs& back, Bounds region) : back_(back), region_(region) {}

  Verdict of(int x, int y, bool inDestinationRegion) const {
    const auto [px, errorX] = coordinate(back_.c00, back_.c01, back_.c02, x, y);
    const auto [py, errorY] = coordinate(back_.c10, back_.c11, back_.c12, x, y);
    const long double outside =
        std::max({region_.xMin - px, px - region_.xMax, region_.yMin - py, py - region_.yMax});
    const long double error = std::max(errorX, errorY);
    if (std::isnan(outside) || std::isnan(error)) return Verdict::Either;
    if (outside - error > kMargin) return Verdict::MustNotWrite;
    if (outside + error < -kMargin && inDestinationRegion) return Verdict::MustWrite;
    return Verdict::Either;
  }

 private:
  struct Rounded {
    long double value, error;
  };

  /// a x + b y + c, with a bound on its rounding error.
  static Rounded coordinate(double a, double b, double c, int x, int y) {
    const long double ax = static_cast<long double>(a) * x;
    const long double by = static_cast<long double>(b) * y;
    const long double sum = ax + by + c;
    return {sum, (std::abs(ax) + std::abs(by) + std::abs(c)) * 0x1p-60L};
  }

  AffineCoeffs back_;
  Bounds region_;
};

struct Outcome {
  StatusCode status;
  std::vector<uint8_t> written;  ///< One flag per destination pixel.
  AffineCoeffs back;             ///< The matrix that the kernel was given.
};

template <class T>
Outcome warpConstant(const Case& c, Bounds region, int32_t code) {
  const ElementType type = std::is_same_v<T, double> ? ElementType::k64f : ElementType::k8u;
  TestImage<T> src(c.srcSize, Layout::C1, kWritten, {.guard = c.guard});
  TestImage<T> dst(kDstSize, Layout::C1, kBlank, {.guard = c.guard});
  const WarpImages images{src.pointer(), c.srcSize,  src.step(), c.srcRoi,
                          dst.pointer(), dst.step(), c.dstRoi,   {type, Layout::C1}};
  Outcome outcome{};
  switch (c.driver) {
    case Driver::Forward:
    case Driver::Forward64f:
      outcome.status = c.driver == Driver::Forward ? m6_ownpi_WarpAffine(images, c.coeffs, code)
                                                   : m6_ownpi_WarpAffine_64f(images, c.coeffs, code);
      outcome.back = forwardDriversInverse(c.coeffs, region);
      break;
    case Driver::Back:
      outcome.status = m6_ownpi_WarpAffineBack(images, c.coeffs, code);
      outcome.back = c.coeffs;
      break;
    case Driver::RegionAsQuad:
    case Driver::OversizedQuad: {
      const Quadrangle srcQuad = srcQuadOf(c, region);
      const Quadrangle dstQuad = mapped(c.coeffs, srcQuad);
      outcome.status = m6_ownpi_WarpAffineQ(images, srcQuad, dstQuad, code);
      outcome.back = model::quadrangleBack(srcQuad, dstQuad).coeffs;
      break;
    }
  }
  for (const T value : dst.values()) outcome.written.push_back(value != kBlank);
  return outcome;
}

Outcome warpConstant(const Case& c, int32_t code) {
  const Bounds region = boundsOf(clipped(c.srcRoi, c.srcSize));
  return c.driver == Driver::Forward64f ? warpConstant<double>(c, region, code)
                                        : warpConstant<uint8_t>(c, region, code);
}

std::string describe(const Case& c, int32_t code) {
  const AffineCoeffs& m = c.coeffs;
  return testing::PrintToString(std::vector{m.c00, m.c01, m.c02, m.c10, m.c11, m.c12}) + ' ' +
         nameOf(c.driver) + " code " + std::to_string(code);
}

/// Checks every pixel against the oracle; returns how many it must write.
int expectReach(const Case& c, int32_t code) {
  const Outcome outcome = warpConstant(c, code);
  const Reach reach(outcome.back, boundsOf(clipped(c.srcRoi, c.srcSize)));
  const Bounds dstBox = boundsOf(c.dstRoi);
  int mustWrite = 0;
  int faults = 0;
  for (int y = 0; y < kDstSize.height; ++y) {
    for (int x = 0; x < kDstSize.width; ++x) {
      const bool written = outcome.written[y * kDstSize.width + x];
      const bool inDestinationRegion = liesIn({1.0 * x, 1.0 * y}, dstBox);
      const Verdict verdict = outcome.status == StatusOk || outcome.status == StatusQuadNotAffine
                                  ? reach.of(x, y, inDestinationRegion)
                                  : Verdict::MustNotWrite;
      mustWrite += verdict == Verdict::MustWrite;
      const bool wrong = (verdict == Verdict::MustWrite && !written) ||
                         (verdict == Verdict::MustNotWrite && written) || (!inDestinationRegion && written);
      if (wrong && ++faults <= 3) {
        ADD_FAILURE() << describe(c, code) << ": pixel (" << x << ", " << y << ")"
                      << (written ? " written" : " not written") << ", status " << outcome.status;
      }
    }
  }
  return mustWrite;
}

AffineCoeffs rotation(double degrees, double scale, double tx, double ty) {
  const double a = degrees * std::numbers::pi / 180;
  return {scale * std::cos(a), -scale * std::sin(a), tx, scale * std::sin(a), scale * std::cos(a), ty};
}

TEST(WarpReach, ExtremeMatricesWriteNoPixelFarOutsideTheSourceRegion) {
  struct Expected {
    Case c;
    StatusCode status;
  };
  const Expected cases[] = {
      // A region shrunk to a speck next to pixel (2, 3), whose point is (-4, -4).
      {{Driver::Forward, {1e-14, 0, 2 + 4e-14, 0, 1e-14, 3 + 4e-14}, {12, 10}, {0, 0, 12, 10}, kWholeDst},
       StatusNoQuadOverlap},
      // A region (10..14, 8..12) shrunk onto pixel (0, 0), whose point is (0, 0).
      {{Driver::Back, {1e101, 0, 0, 0, 1e101, 0}, {16, 13}, {10, 8, 5, 5}, kWholeDst}, StatusNoQuadOverlap},
      // A sliver along the diagonal, whose pixels' points lie 4 columns left of the region.
      {{Driver::Forward, {1e-14, 1, 4e-14, 0, 1, 0}, {12, 10}, {0, 0, 12, 10}, kWholeDst},
       StatusNoQuadOverlap},
  };
  for (const auto& [c, status] : cases) {
    for (const int32_t code :
         {int32_t{InterNearest}, int32_t{InterLinear}, int32_t{InterCubic}, InterLinear | InterSmoothEdge}) {
      expectReach(c, code);
      EXPECT_EQ(warpConstant(c, code).status, status) << describe(c, code);
    }
  }
}

/// Matrices whose images of the region are tiny, huge, thin or far away, for every driver.
std::vector<Case> extremeCases() {
  std::vector<AffineCoeffs> forward{
      {1e-14, 0, 2 + 4e-14, 0, 1e-14, 3 + 4e-14},
      {1e-14, 1, 4e-14, 0, 1, 0},
      {1, 0, 3, 1e-14, 1, 2 + 4e-14},
      {1e-13, 0, 5 - 3e-14, 0, 1, 2},
      {1e-12, 0, 5.0, 0, 1e-12, 5.0},
      {1e-9, 0, 7 - 1e-10, 0, 1e-9, 7},
      {1e-7, 1e-8, 4, -1e-8, 1e-7, 9},
      {1e-16, 0, 6, 0, 1e-16, 6},
      {1e8, 0, -3e8, 0, 1e8, -2e8},
      {1e12, 1, -5e12, 0, 1, 0},
      {1e101, 0, -1e101, 0, 1e101, -1e101},
      {1e3, 7e17, 0, 0, 1e22, 0},
      {1, 1, 0, 1, 1 + 1e-9, 0},
      {3e-15, 1, 8, -1, 2e-15, 12},
  };
  for (const double scale : {1e-15, 1e-13, 1e-10, 1e-6, 1e6, 1e10, 1e15, 1e101}) {
    for (const double degrees : {30.0, 45.0, 90.0, 200.0}) {
      forward.push_back(rotation(degrees, scale, 9.5, 8));
      forward.push_back(rotation(degrees, scale, 9, 8 + 1e-14));
    }
  }
  std::vector<Case> cases;
  for (const AffineCoeffs& m : forward) {
    for (const Driver driver :
         {Driver::Forward, Driver::Forward64f, Driver::RegionAsQuad, Driver::OversizedQuad}) {
      cases.push_back({driver, m, {12, 10}, {1, 2, 9, 100}, kWholeDst});
      cases.push_back({driver, m, {12, 10}, {0, 0, 12, 10}, {3, 2, 15, 13}, test::Guard::Before});
    }
  }
  const std::vector<AffineCoeffs> back{
      {1e101, 0, 0, 0, 1e101, 0},
      {1e14, 0, -2e14, 0, 1e14, -3e14},
      {1e14, 0, 5, 0, 1, 3},
      {1e-14, 1, 4e-14, 0, 1, 0},
      {1, 1e14, 3, 0, 1, 4},
      {3e9, 1e9, -2e10, -1e9, 3e9, 1e9},
      {1e-101, 0, 10.5, 0, 1e-101, 8.5},
      {1e7, 0, 10 - 5e7, 0, 1, 9},
  };
  for (const AffineCoeffs& m : back) {
    cases.push_back({Driver::Back, m, {16, 13}, {10, 8, 5, 5}, kWholeDst});
    cases.push_back({Driver::Back, m, {16, 13}, {0, 0, 16, 13}, {3, 2, 15, 13}, test::Guard::Before});
  }
  // Random matrices that take the destination near the source region, at every scale.
  test::Random random(3);
  for (int i = 0; i < 150; ++i) {
    const auto any = [&] { return random.between(-2.0, 2.0) * std::pow(10.0, random.between(-15.0, 15.0)); };
    AffineCoeffs m{any(), any(), 0, any(), any(), 0};
    const Vertex centre{random.between(0.0, 19.0), random.between(0.0, 17.0)};
    m.c02 = random.between(-2.0, 14.0) - m.c00 * centre.x - m.c01 * centre.y;
    m.c12 = random.between(-2.0, 12.0) - m.c10 * centre.x - m.c11 * centre.y;
    cases.push_back({Driver::Back,
                     m,
                     {12, 10},
                     {1, 2, 9, 100},
                     i % 2 ? kWholeDst : ImageRect{3, 2, 15, 13},
                     i % 2 ? test::Guard::After : test::Guard::Before});
  }
  return cases;
}

TEST(WarpReach, ExtremeMatricesWriteExactlyWhatTheirPointsAllow) {
  int mustWrite = 0;
  for (const Case& c : extremeCases()) {
    for (const int32_t code : {InterNearest, InterLinear}) mustWrite += expectReach(c, code);
  }
  EXPECT_GT(mustWrite, 0);
}

TEST(WarpReach, NarrowsBothEndsOfEachSpanToPointsWithinTheMarginOfTheExactSum) {
  constexpr double kShrink = 0x1p24;  // The edge tolerance is then more than 1e-6 source pixels.
  constexpr double kMarginStep = 0x1.0c6f7a0b5ed8ep-20;  // The double above 1e-6.
  struct Pixels {
    int firstRow, lastRow, firstColumn, lastColumn;
  };
  const struct {
    AffineCoeffs back;
    StatusCode status;
    Pixels written;
  } cases[] = {
      // Column 0's points lie 1e-6 left of the region, then one step farther.
      {{kShrink, 0, -1e-6, 0, 1, 0}, StatusOk, {0, 12, 0, 0}},
      {{kShrink, 0, -kMarginStep, 0, 1, 0}, StatusNoQuadOverlap, {0, -1, 0, -1}},
      // Pixel (0, 1)'s point lies 1e-6 right of the region, then one step farther, where the sum 15 +
      // 1e-6 x 1 rounds below 15 + 1e-6 and only its rounding error tells.
      {{-kShrink, 1e-6, 15, 0, 1, 0}, StatusOk, {0, 1, 0, 0}},
      {{-kShrink, kMarginStep, 15, 0, 1, 0}, StatusOk, {0, 0, 0, 0}},
      // Row 0 covers columns 0 to 12, whose points step right by 1e-15 from 1e-6 - 6.1e-15 past the region:
      // the last six are too far.
      {{1e-15, 1e14, 0x1.e0000218def3ep+3, 1, 0, 0}, StatusOk, {0, 0, 0, 6}},
      // The same row, 1.6e-15 farther: only column 0 stays, and column 1 is judged even so.
      {{1e-15, 1e14, 0x1.e0000218def41p+3, 1, 0, 0}, StatusOk, {0, 0, 0, 0}},
  };
  for (const auto& [back, status, written] : cases) {
    const Case c{Driver::Back, back, {16, 13}, {0, 0, 16, 13}, kWholeDst};
    const Outcome outcome = warpConstant(c, InterNearest);
    EXPECT_EQ(outcome.status, status) << describe(c, InterNearest);
    std::vector<uint8_t> expected(outcome.written.size());
    for (int y = written.firstRow; y <= written.lastRow; ++y) {
      for (int x = written.firstColumn; x <= written.lastColumn; ++x) expected[y * kDstSize.width + x] = 1;
    }
    EXPECT_EQ(outcome.written, expected) << describe(c, InterNearest);
  }
}

/// The pixels of `dst` that a back warp of a constant source writes.
std::vector<std::pair<int, int>> writtenByBackWarp(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                                                   ImageSize dstSize, ImageRect dstRoi,
                                                   const AffineCoeffs& back) {
  TestImage<uint8_t> dst(dstSize, Layout::C1, kBlank);
  const WarpImages images{src,           srcSize,    srcStep, {0, 0, srcSize.width, srcSize.height},
                          dst.pointer(), dst.step(), dstRoi,  {ElementType::k8u, Layout::C1}};
  EXPECT_EQ(m6_ownpi_WarpAffineBack(images, back, InterNearest), StatusOk);
  std::vector<std::pair<int, int>> written;
  dst.forEach([&](int x, int y, int) {
    if (dst(x, y) != kBlank) written.emplace_back(x, y);
  });
  return written;
}

TEST(WarpReach, JudgesPixelsAndBoundsFarFromTheOriginExactly) {
  using Pixels = std::vector<std::pair<int, int>>;
  // Pixels whose points are sums that cancel terms near 1e11 to 1e13 to reach a point within the margin
  // (1e-6 - 2.1e-22 left of the region) in the last or the first of the rows it writes. Two-sums of any
  // other order, or of other splits of the products, round to just past the margin there.
  const struct {
    AffineCoeffs back;
    int32_t column, firstRow, lastRow;
  } far[] = {
      {{53867224.97235283, 2.1519216809953962e-06, -3535359842160.489, 0, 1, 0}, 65631, 7, 12},
      {{935676.6336283224, -3.0738752007484436e-06, -238702337358.18857, 0, 1, 0}, 255112, 0, 5},
      // Here a sum that took the translation first would reach one row more.
      {{30006177.116714727, -3.629712557792661e-05, -3289667215836.7856, 0, 1, 0}, 109633, 0, 0},
      {{-10001682.600896519, -1.2814472854137415e-05, 2485928212135.4307, 0, 1, 0}, 248551, 0, 3},
      // And here one whose factors were split 20 bits from their end, not 27, would.
      {{66856732.55616058, -3.3759714782238016e-05, -35431059701800.08, 0, 1, 0}, 529955, 0, 7},
  };
  for (const auto& [back, column, firstRow, lastRow] : far) {
    const TestImage<uint8_t> src({16, 13}, Layout::C1, kWritten);
    Pixels expected;
    for (int y = firstRow; y <= lastRow; ++y) expected.emplace_back(column, y);
    EXPECT_EQ(writtenByBackWarp(&src(0, 0), src.size(), src.step(), {column + 8, 13}, {column - 8, 0, 16, 13},
                                back),
              expected)
        << column;
  }
  {
    // The last column of the region is 2^24 + 1, which a float would round to 2^24; column 5's points lie
    // on it.
    constexpr int32_t kWidth = (1 << 24) + 2;
    const std::vector<uint8_t> src(2 * size_t{kWidth}, kWritten);
    const AffineCoeffs back{1, 0, kWidth - 1 - 5, 0, 1, 0};
    Pixels expected;
    for (int y = 0; y <= 1; ++y) {
      for (int x = 0; x <= 5; ++x) expected.emplace_back(x, y);
    }
    EXPECT_EQ(writtenByBackWarp(src.data(), {kWidth, 2}, kWidth, {8, 2}, {0, 0, 8, 2}, back), expected);
  }
}

/// Residues of sines and cosines, and offsets below the edge tolerance, at every side of the region.
std::vector<AffineCoeffs> ordinaryMatricesWithResidues() {
  std::vector<AffineCoeffs> matrices;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double angle = quarter * std::numbers::pi / 2;
    for (const double residue : {0.0, 1e-14, -1e-14, 6e-14}) {
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      matrices.push_back({c, -s, 9 + residue, s, c, 8 - residue});
      matrices.push_back({2 * c, -s, 10 - residue, 2 * s, c, 9 + residue});
    }
  }
  for (const double residue : {1e-14, -1e-14, 9e-14}) {
    matrices.push_back({1, 0.25, 3 + residue, 0, 1, 2 - residue});
    matrices.push_back({0.5, 0, 4 - residue, 0.25, 1, 1 + residue});
    matrices.push_back(rotation(45, std::numbers::sqrt2, 9 + residue, 1));
  }
  return matrices;
}

/// The spans of the outline alone, without the source's last word.
std::vector<uint8_t> pixelsOfOutline(const Case& c) {
  const Bounds region = boundsOf(clipped(c.srcRoi, c.srcSize));
  const Quadrangle quad = c.driver == Driver::Back ? m6_ownpi_WarpAffineRect(inverseOf(c.coeffs), region)
                                                   : m6_ownpi_WarpAffineRect(c.coeffs, region);
  const auto table = m6_ownpi_ClipQuad(quad, boundsOf(c.dstRoi), orientationOf(m6_ownpi_CheckQuad(quad)));
  std::vector<uint8_t> pixels(kDstSize.width * kDstSize.height);
  for (int y = table->firstRow; y <= table->lastRow; ++y) {
    const RowSpan span = table->spans[y - table->firstRow];
    for (int x = span.firstColumn; x <= span.lastColumn; ++x) pixels[y * kDstSize.width + x] = 1;
  }
  return pixels;
}

TEST(WarpReach, OrdinaryMatricesKeepThePixelsThatTheEdgeToleranceAdmits) {
  int admittedOutside = 0;
  for (const AffineCoeffs& m : ordinaryMatricesWithResidues()) {
    for (const Driver driver : {Driver::Forward, Driver::Forward64f, Driver::Back}) {
      for (const ImageRect srcRoi : {ImageRect{0, 0, 12, 10}, ImageRect{1, 2, 9, 100}}) {
        Case c{driver, m, {12, 10}, srcRoi, kWholeDst};
        if (driver == Driver::Back) c.coeffs = inverseOf(m);
        const Outcome outcome = warpConstant(c, InterNearest);
        ASSERT_EQ(outcome.status, StatusOk) << describe(c, InterNearest);
        EXPECT_EQ(outcome.written, pixelsOfOutline(c)) << describe(c, InterNearest);

        const Bounds region = boundsOf(clipped(srcRoi, c.srcSize));
        const AffineCoeffs& b = outcome.back;
        for (int y = 0; y < kDstSize.height; ++y) {
          for (int x = 0; x < kDstSize.width; ++x) {
            if (!outcome.written[y * kDstSize.width + x]) continue;
            const long double px =
                static_cast<long double>(b.c00) * x + static_cast<long double>(b.c01) * y + b.c02;
            const long double py =
                static_cast<long double>(b.c10) * x + static_cast<long double>(b.c11) * y + b.c12;
            const long double outside =
                std::max({region.xMin - px, px - region.xMax, region.yMin - py, py - region.yMax});
            EXPECT_LT(outside, 1e-12L) << describe(c, InterNearest) << ' ' << x << ' ' << y;
            admittedOutside += outside > 0;
          }
        }
      }
    }
  }
  EXPECT_GT(admittedOutside, 0);  // The table does reach the tolerance.
}

}  // namespace
}  // namespace zel::image
