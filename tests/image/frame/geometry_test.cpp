#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "image/frame/clipping.h"
#include "image/frame/spans.h"
#include "image/frame/transforms.h"
#include "test_image.h"

namespace zel::image {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr Bounds kBox{0, 0, 9, 9};

/// The first and last column of each row; no rows when nothing is covered.
std::vector<std::pair<int, int>> spansOf(const Quadrangle& quad) {
  std::vector<std::pair<int, int>> result;
  const auto table = m6_ownpi_ClipQuad(quad, kBox, orientationOf(m6_ownpi_CheckQuad(quad)));
  for (int i = 0; table && i <= table->lastRow - table->firstRow; ++i) {
    result.emplace_back(table->spans[i].firstColumn, table->spans[i].lastColumn);
  }
  return result;
}

void expectMaps(const AffineCoeffs& m, Vertex from, Vertex to) {
  EXPECT_NEAR(m.c00 * from.x + m.c01 * from.y + m.c02, to.x, 1e-12);
  EXPECT_NEAR(m.c10 * from.x + m.c11 * from.y + m.c12, to.y, 1e-12);
}

TEST(Quadrangle, IsClassifiedByItsTurns) {
  const std::pair<Quadrangle, QuadShape> cases[] = {
      {rectangle(0, 0, 9, 4), QuadShape::Clockwise},
      {rectangle(9, 0, 0, 4), QuadShape::Anticlockwise},
      {{{{0, 0}, {9, 0}, {9, 0}, {0, 4}}}, QuadShape::Degenerate},
      {{{{0, 0}, {4, 4}, {8, 8}, {0, 8}}}, QuadShape::Degenerate},
      {{{{0, 0}, {9, 4}, {9, 0}, {0, 4}}}, QuadShape::NotConvex},
      {{{{0, 0}, {9, 0}, {2, 2}, {0, 9}}}, QuadShape::NotConvex},
  };
  for (const auto& [quad, shape] : cases) EXPECT_EQ(m6_ownpi_CheckQuad(quad), shape);
}

TEST(Clipping, CutsADiamondToAnOctagon) {
  const Polygon diamond({{{4, -2}, {11, 5}, {5, 11}, {-2, 4}}});
  const Polygon clipped = m6_ownpi_ClipPolygon(diamond, kBox);
  EXPECT_THAT(std::vector(clipped.begin(), clipped.end()),
              testing::UnorderedElementsAre(Vertex{2, 0}, Vertex{6, 0}, Vertex{9, 3}, Vertex{9, 7},
                                            Vertex{7, 9}, Vertex{3, 9}, Vertex{0, 6}, Vertex{0, 2}));
}

TEST(Spans, AreAbsentWhenNoRowOrColumnIsCovered) {
  for (const Quadrangle& quad :
       {rectangle(0, -5, 9, -0.1), rectangle(0, 9.1, 9, 12), rectangle(-5, 0, -0.1, 9),
        rectangle(9.1, 0, 12, 9), rectangle(0, 2.3, 9, 2.9), rectangle(2.3, 0, 2.9, 9),
        Quadrangle{{{-5, 1}, {1, -5}, {0, -6}, {-6, 0}}}}) {
    EXPECT_THAT(spansOf(quad), testing::IsEmpty());
  }
}

TEST(Spans, CoverWhatOnlyTouchesTheRegion) {
  EXPECT_THAT(spansOf({{{4, 0}, {2, -2}, {4, -4}, {6, -2}}}), ElementsAre(Pair(4, 4)));
  EXPECT_THAT(spansOf(rectangle(1.5, -4, 7.5, 0)), ElementsAre(Pair(2, 7)));
  EXPECT_THAT(spansOf(rectangle(-3, 9, 14, 12)), ElementsAre(Pair(0, 9)));
  EXPECT_THAT(spansOf(rectangle(9, 3, 14, 4)), ElementsAre(Pair(9, 9), Pair(9, 9)));
}

TEST(Spans, IncludeCentresWithinTheToleranceOfASlantedEdge) {
  const auto narrowedBy = [](double d) {
    return spansOf({{{1.5 + d, 0.5}, {5.5 - d, 0.5}, {6.5 - d, 1.5}, {2.5 + d, 1.5}}});
  };
  EXPECT_THAT(narrowedBy(1e-14), ElementsAre(Pair(2, 6)));
  EXPECT_THAT(narrowedBy(1e-12), ElementsAre(Pair(3, 5)));
}

TEST(Spans, KeepThePixelWhereAnEdgeRunsThroughACornerOfTheRegion) {
  const auto table =
      m6_ownpi_ClipQuad({{{4, -2.5}, {0, 3.5}, {0, -6.5}, {4, -12.5}}}, {1, 1, 6, 2}, Orientation::Clockwise);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->lastRow, 2);
  EXPECT_THAT(table->spans[1], testing::FieldsAre(1, 1));
}

TEST(Transforms, PairTheCornersOfBothShapes) {
  const Bounds rect{2, 3, 11, 7};
  const Quadrangle corners = rectangle(2, 3, 11, 7);
  const Quadrangle other{{{1, -2}, {8, 1}, {6.5, 9}, {-0.5, 6}}};
  for (const auto& [coeffs, orientation] :
       {FittedMap{{1.5, -0.4, 3, 0.7, 2, -5}, Orientation::Clockwise},
        FittedMap{{0.3, 1.1, -8, 0.9, 0.2, 4}, Orientation::Anticlockwise}}) {
    Quadrangle quad;
    ASSERT_EQ(m6_zeliGetAffineQuad({2, 3, 10, 5}, quad, coeffs), StatusOk);
    const FittedMap forward = m6_ownpi_GetAffineTransform(rect, quad, Direction::RectToQuad);
    const FittedMap back = m6_ownpi_GetAffineTransform(rect, quad, Direction::QuadToRect);
    const FittedMap onto = m6_ownpi_GetAffineTransformQ(other, quad);
    for (int k = 0; k < 4; ++k) {
      expectMaps(coeffs, corners[k], quad[k]);
      expectMaps(forward.coeffs, corners[k], quad[k]);
      expectMaps(back.coeffs, quad[k], corners[k]);
      expectMaps(onto.coeffs, quad[k], other[k]);
    }
    EXPECT_THAT((std::array{forward.orientation, back.orientation, onto.orientation}),
                testing::Each(orientation));
  }
}

TEST(Transforms, RefuseABadRectangleAndAFlatImage) {
  Quadrangle quad;
  EXPECT_EQ(m6_zeliGetAffineQuad({0, -1, 4, 4}, quad, {1, 0, 0, 0, 1, 0}), StatusBadSize);
  EXPECT_EQ(m6_zeliGetAffineQuad({0, 0, 1, 4}, quad, {1, 0, 0, 0, 1, 0}), StatusSingularMatrix);
}

TEST(Transforms, DivideAPerspectiveRow) {
  for (const int count : {-1, 0, 1, 6, 7}) {
    std::vector<float> expected(16, -1);
    std::vector<float> coords = expected;
    for (int i = 0; i < count; ++i) {
      expected[i] = (3 + 2.0 * i) / (1 + 0.25 * i);
      expected[count + i] = (5 - 0.5 * i) / (1 + 0.25 * i);
    }
    m6_ownpi_WarpPC(coords.data(), count, 1, 0.25, 3, 2, 5, -0.5);
    EXPECT_THAT(coords, testing::Pointwise(testing::FloatEq(), expected)) << count;
  }
}

}  // namespace
}  // namespace zel::image
