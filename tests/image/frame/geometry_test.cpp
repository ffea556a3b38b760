#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry_model.h"
#include "image/frame/clipping.h"
#include "image/frame/spans.h"
#include "image/frame/transforms.h"
#include "support/random.h"
#include "test_image.h"

namespace zel::image {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr Bounds kBox{0, 0, 9, 9};

/// A table's rows, and the first and last column of each.
model::Spans spansOf(const SpanTable& table) {
  model::Spans spans{table.firstRow, table.lastRow, {}};
  for (int i = 0; i <= table.lastRow - table.firstRow; ++i)
    spans.columns.emplace_back(table.spans[i].firstColumn, table.spans[i].lastColumn);
  return spans;
}

/// The first and last column of each row; no rows when nothing is covered.
std::vector<std::pair<int, int>> spansOf(const Quadrangle& quad) {
  const auto table = m6_ownpi_ClipQuad(quad, kBox, orientationOf(m6_ownpi_CheckQuad(quad)));
  return table ? spansOf(*table).columns : std::vector<std::pair<int, int>>{};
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
      {{{{0, 0}, {8, 0}, {8, 8}, {-4, 0}}}, QuadShape::Degenerate},
      {{{{0, 0}, {8, 0}, {8, 8}, {4, 4}}}, QuadShape::Degenerate},
      {{{{0, 0}, {9, 4}, {9, 0}, {0, 4}}}, QuadShape::NotConvex},
      {{{{0, 0}, {9, 0}, {2, 2}, {0, 9}}}, QuadShape::NotConvex},
      // One clockwise turn and three the other way.
      {{{{0, 9}, {2, 2}, {9, 0}, {0, 0}}}, QuadShape::NotConvex},
      // Nearly collinear corners, whose turns are judged as each corner's own two edges round: the same
      // turns taken about another corner round to 0, or to the other sign.
      {{{{0x1.17804564dc14ap+4, 0x1.f79c9fce62c38p+3},
         {0x1.0bcf5346cc02bp+1, 0x1.00254ed54ba16p+2},
         {0x1.6dcdb8d8adddcp+2, 0x1.24c1ddc1fb0c1p+2},
         {0x1.15508614d6324p+3, 0x1.d81c3d5abbfa1p+2}}},
       QuadShape::Clockwise},
      {{{{0x1.7a4d6ca5971c1p+1, 0x1.94df6b93b4ad6p+0},
         {0x1.8baab5822258fp+2, 0x1.e26fd313563b9p+1},
         {0x1.b5c35bde97bf3p+1, 0x1.8a61264945c36p+2},
         {0x1.e4dfa43d3218bp-1, 0x1.c27ae3afc6cc4p-3}}},
       QuadShape::NotConvex},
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

std::vector<uint64_t> bitsOf(const Polygon& polygon) {
  std::vector<uint64_t> bits;
  for (const Vertex v : polygon) {
    bits.push_back(std::bit_cast<uint64_t>(v.x));
    bits.push_back(std::bit_cast<uint64_t>(v.y));
  }
  return bits;
}

std::vector<uint64_t> bitsOf(const model::Outline& outline) {
  Polygon polygon;
  for (const Vertex v : outline) polygon.add(v);
  return bitsOf(polygon);
}

/// Convex quadrangles of both orientations, and boxes that cut them on every side.
struct Shape {
  Quadrangle quad;
  Bounds box;
};

std::vector<Shape> roundingShapes() {
  std::vector<Shape> shapes{
      {{{{4, -2}, {11, 5}, {5, 11}, {-2, 4}}}, kBox},
      // A corner on the top side of the box, and a left side cut.
      {{{{3, 0}, {8, 4}, {4, 8}, {-1, 3}}}, kBox},
      // Both crossings of the top and of the left side fall on the box's corner.
      {{{{4.5, -4.5}, {13.5, 4.5}, {4.5, 13.5}, {-4.5, 4.5}}}, kBox},
      // The highest point lies on the top side: that side copies, and only the right one cuts.
      {{{{3, 0}, {12, 3}, {6, 8}, {1, 5}}}, kBox},
      // Touches the top side of the box from above at one vertex.
      {{{{4, 2}, {8, -2}, {4, -6}, {0, -2}}}, {0, 2, 9, 9}},
      // Corners out of order for the box: every side cuts twice.
      {{{{-1.5, 4.25}, {4.75, -2.5}, {11.25, 5.5}, {3.5, 12.75}}}, {1, 1, 8, 9}},
  };
  test::Random random(13);
  for (int i = 0; i < 300; ++i) {
    const auto any = [&](double low, double high) { return random.between(low, high); };
    const AffineCoeffs m{any(-2, 2), any(-2, 2), any(-4, 14), any(-2, 2), any(-2, 2), any(-4, 12)};
    const Quadrangle quad = model::rectangleImage(m, 0, 0, random.between(1, 9), random.between(1, 7));
    if (isConvex(m6_ownpi_CheckQuad(quad))) shapes.push_back({quad, {2, 1, 11, 9}});
  }
  return shapes;
}

TEST(Clipping, CutsEachSideInTurnAndKeepsTheOrderOfTheVertices) {
  int cut = 0;
  for (const auto& [quad, box] : roundingShapes()) {
    const model::Outline expected = model::clip(model::Outline(quad.begin(), quad.end()), box);
    const Polygon clipped = m6_ownpi_ClipPolygon(Polygon(quad), box);
    EXPECT_EQ(bitsOf(clipped), bitsOf(expected)) << testing::PrintToString(quad[0].x);
    cut += clipped.size() != 4;
  }
  EXPECT_GT(cut, 100);
  // What lies inside comes back as it is, repeated vertices and all.
  const Polygon inside({{{1, 1}, {1, 1}, {5, 1}, {3, 4}}});
  EXPECT_EQ(bitsOf(m6_ownpi_ClipPolygon(inside, kBox)), bitsOf(inside));
}

TEST(Clipping, EmitsAVertexOnABoundOnceAndComparesTheLastVertexWithNoOther) {
  using Vertices = std::vector<Vertex>;
  const std::pair<Quadrangle, Vertices> cases[] = {
      // The first vertex lies on the top side and the next one above it: the edge between them crosses
      // nothing, and the vertex comes once, last.
      {{{{2, 0}, {7, -3}, {8.5, 5}, {3, 8}}}, {{7.5625, 0}, {8.5, 5}, {3, 8}, {2, 0}}},
      // Both crossings next to a corner just above the top side snap onto (5, 0), which then comes first
      // and last.
      {{{{5, -1e-15}, {8.5, 4}, {5, 8}, {1.5, 4}}}, {{5, 0}, {8.5, 4}, {5, 8}, {1.5, 4}, {5, 0}}},
      // A crossing that overflows leaves nothing.
      {{{{0, -1e300}, {1e300, 1e300}, {0, 2e300}, {-1e300, 1e300}}}, {}},
  };
  for (const auto& [quad, expected] : cases) {
    const Polygon clipped = m6_ownpi_ClipPolygon(Polygon(quad), kBox);
    EXPECT_EQ(Vertices(clipped.begin(), clipped.end()), expected) << quad[0].x;
  }
}

/// A regular polygon of radius 10 about (10.3, 10.1), its first corner on the x axis.
Polygon regularPolygon(int corners) {
  Polygon polygon;
  for (int k = 0; k < corners; ++k) {
    const double angle = k * std::numbers::pi / (corners / 2);
    polygon.add({10.3 + 10 * std::cos(angle), 10.1 + 10 * std::sin(angle)});
  }
  return polygon;
}

TEST(Clipping, CutsAnOctagonOnEverySideToTwelveVertices) {
  // Each side of the box cuts off one corner, so that every step adds a vertex.
  const Polygon octagon = regularPolygon(8);
  const Bounds box{2, 2, 18, 18};
  const model::Outline expected = model::clip(model::Outline(octagon.begin(), octagon.end()), box);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_EQ(bitsOf(m6_ownpi_ClipPolygon(octagon, box)), bitsOf(expected));
  const auto table = scanConvert(octagon, box, Orientation::Clockwise);
  ASSERT_TRUE(table);
  EXPECT_EQ(spansOf(*table), model::perimeter(expected, 1, box.xMin, box.xMax));
}

TEST(Clipping, KeepsTheSixteenVerticesOfADodecagonCutOnEverySide) {
  const Polygon dodecagon = regularPolygon(12);
  const Bounds box{1, 1, 19, 19};
  const model::Outline expected = model::clip(model::Outline(dodecagon.begin(), dodecagon.end()), box);
  ASSERT_EQ(expected.size(), 16u);
  EXPECT_EQ(bitsOf(m6_ownpi_ClipPolygon(dodecagon, box)), bitsOf(expected));
}

/// The spans of a quadrangle's part in `box`; no rows when nothing is covered.
model::Spans tableOf(const Quadrangle& quad, Bounds box, Orientation orientation) {
  const auto table = m6_ownpi_ClipQuad(quad, box, orientation);
  return table ? spansOf(*table) : model::Spans{};
}

model::Spans expectedSpansOf(const Quadrangle& quad, Bounds box, Orientation orientation) {
  const model::Outline clipped = model::clip(model::Outline(quad.begin(), quad.end()), box);
  if (clipped.empty()) return {};
  const auto [low, high] = model::extremesOf(clipped);
  if (std::floor(high.y) < std::ceil(low.y) || std::floor(high.x) < std::ceil(low.x)) return {};
  return model::perimeter(clipped, static_cast<int32_t>(orientation), box.xMin, box.xMax);
}

TEST(Spans, CountTheWholeNumbersBetweenTwoCoordinatesWithinTheirLimits) {
  const double nan = test::kNaN;
  const struct {
    double low, high;
    IndexRange expected;
  } cases[] = {
      {2.5, 6.5, {3, 6}}, {3, 3, {3, 3}},   {-4, 20, {2, 9}},   {3.2, 3.8, {2, 1}},
      {nan, 5, {2, 1}},   {4, nan, {2, 1}}, {nan, nan, {2, 1}},
  };
  for (const auto& [low, high, expected] : cases) {
    const IndexRange range = wholeNumbersBetween(low, high, {2, 9});
    EXPECT_THAT(range, testing::FieldsAre(expected.first, expected.last)) << low << ' ' << high;
  }
}

TEST(Spans, FollowBothChainsDownFromTheTopVertex) {
  std::vector<Shape> shapes = roundingShapes();
  const Shape handMade[] = {
      // Horizontal top and bottom edges, a 45-degree diamond through pixel centres, slivers, and a
      // triangle left by the clipping.
      {rectangle(1.5, 2, 7.25, 6), kBox},
      {{{{4, 0}, {8, 4}, {4, 8}, {0, 4}}}, kBox},
      {{{{1, 1}, {8.5, 1.2}, {8.6, 1.4}, {1.1, 1.2}}}, kBox},
      {{{{5, 6}, {-1, -4}, {5, -7}, {11, -4}}}, kBox},
      {{{{2.5, 0.5}, {6.25, 0.5}, {7.75, 8.5}, {1.25, 8.5}}}, kBox},
      {{{{3.3, -1}, {3.7, -1}, {3.7, 10}, {3.3, 10}}}, kBox},
      // The left edge passes row 2 just within the tolerance of column 3, measured from its upper end.
      {{{{0x1.21dc2314844cep+0, 0.5}, {12.5, 0.5}, {12.5, 7.5}, {0x1.3b25c541436d3p+3, 7.5}}}, {0, 0, 15, 9}},
      // The left edge passes row 3 at 5 + 112 x 2^-50, just within the tolerance, when its slope is a
      // quotient and its x a rounded product plus the start's x.
      {{{{0x1.56978ad10048fp+1, 0x1.852ae738c803ap-1},
         {14, 1.5},
         {14.5, 9.5},
         {0x1.53bd60cbb9cdep+3, 0x1.0d45f0fe5ea17p+3}}},
       {0, 0, 15, 9}},
  };
  shapes.insert(shapes.end(), std::begin(handMade), std::end(handMade));
  int rows = 0;
  for (auto [quad, box] : shapes) {
    for (const bool reversed : {false, true}) {
      if (reversed) std::reverse(quad.begin(), quad.end());
      const Orientation orientation = orientationOf(m6_ownpi_CheckQuad(quad));
      const model::Spans spans = tableOf(quad, box, orientation);
      EXPECT_EQ(spans, expectedSpansOf(quad, box, orientation)) << testing::PrintToString(quad[0].x);
      rows += static_cast<int>(spans.columns.size());
    }
  }
  EXPECT_GT(rows, 1000);
}

model::Spans perimeterOf(const std::vector<Vertex>& vertices, Orientation orientation) {
  Polygon polygon;
  for (const Vertex v : vertices) polygon.add(v);
  const auto [low, high] = polygon.extremes();
  SpanTable table{static_cast<int32_t>(std::ceil(low.y)), static_cast<int32_t>(std::floor(high.y)), {}};
  const int rows = table.lastRow - table.firstRow + 1;
  table.spans.reset(reinterpret_cast<RowSpan*>(m6_zelsMalloc_32s(2 * rows)));
  m6_ownpi_FindPerimeter(polygon, orientation, columnsOf(kBox), table);
  return spansOf(table);
}

TEST(Spans, OfAPointOrALineComeFromItsFirstTwoVertices) {
  using Columns = std::vector<std::pair<int32_t, int32_t>>;
  const std::pair<std::vector<Vertex>, model::Spans> cases[] = {
      {{{3, 4}}, {4, 4, Columns{{3, 3}}}},
      {{{3.75, 4}}, {4, 4, Columns{{3, 3}}}},
      {{{1.5, 2}, {6.5, 2}}, {2, 2, Columns{{2, 6}}}},
      {{{6.5, 2}, {1.5, 2}, {8.5, 2}}, {2, 2, Columns{{2, 6}}}},
      {{{3, 1}, {3, 3.5}}, {1, 3, Columns{{3, 3}, {3, 3}, {3, 3}}}},
  };
  for (const auto& [vertices, spans] : cases) {
    for (const Orientation orientation : {Orientation::Clockwise, Orientation::Anticlockwise}) {
      EXPECT_EQ(perimeterOf(vertices, orientation), spans) << vertices[0].x;
    }
  }
}

TEST(Spans, MeasureAColumnCentreFromTheEdgeAsItsFormulaRounds) {
  // 1 + left rounds to a step of 2^-52 and gives 450 x 2^-52, less than 1e-13: column 0 counts as inside
  // although left is 900.6 x 2^-53 from it.
  const double left = 900.6 * 0x1p-53;
  const std::vector<Vertex> band{{left, 0}, {5.5, 0}, {5.5, 3}, {left, 3}};
  using Columns = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(perimeterOf(band, Orientation::Clockwise), (model::Spans{0, 3, Columns(4, {0, 5})}));
  // The same on the right: 1 - right rounds to a step of 2^-52 and, less floor(right) = -1, gives 450 x
  // 2^-52, where floor(right) - right + 1 would give 901 x 2^-53, just above 1e-13.
  const double right = -left;
  const std::vector<Vertex> leftOfColumnZero{{-5.5, 0}, {right, 0}, {right, 3}, {-5.5, 3}};
  EXPECT_EQ(perimeterOf(leftOfColumnZero, Orientation::Clockwise), (model::Spans{0, 3, Columns(4, {0, 0})}));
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
  EXPECT_THAT(spansOf(rectangle(-5, 3, 0, 4)), ElementsAre(Pair(0, 0), Pair(0, 0)));
}

TEST(Spans, IncludeCentresWithinTheToleranceOfASlantedEdge) {
  const auto narrowedBy = [](double d) {
    return spansOf({{{1.5 + d, 0.5}, {5.5 - d, 0.5}, {6.5 - d, 1.5}, {2.5 + d, 1.5}}});
  };
  EXPECT_THAT(narrowedBy(1e-14), ElementsAre(Pair(2, 6)));
  EXPECT_THAT(narrowedBy(0.9e-13), ElementsAre(Pair(2, 6)));
  EXPECT_THAT(narrowedBy(1.1e-13), ElementsAre(Pair(3, 5)));
  EXPECT_THAT(narrowedBy(1e-12), ElementsAre(Pair(3, 5)));
}

TEST(Spans, StartAtAVertexThatLiesWithinTheToleranceOfTheRegion) {
  // Both edges at the top vertex are steep: once the vertex is cut off at the left side, their crossings
  // lie 3e-13 and 1e-12 below row 3, too far to snap back onto it, and the row is lost.
  const struct {
    double x;
    int32_t left;
    int32_t firstRow;
  } cases[] = {
      {-std::nextafter(1e-13, 0.0), 0, 3},
      {-1e-13, 0, 4},
      {2 - 5e-14, 2, 3},  // Snapped to the nearest whole number, not towards zero.
      {2 - 2e-13, 2, 4},
  };
  for (const auto& [x, left, firstRow] : cases) {
    const Quadrangle quad{{{x, 3}, {left + 3.0, 12}, {left + 2.0, 14}, {left + 1.0, 13}}};
    const auto table = m6_ownpi_ClipQuad(quad, {left, 0, 9, 19}, Orientation::Clockwise);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->firstRow, firstRow) << x;
    if (firstRow == 3) {
      EXPECT_THAT(table->spans[0], testing::FieldsAre(left, left));
    }
  }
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
