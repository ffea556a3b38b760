/*
 * Checks the blending of single pixels and of whole outlines, partly against values worked by hand
 * and partly against a reference model. The single-pixel tests fix rounding, weights and channel
 * handling. The border tests draw or generate a picture, derive the orientation from the
 * quadrangle where it is not given outright, smooth in place and compare the result with a table,
 * with the untouched picture or with the model's blends applied to an equal copy. The last test
 * reaches the smoothing through the warps' flag instead of calling it directly. Tests that could
 * pass without blending anything also count the changed values.
 */
#include "image/frame/smoothing.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "geometry_model.h"
#include "image/frame/clipping.h"
#include "image/frame/warp.h"
#include "support/random.h"
#include "test_image.h"

namespace zel::image {
namespace {

// Blends the last pixel of a 3 by 2 image half and half and then checks the whole image, in each
// layout. Weights that sum to 1 carry the channel number through, so channel c must come out as
// blended + c; mixing up channels or writing to a second pixel fails the check.
template <ElementType Type, class T = ElementOf<Type>>
void expectEvenBlend(double outer, double inner, double blended) {
  for (const Layout layout : kAllLayouts) {
    TestImage<T> image({3, 2}, layout);
    const auto before = [&](int x, int y, int channel) {
      return (x == 2 && y == 1 ? outer : inner) + channel;
    };
    image.generate(before);
    // Every pixel but (2, 1) holds `inner`, so the expected value does not depend on which
    // neighbour is blended in.
    m6_ownpi_SmoothPel({image.pointer(), image.step(), {Type, layout}}, {2, 1}, {1, 0}, 0.5, 0.5);
    image.forEach([&](int x, int y, int channel) {
      EXPECT_EQ(image(x, y, channel), x == 2 && y == 1 ? blended + channel : before(x, y, channel));
    });
  }
}

TEST(Smoothing, BlendsEveryChannelAndRoundsHalvesAwayFromZero) {
  // (10 + 21) / 2 = 15.5 becomes 16. The signed case gives -15.5, which must become -16; adding a
  // half whatever the sign would give -15. 40010 does not fit in int16_t, so the k16u case fails
  // if the samples are read as signed. The floating-point cases keep their half.
  expectEvenBlend<ElementType::k8u>(10, 21, 16);
  expectEvenBlend<ElementType::k16u>(40010, 21, 20016);
  expectEvenBlend<ElementType::k16s>(-10, -21, -16);
  expectEvenBlend<ElementType::k32f>(10, -21, -5.5);
  expectEvenBlend<ElementType::k64f>(10, 21, 15.5);
  // The half is added before the truncation, and rounds a value one step below a half up to 1.
  const double belowHalf = std::nextafter(0.5, 0.0);
  TestImage<uint8_t> bytes({2, 1}, Layout::C1);
  bytes(0, 0) = 1;
  // Pixel (1, 0) still holds the default fill of 0, so the weighted sum is belowHalf = 0.5 -
  // 2^-54. Adding 0.5 gives 1 - 2^-54, midway between two doubles, and the tie goes to the even
  // one, exactly 1. Rounding to nearest without that addition would give 0.
  m6_ownpi_SmoothPel({bytes.pointer(), bytes.step(), {ElementType::k8u, Layout::C1}}, {0, 0}, {1, 0},
                     belowHalf, 1 - belowHalf);
  EXPECT_EQ(bytes(0, 0), 1);
  TestImage<int16_t> signedValues({2, 1}, Layout::C1);
  signedValues(0, 0) = -1;
  m6_ownpi_SmoothPel({signedValues.pointer(), signedValues.step(), {ElementType::k16s, Layout::C1}}, {0, 0},
                     {1, 0}, belowHalf, 1 - belowHalf);
  EXPECT_EQ(signedValues(0, 0), -1);
}

/// A picture of 1 inside a parallelogram and 0 outside, smoothed, and read back untransposed. Its
/// slanted sides cross row y at 2 + y / 4 and 6 + y / 4.
std::vector<std::vector<double>> smoothedBand(bool transposed, bool reversed) {
  // The level sides lie at y = -4 and y = 8, beyond the rows 0 to 3 of the picture, so that only
  // the slanted sides cross it.
  Quadrangle quad{{{1, -4}, {5, -4}, {8, 8}, {4, 8}}};
  if (transposed) {
    // Swapping the coordinates makes the steep sides shallow. It also flips the winding, as the
    // reversal below does, which is why the orientation is computed from the final quadrangle.
    for (Vertex& corner : quad) std::swap(corner.x, corner.y);
  }
  if (reversed) std::reverse(quad.begin(), quad.end());

  TestImage<double> image(transposed ? ImageSize{4, 8} : ImageSize{8, 4}, Layout::C1);
  const auto at = [&](int x, int y) -> double& { return transposed ? image(y, x) : image(x, y); };
  for (int y = 0; y < 4; ++y) {
    // The comparison yields 1 or 0, and a pixel on the outline counts as inside: (2, 0) starts as
    // 1.
    for (int x = 0; x < 8; ++x) at(x, y) = x >= 2 + y / 4.0 && x <= 6 + y / 4.0;
  }
  m6_ownpi_SmoothBorder({image.pointer(), image.step(), {ElementType::k64f, Layout::C1}}, quad,
                        boundsOf(image.whole()), orientationOf(m6_ownpi_CheckQuad(quad)));
  std::vector<std::vector<double>> rows(4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) rows[y].push_back(at(x, y));
  }
  return rows;
}

TEST(Smoothing, ShadesThePixelOutsideASteepOrShallowEdge) {
  // The outer pixel keeps a share equal to its distance from the edge and takes the rest from its
  // inner neighbour. In row 1 the sides cross at 2.25 and 6.25: pixel 2 is 0.25 outside and
  // becomes 0.75, pixel 7 is 0.75 outside and becomes 0.25. In row 0 the crossings fall on pixels
  // 2 and 6, so nothing is shaded.
  const std::vector<std::vector<double>> expected{{0, 0, 1.00, 1, 1, 1, 1, 0.00},
                                                  {0, 0, 0.75, 1, 1, 1, 1, 0.25},
                                                  {0, 0, 0.50, 1, 1, 1, 1, 0.50},
                                                  {0, 0, 0.25, 1, 1, 1, 1, 0.75}};
  for (const bool transposed : {false, true}) {
    for (const bool reversed : {false, true}) {
      EXPECT_EQ(smoothedBand(transposed, reversed), expected) << transposed << reversed;
    }
  }
}

TEST(Smoothing, LeavesUprightEdgesAlone) {
  const Quadrangle betweenCentres{{{1.5, 1.5}, {5.5, 1.5}, {5.5, 6.5}, {1.5, 6.5}}};
  // The sides lean by 1e-14 over five rows. If they counted as slanted, pixels in column 1 would
  // lie just outside the left side and take on nearly the whole value of column 2.
  const Quadrangle allButUpright{{{1, 1}, {5, 1}, {5 - 1e-14, 6}, {1 + 1e-14, 6}}};
  for (const Quadrangle& quad : {betweenCentres, allButUpright}) {
    TestImage<float> image({8, 8}, Layout::C1);
    // Neighbouring pixels differ, so that a blend with a noticeable share of a neighbour shows up.
    image.generate([](int x, int y, int) { return x + 8 * y; });
    const auto before = image.values();
    m6_ownpi_SmoothBorder({image.pointer(), image.step(), {ElementType::k32f, Layout::C1}}, quad,
                          {0, 0, 7, 7}, Orientation::Clockwise);
    EXPECT_EQ(image.values(), before);
  }
}

/// True when the centre of pixel (x, y) lies inside `quad` or on its outline. Whole-number corners keep
/// the arithmetic exact.
bool covers(const Quadrangle& quad, int x, int y) {
  // A point is outside a convex quadrangle exactly when it has sides of both signs. Testing for a
  // mixture instead of one given sign makes the result independent of the winding, so callers may
  // pass reversed corners. A zero, from a point in line with an edge or from a repeated corner,
  // counts for neither sign.
  int positive = 0;
  int negative = 0;
  for (size_t k = 0; k < quad.size(); ++k) {
    const Vertex edge = quad[(k + 1) % quad.size()] - quad[k];
    const double side = turn(edge, Vertex{1.0 * x, 1.0 * y} - quad[k]);
    positive += side > 0;
    negative += side < 0;
  }
  return positive == 0 || negative == 0;
}

TEST(Smoothing, ChangesOnlyPixelsOutsideTheOutlineAndInsideTheRegion) {
  // Each has slanted edges through pixel centres, some on the region's sides and one through the image's
  // last pixel.
  const Quadrangle quads[] = {
      {{{2, 0}, {6, 0}, {8, 8}, {4, 8}}},
      // A line clipped to two vertices, each once repeated: no area, so nothing to smooth.
      {{{7, 9}, {-2, 1}, {-2, 1}, {7, 9}}},
      // Edges at 45 degrees are shallow.
      {{{4.5, 0.25}, {8.5, 4.25}, {4.5, 8.25}, {0.5, 4.25}}},
      {{{3, 1}, {9, 1}, {11, 9}, {5, 9}}},
      {{{5, 0}, {9, 4}, {5, 8}, {1, 4}}},
      {{{0, 3}, {8, 1}, {8, 5}, {0, 7}}},
      {{{1, 1}, {11, 3}, {11, 6}, {1, 4}}},
      {{{11, 0}, {11, 9}, {2, 9}, {6, 0}}},
      // Its left edge, walked from its top, crosses row 6 one step left of column 2, the left side of the
      // last region: the pixels there lie outside it.
      {{{0x1.ce9049010ac96p+1, 0x1.1e494ba65da0bp-1}, {2, 6}, {7, 8}, {8, 1}}},
  };
  const Bounds boxes[] = {{0, 0, 11, 9}, {1, 1, 9, 8}, {2, 0, 8, 9}};
  int changed = 0;
  // Taken by value because the second pass reverses the corners in place.
  for (Quadrangle quad : quads) {
    for (const bool reversed : {false, true}) {
      if (reversed) std::reverse(quad.begin(), quad.end());
      for (const Bounds box : boxes) {
        for (const Layout layout : {Layout::C1, Layout::P3}) {
          TestImage<float> image({12, 10}, layout);
          // The values are whole numbers below 2^24, which float holds exactly, so the comparison
          // further down finds an untouched pixel unchanged to the last bit.
          image.generate([](int x, int y, int channel) { return x + 16 * y + 256 * channel; });
          const auto before = image.values();
          m6_ownpi_SmoothBorder({image.pointer(), image.step(), {ElementType::k32f, layout}}, quad, box,
                                orientationOf(m6_ownpi_CheckQuad(quad)));
          image.forEach([&](int x, int y, int channel) {
            // Only changed values are judged, so a blend that was left out goes unnoticed here;
            // the comparison with the model catches that.
            if (image(x, y, channel) == x + 16 * y + 256 * channel) return;
            ++changed;
            EXPECT_TRUE(liesIn({1.0 * x, 1.0 * y}, box) && !covers(quad, x, y))
                << "pixel (" << x << ", " << y << ") of quadrangle " << testing::PrintToString(quad[0].x);
          });
        }
      }
    }
  }
  // Without this, a smoothing that did nothing would pass.
  EXPECT_GT(changed, 0);
}

/// Smooths noise in place and through the model; returns how many values the smoothing changed.
template <ElementType Type, class T = ElementOf<Type>>
int expectSmoothedAsModelled(const Quadrangle& quad, Bounds box, Layout layout) {
  const auto noise = [](TestImage<T>& image) {
    // Both images are filled from a generator with the same seed and in the same order, so they
    // start out equal.
    test::Random random(17);
    image.generate([&](int, int, int) -> double {
      if constexpr (std::is_integral_v<T>) {
        return random.value<T>();
      } else {
        return random.between(-300.0, 300.0);
      }
    });
  };
  TestImage<T> image({12, 10}, layout);
  TestImage<T> expected({12, 10}, layout);
  noise(image);
  noise(expected);
  const std::vector<T> before = image.values();
  const Orientation orientation = orientationOf(m6_ownpi_CheckQuad(quad));
  m6_ownpi_SmoothBorder({image.pointer(), image.step(), {Type, layout}}, quad, box, orientation);
  model::smoothBorder(quad, box, static_cast<int32_t>(orientation),
                      [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, double w1, double w2) {
                        for (int c = 0; c < expected.channels(); ++c) {
                          // The result is written back at once, so a pixel that two edges reach is
                          // blended a second time from its already blended value. The order of the
                          // crossings therefore shows in the result.
                          expected(x1, y1, c) =
                              model::blendedValue(expected(x1, y1, c), expected(x2, y2, c), w1, w2);
                        }
                      });
  const std::vector<T> after = image.values();
  EXPECT_TRUE(after == expected.values()) << testing::PrintToString(quad[0].x) << ' ' << box.xMin;
  int changed = 0;
  // Counts stored values, not pixels: a pixel blended in three channels can add 3.
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  return changed;
}

TEST(Smoothing, BlendsEachCrossingOfEachSlantedEdgeInVertexOrder) {
  std::vector<Quadrangle> quads{
      {{{2.5, 0.5}, {6.25, 0.5}, {9.75, 8.5}, {1.25, 8.5}}},
      {{{1, 1}, {10.5, 3.25}, {10, 6.5}, {0.5, 4}}},
      {{{5.5, -1.5}, {12, 4.5}, {5.5, 10.5}, {-1, 4.5}}},
      {{{5, 0}, {9, 4}, {5, 8}, {1, 4}}},
      {{{2, 0}, {6, 0}, {8, 8}, {4, 8}}},
      // A line clipped to two vertices, each once repeated: no area, so nothing to smooth.
      {{{7, 9}, {-2, 1}, {-2, 1}, {7, 9}}},
      // Edges at 45 degrees are shallow.
      {{{4.5, 0.25}, {8.5, 4.25}, {4.5, 8.25}, {0.5, 4.25}}},
      {{{0.25, 2.5}, {11.5, 0.75}, {11, 7.5}, {0.75, 9.25}}},
      // Edges that cross between the first two columns or rows, with the outer pixel in the second, whose
      // weight is then 1 - r rounded.
      {{{-3, 0.2}, {0.4, 0.2}, {0.1, 9.3}, {-3, 9.3}}},
      {{{0.2, -3}, {9.3, -3}, {9.3, 0.1}, {0.2, 0.4}}},
  };
  test::Random random(19);
  while (quads.size() < 40) {
    const auto any = [&](double low, double high) { return random.between(low, high); };
    // A braced list is evaluated from left to right, so the fixed seed gives the same matrices on
    // each run.
    const AffineCoeffs m{any(-1.5, 1.5), any(-1.5, 1.5), any(2, 9),
                         any(-1.5, 1.5), any(-1.5, 1.5), any(2, 8)};
    const Quadrangle quad = model::rectangleImage(m, 0, 0, 6, 5);
    // Rejected shapes are not counted, so the loop draws until there are 40 quadrangles, those
    // listed above included.
    if (isConvex(m6_ownpi_CheckQuad(quad))) quads.push_back(quad);
  }
  int changed = 0;
  for (Quadrangle quad : quads) {
    for (const bool reversed : {false, true}) {
      if (reversed) std::reverse(quad.begin(), quad.end());
      for (const Bounds box : {Bounds{0, 0, 11, 9}, Bounds{1, 1, 9, 8}}) {
        changed += expectSmoothedAsModelled<ElementType::k8u>(quad, box, Layout::C1);
        changed += expectSmoothedAsModelled<ElementType::k16s>(quad, box, Layout::AC4);
        changed += expectSmoothedAsModelled<ElementType::k16u>(quad, box, Layout::P3);
        changed += expectSmoothedAsModelled<ElementType::k32f>(quad, box, Layout::C3);
        changed += expectSmoothedAsModelled<ElementType::k64f>(quad, box, Layout::P4);
      }
    }
  }
  EXPECT_GT(changed, 10000);
}

TEST(Smoothing, SmoothsAnOutlineThatClippingLeavesWithThreeVertices) {
  // A kite whose lower tip lies inside the region; the top side cuts it at (1.4, 0) and (8.6, 0).
  const Quadrangle kite{{{5, 6}, {-1, -4}, {5, -7}, {11, -4}}};
  const Bounds box{0, 0, 9, 9};
  ASSERT_EQ(m6_ownpi_ClipPolygon(Polygon(kite), box).size(), 3);
  EXPECT_GT(expectSmoothedAsModelled<ElementType::k8u>(kite, box, Layout::C1), 8);
  EXPECT_GT(expectSmoothedAsModelled<ElementType::k64f>(kite, box, Layout::C1), 8);
  // Two vertices are no area: a quadrangle that only touches the region at a side leaves it alone.
  const Quadrangle touching{{{5, 0}, {1, -4}, {5, -7}, {9, -4}}};
  ASSERT_EQ(m6_ownpi_ClipPolygon(Polygon(touching), box).size(), 1);
  EXPECT_EQ(expectSmoothedAsModelled<ElementType::k8u>(touching, box, Layout::C1), 0);
}

TEST(Smoothing, FollowsTheOutlineAndTheOrientationOfTheWarp) {
  // Shears, turns and mirrors of both orientations; the last one reaches past the destination's foot.
  const AffineCoeffs matrices[] = {{1, 0.25, 2, 0, 1, 1},
                                   {-1.1, 0.3, 9.5, 0.2, 0.9, 1.3},
                                   {0.8, -0.6, 5.2, 0.6, 0.8, 0.7},
                                   {0.6, 0.8, 1.7, 0.8, -0.6, 6.1}};
  const Quadrangle corners = rectangle(0, 0, 5, 4);
  int changed = 0;
  for (const AffineCoeffs& m : matrices) {
    for (const bool byQuadrangles : {false, true}) {
      TestImage<uint8_t> src({6, 5}, Layout::C1);
      // The largest value is 40 * 5 + 7 * 4 = 228, which fits in a byte.
      src.generate([](int x, int y, int) { return 40 * x + 7 * y; });
      TestImage<uint8_t> smoothed({12, 10}, Layout::C1, 200);
      TestImage<uint8_t> expected({12, 10}, Layout::C1, 200);
      const auto warp = [&](TestImage<uint8_t>& dst, int32_t code) {
        const WarpImages images{src.pointer(), src.size(), src.step(),  src.whole(),
                                dst.pointer(), dst.step(), dst.whole(), {ElementType::k8u, Layout::C1}};
        const Quadrangle image = model::rectangleImage(m, 0, 0, 5, 4);
        return byQuadrangles ? m6_ownpi_WarpAffineQ(images, corners, image, code)
                             : m6_ownpi_WarpAffine(images, m, code);
      };
      // Both images get the same warp, and only the first has the smoothing flag. Applying the
      // model's blends to the second must then reproduce the first.
      ASSERT_EQ(warp(smoothed, InterLinear | InterSmoothEdge), StatusOk);
      ASSERT_EQ(warp(expected, InterLinear), StatusOk);
      const std::vector<uint8_t> unsmoothed = expected.values();

      Quadrangle outline = model::rectangleImage(m, 0, 0, 5, 4);
      int32_t orientation = model::forwardWarpInverse(0, 0, 6, 5, outline).orientation;
      if (byQuadrangles) {
        // The quadrangle warp follows the affine image of the fourth corner, not the corner passed
        // in. The two can differ in their last bits, so the model has to start from the computed
        // one.
        outline[3] = model::quadranglePoint(model::quadrangleForward(corners, outline), corners[3]);
        orientation = model::quadrangleBack(corners, outline).orientation;
      }
      model::smoothBorder(outline, boundsOf(expected.whole()), orientation,
                          [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, double w1, double w2) {
                            expected(x1, y1) =
                                model::blendedValue(expected(x1, y1), expected(x2, y2), w1, w2);
                          });
      EXPECT_EQ(smoothed.values(), expected.values()) << m.c00 << ' ' << byQuadrangles;
      changed += smoothed.values() != unsmoothed;
    }
  }
  // Four matrices through two drivers: smoothing must have changed the picture in each of the
  // eight cases.
  EXPECT_EQ(changed, 8);
}

}  // namespace
}  // namespace zel::image
