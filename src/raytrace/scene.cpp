/*
 * Derives scene data from the caller's vertex and index arrays: a padded bounding box, one
 * intersection record per triangle and one unit normal per triangle. Records and normals both
 * start from Frame, which reads corners through MeshView and forms the edges and cross product in
 * double precision; it takes one triangle for a record and two at once for normals. The normals
 * loop is shared among OpenMP threads, and its iterations write to separate triangles.
 */
#include "raytrace/scene.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "common/arguments.h"
#include "common/simd.h"
#include "core/services.h"
#include "raytrace/mesh.h"

namespace zel {
namespace {

constexpr float kRelativeBoxMargin = 1e-4f;

struct Extremes {
  // Starting inside out lets the first ordinary number replace both bounds. With no input the
  // bounds stay inside out.
  std::array<float, kAxes> low{FLT_MAX, FLT_MAX, FLT_MAX};
  std::array<float, kAxes> high{-FLT_MAX, -FLT_MAX, -FLT_MAX};

  /// NaN changes nothing.
  void include(ptrdiff_t axis, float lowest, float highest) {
    // The running bound must be the first argument: std::min and std::max return it whenever the
    // comparison is false, as it is for NaN.
    low[axis] = std::min(low[axis], lowest);
    high[axis] = std::max(high[axis], highest);
  }
};

Extremes extremesOf(const float* coordinates, ptrdiff_t count) {
  // Four vertices fill three vectors, in which each lane always meets the same axis.
  constexpr int kGroup = kAxes * kLanes;
  std::array<Float4, kAxes> low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  ptrdiff_t next = 0;
  // Five vertices are 15 floats: one group of 12 here, and the last three in the scalar loop
  // below.
  for (; next + kGroup <= count; next += kGroup) {
    for (ptrdiff_t i = 0; i < kAxes; ++i) {
      const Float4 values = Float4::load(coordinates + next + i * kLanes);
      low[i] = min(values, low[i]);
      high[i] = max(values, high[i]);
    }
  }

  Extremes extremes;
  for (int i = 0; i < kGroup; ++i) {
    // Float i of a group belongs to axis i % 3. For i = 7 that is vector 1, lane 3: the y of the
    // group's third vertex.
    extremes.include(i % kAxes, low[i / kLanes][i % kLanes], high[i / kLanes][i % kLanes]);
  }
  // `next` is a multiple of 12 here, so its remainder by 3 still names the axis.
  for (; next < count; ++next) extremes.include(next % kAxes, coordinates[next], coordinates[next]);
  return extremes;
}

/// A triangle as its corner V2, the edges from there to V0 and V1, and their cross product.
/// `Real` is double, or DoublePair for two triangles.
template <class Real>
struct Frame {
  std::array<Real, kAxes> origin, edgeA, edgeB, normal;

  template <class CoordinateOf>
  explicit Frame(const CoordinateOf& coordinateOf) {
    for (int axis = 0; axis < kAxes; ++axis) {
      origin[axis] = coordinateOf(2, axis);
      edgeA[axis] = coordinateOf(0, axis) - origin[axis];
      edgeB[axis] = coordinateOf(1, axis) - origin[axis];
    }
    normal = {edgeA[1] * edgeB[2] - edgeA[2] * edgeB[1], edgeA[2] * edgeB[0] - edgeA[0] * edgeB[2],
              edgeA[0] * edgeB[1] - edgeA[1] * edgeB[0]};
  }
};

// Projects the triangle along the axis k where its normal is longest, which keeps the division by
// normal[k] as well conditioned as it can be. On a tie the lower axis wins.
TriangleAccel accelOf(MeshView mesh, int32_t triangle) {
  const Frame<double> frame(
      [&](int corner, int axis) -> double { return mesh.vertex(triangle, corner)[axis]; });
  const auto& normal = frame.normal;
  int k = std::abs(normal[1]) > std::abs(normal[0]) ? 1 : 0;
  if (std::abs(normal[2]) > std::abs(normal[k])) k = 2;
  // The largest component being 0 means that all three are. The empty record has an `axes` word of
  // 0, which hasArea() reports as no area.
  if (normal[k] == 0) return {};

  const int u = k == 0 ? 1 : 0;
  const int v = k == 2 ? 1 : 2;
  const bool isAxisAligned = std::abs(normal[u]) < DBL_EPSILON && std::abs(normal[v]) < DBL_EPSILON;
  const double inverse = 1 / normal[k];
  // For k = 1, u is x and v is z, so edgeA[u] * edgeB[v] - edgeA[v] * edgeB[u] equals -normal[1];
  // the negated scale cancels that sign.
  const double edgeScale = k == 1 ? -inverse : inverse;  // (y, x, z) is left-handed.
  return {.axes = TriangleAxes::of(k, u, v, isAxisAligned).word,
          .normalU = isAxisAligned ? 0 : static_cast<float>(normal[u] * inverse),
          .vertexK = static_cast<float>(frame.origin[k]),
          .normalV = isAxisAligned ? 0 : static_cast<float>(normal[v] * inverse),
          .vertexU = static_cast<float>(frame.origin[u]),
          .vertexV = static_cast<float>(frame.origin[v]),
          .edgeBU = static_cast<float>(frame.edgeB[u] * edgeScale),
          .edgeBV = static_cast<float>(frame.edgeB[v] * edgeScale),
          .edgeAU = static_cast<float>(frame.edgeA[u] * edgeScale),
          .edgeAV = static_cast<float>(frame.edgeA[v] * edgeScale)};
}

using DoublePair = double __attribute__((vector_size(16)));

/// `first` and `second` may be the same triangle.
void writeUnitNormals(MeshView mesh, ptrdiff_t first, ptrdiff_t second, float* normals) {
  // Lane 0 holds `first` and lane 1 holds `second`. If they are the same triangle, both lanes
  // store the same values to the same place.
  const Frame<DoublePair> frame([&](int corner, int axis) {
    return DoublePair{mesh.vertex(first, corner)[axis], mesh.vertex(second, corner)[axis]};
  });
  const auto& normal = frame.normal;
  const DoublePair squaredLength = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const DoublePair length = _mm_sqrt_pd(squaredLength);
  for (int axis = 0; axis < kAxes; ++axis) {
    // The choice is made per lane, so a triangle without area gets a zero normal, its 0 / 0 is
    // dropped, and its partner is unaffected.
    const DoublePair unit = squaredLength < DBL_EPSILON ? DoublePair{} : normal[axis] / length;
    normals[first * kAxes + axis] = static_cast<float>(unit[0]);
    normals[second * kAxes + axis] = static_cast<float>(unit[1]);
  }
}

}  // namespace

StatusCode m6_zelrSetBoundBox_32f(const float* vertices, int32_t vertCount, BoundBox* pBox) {
  if (anyNull(vertices, pBox)) return StatusNullPointer;

  // The product is widened before it can pass 32 bits. A count of 0 or less reads nothing and
  // yields a box whose low side lies above its high side.
  const auto [low, high] = extremesOf(vertices, ptrdiff_t{kAxes} * std::max(vertCount, 0));
  // A positive start keeps the magnitude above zero even when each coordinate is 0.
  float magnitude = FLT_MIN;
  for (int axis = 0; axis < kAxes; ++axis) {
    magnitude = std::max({magnitude, std::abs(low[axis]), std::abs(high[axis])});
  }
  // One margin serves all six sides: if the largest absolute coordinate is 200, each side moves
  // out by about 0.02.
  const float margin = magnitude * kRelativeBoxMargin;
  *pBox = {low[0] - margin,  low[1] - margin,  low[2] - margin,
           high[0] + margin, high[1] + margin, high[2] + margin};
  return StatusOk;
}

StatusCode m6_zelrTriangleAccelGetSize(int32_t* pSize) {
  if (pSize == nullptr) return StatusNullPointer;
  *pSize = sizeof(TriangleAccel);
  return StatusOk;
}

StatusCode m6_zelrTriangleAccelInit(TriangleAccel* pTriAccel, const float* vertices, const int32_t* triangles,
                                    int32_t triCount) {
  // A triangle without area still gets its record, so record i always belongs to triangle i.
  for (int32_t i = 0; i < triCount; ++i) pTriAccel[i] = accelOf({vertices, triangles}, i);
  return StatusOk;
}

StatusCode m6_zelrTriangleNormal_32f(const float* vertices, const int32_t* triangles, float* pNormals,
                                     int32_t triCount) {
  if (anyNull(vertices, triangles, pNormals)) return StatusNullPointer;

  // Halving first avoids the overflow that triCount + 1 could cause. Five triangles make three
  // pairs, and the last one is triangle 4 paired with itself.
  const int32_t pairCount = triCount / 2 + triCount % 2;
#pragma omp parallel for schedule(static) num_threads(ownGetNumThreads())
  for (int32_t pair = 0; pair < pairCount; ++pair) {
    const int32_t first = 2 * pair;
    writeUnitNormals({vertices, triangles}, first, std::min(first + 1, triCount - 1), pNormals);
  }
  return StatusOk;
}

}  // namespace zel
