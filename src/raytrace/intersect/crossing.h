/// Where rays cross the plane of a triangle, before any division.
#pragma once

#include <type_traits>

#include "raytrace/intersect/rays.h"
#include "raytrace/scene.h"

namespace zel::intersect {

/// The crossing lies at distance tn / dn. Its weights for the triangle's three vertices are a / dn, b / dn
/// and g / dn, so it is inside the triangle when a, b and g agree in sign.
template <class Real>
struct Crossing {
  Real dn, tn;
  Real a, b, g;
};

/// The triangle must have an area.
template <class Real, class Origin>
Crossing<Real> crossingOf(const Rays<Real, Origin>& rays, const TriangleAccel& triangle) {
  const TriangleAxes axes{triangle.axes};
  const int k = axes.k(), u = axes.u(), v = axes.v();
  const auto& origin = rays.origin;
  const auto& direction = rays.direction;
  const Origin toVertexU = triangle.vertexU - origin[u];
  const Origin toVertexV = triangle.vertexV - origin[v];

  // The order of these sums is part of each path's results.
  Real dn, tn;
  if constexpr (std::is_same_v<Real, float>) {
    dn = (triangle.normalU * direction[u] + triangle.normalV * direction[v]) + direction[k];
    tn = ((triangle.vertexK + triangle.normalU * toVertexU) + triangle.normalV * toVertexV) - origin[k];
  } else {
    dn = (triangle.normalU * direction[u] + direction[k]) + triangle.normalV * direction[v];
    tn = ((triangle.vertexK - origin[k]) + triangle.normalV * toVertexV) + triangle.normalU * toVertexU;
  }

  const Real hu = direction[u] * tn - toVertexU * dn;
  const Real hv = direction[v] * tn - toVertexV * dn;
  const Real a = triangle.edgeBV * hu - triangle.edgeBU * hv;
  const Real b = triangle.edgeAU * hv - triangle.edgeAV * hu;
  return {dn, tn, a, b, (dn - a) - b};
}

/// Edges and vertices are inside. One ray fails on NaN.
inline bool isInside(const Crossing<float>& c) {
  // Each test alone is a coin toss for the branch predictor; together they nearly always fail.
  return (c.g * c.a >= 0) & (c.a * c.b >= 0) & (c.g * c.b >= 0);
}

/// The lanes of a packet whose crossing is inside, edges and vertices included. NaN is outside: far from the
/// triangle the edge products alone can overflow, and leave a distance that looks valid.
template <class Real>
auto lanesInside(const Crossing<Real>& c) {
  return (0.0f <= c.g * c.a) & (0.0f <= c.g * c.b) & (0.0f <= c.a * c.b);
}

}  // namespace zel::intersect
