// The warp's geometry computed again as plain scalar code, every formula term by term in the order in
// which the frame is meant to evaluate it, so that the tests can compare the frame's doubles bit for bit.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/frame/polygon.h"
#include "image/frame/transforms.h"
#include "image/kernels/contracts/calls.h"

namespace zel::image::model {

/// A matrix and the orientation flag that comes with it: 1 for a clockwise shape.
struct Map {
  AffineCoeffs coeffs;
  int32_t orientation;
};

inline std::vector<uint64_t> bitsOf(const AffineCoeffs& m) {
  return {std::bit_cast<uint64_t>(m.c00), std::bit_cast<uint64_t>(m.c01), std::bit_cast<uint64_t>(m.c02),
          std::bit_cast<uint64_t>(m.c10), std::bit_cast<uint64_t>(m.c11), std::bit_cast<uint64_t>(m.c12)};
}

inline std::vector<uint64_t> bitsOf(const Quadrangle& quad) {
  std::vector<uint64_t> bits;
  for (const Vertex corner : quad) {
    bits.push_back(std::bit_cast<uint64_t>(corner.x));
    bits.push_back(std::bit_cast<uint64_t>(corner.y));
  }
  return bits;
}

/// The images of the corner pixels (xa, ya), (xb, ya), (xb, yb), (xa, yb), each (c00 x + c01 y) + c02.
inline Quadrangle rectangleImage(const AffineCoeffs& c, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  const auto imageOf = [&](double x, double y) {
    return Vertex{(c.c00 * x + c.c01 * y) + c.c02, (c.c10 * x + c.c11 * y) + c.c12};
  };
  return {imageOf(xa, ya), imageOf(xb, ya), imageOf(xb, yb), imageOf(xa, yb)};
}

/// The forward warp's destination-to-source matrix, from the clipped region (x, y, w, h) and its image.
inline Map forwardWarpInverse(int32_t x, int32_t y, int32_t w, int32_t h, const Quadrangle& q) {
  const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y;
  const double d = (x1 - x0) * (y2 - y1) - (x2 - x1) * (y1 - y0);
  const double m = 1 / d;
  const double n = static_cast<double>(w - 1) * m;
  const double o = static_cast<double>(h - 1) * m;
  AffineCoeffs a{};
  a.c00 = (y2 - y1) * n;
  a.c01 = -((x2 - x1) * n);
  a.c02 = (x - a.c00 * x0) - a.c01 * y0;
  a.c10 = -((y1 - y0) * o);
  a.c11 = (x1 - x0) * o;
  a.c12 = (y - x0 * a.c10) - y0 * a.c11;
  return {a, m > 0};
}

/// The inverse that the warp by a destination-to-source matrix takes its outline from.
inline AffineCoeffs inverse(const AffineCoeffs& c) {
  const double g = c.c00 * c.c11;
  const double h = c.c01 * c.c10;
  const double d = 1 / (g - h);
  return {c.c11 * d,    -(c.c01 * d), (c.c01 * c.c12 - c.c11 * c.c02) * d,
          -(c.c10 * d), c.c00 * d,    (c.c10 * c.c02 - c.c00 * c.c12) * d};
}

/// The map between the rectangle of columns x0..x1 and rows y0..y1 and a quadrangle.
inline Map rectangleTransform(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Quadrangle& q,
                              bool rectangleToQuad) {
  const double m = q[1].x - q[0].x;
  const double f = q[2].x - q[1].x;
  const double g = q[1].y - q[0].y;
  const double h = q[2].y - q[1].y;
  const double d = m * h - f * g;
  const double w = static_cast<double>(x1) - x0;
  const double hh = static_cast<double>(y1) - y0;
  AffineCoeffs c{};
  if (rectangleToQuad) {
    c.c00 = m * (1 / w);
    c.c01 = f * (1 / hh);
    c.c02 = (q[0].x - c.c01 * y0) - c.c00 * x0;
    c.c10 = g * (1 / w);
    c.c11 = h * (1 / hh);
    c.c12 = (q[0].y - x0 * c.c10) - y0 * c.c11;
  } else {
    const double r = 1 / d;
    c.c00 = h * (w * r);
    c.c01 = -(f * (w * r));
    c.c02 = (x0 - c.c01 * q[0].y) - c.c00 * q[0].x;
    c.c10 = -(g * (hh * r));
    c.c11 = m * (hh * r);
    c.c12 = (y0 - c.c10 * q[0].x) - c.c11 * q[0].y;
  }
  return {c, d > 0};
}

/// The x and y steps from corner 0 to corner 1 and from corner 1 to corner 2: x10, x21, y10, y21.
inline std::array<double, 4> firstEdges(const Quadrangle& q) {
  return {q[1].x - q[0].x, q[2].x - q[1].x, q[1].y - q[0].y, q[2].y - q[1].y};
}

/// The quadrangle warp's forward map, which takes the first three corners of `q` onto those of `p`.
inline AffineCoeffs quadrangleForward(const Quadrangle& q, const Quadrangle& p) {
  const auto [sx10, sx21, sy10, sy21] = firstEdges(q);
  const auto [dx10, dx21, dy10, dy21] = firstEdges(p);
  const double r = 1 / (sx10 * sy21 - sx21 * sy10);
  AffineCoeffs a{};
  a.c00 = (sy21 * dx10 - sy10 * dx21) * r;
  a.c01 = (sx10 * dx21 - sx21 * dx10) * r;
  a.c02 = (p[2].x - q[2].x * a.c00) - q[2].y * a.c01;
  a.c10 = (sy21 * dy10 - sy10 * dy21) * r;
  a.c11 = (sx10 * dy21 - sx21 * dy10) * r;
  a.c12 = (p[2].y - q[2].x * a.c10) - q[2].y * a.c11;
  return a;
}

/// The quadrangle warp's backward map, which takes the first three corners of `p` onto those of `q`.
inline Map quadrangleBack(const Quadrangle& q, const Quadrangle& p) {
  const auto [sx10, sx21, sy10, sy21] = firstEdges(q);
  const auto [dx10, dx21, dy10, dy21] = firstEdges(p);
  const double e = 1 / (dx10 * dy21 - dx21 * dy10);
  AffineCoeffs b{};
  b.c00 = (dy21 * sx10 - dy10 * sx21) * e;
  b.c01 = (sx21 * dx10 - sx10 * dx21) * e;
  b.c02 = (q[2].x - b.c00 * p[2].x) - b.c01 * p[2].y;
  b.c10 = (dy21 * sy10 - dy10 * sy21) * e;
  b.c11 = (dx10 * sy21 - dx21 * sy10) * e;
  b.c12 = (q[2].y - p[2].x * b.c10) - p[2].y * b.c11;
  return {b, e > 0};
}

/// Where the forward map of the quadrangle warp takes a point: (a00 x + a02) + a01 y.
inline Vertex quadranglePoint(const AffineCoeffs& a, Vertex v) {
  return {(v.x * a.c00 + a.c02) + v.y * a.c01, (v.x * a.c10 + a.c12) + v.y * a.c11};
}

/// One perspective row, its points taken in pairs that share one reciprocal.
inline std::vector<float> perspectiveRow(int n, double w0, double dw, double x0, double dx, double y0,
                                         double dy) {
  std::vector<float> coords(2 * static_cast<size_t>(std::max(n, 0)));
  double wi = w0, wj = w0 + dw, xi = x0, xj = x0 + dx, yi = y0, yj = y0 + dy;
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const double r = 1 / (wi * wj);
    coords[i] = static_cast<float>(xi * (r * wj));
    coords[n + i] = static_cast<float>(yi * (r * wj));
    coords[i + 1] = static_cast<float>(xj * (r * wi));
    coords[n + i + 1] = static_cast<float>(yj * (r * wi));
    wi += 2 * dw, wj += 2 * dw, xi += 2 * dx, xj += 2 * dx, yi += 2 * dy, yj += 2 * dy;
  }
  if (i < n) {
    coords[i] = static_cast<float>(xi * (1 / wi));
    coords[n + i] = static_cast<float>(yi * (1 / wi));
  }
  return coords;
}

using Outline = std::vector<Vertex>;

/// One half-plane step. `alongY` cuts at y = bound, else at x = bound; `keepAbove` keeps the side of
/// the larger coordinates.
inline Outline halfPlane(const Outline& in, double extreme, int32_t bound, bool alongY, bool keepAbove) {
  const double b = bound;
  const auto cut = [=](Vertex v) { return alongY ? v.y : v.x; };
  const auto beyond = [=](double u) { return keepAbove ? u < b : u > b; };
  const auto beyondOrOn = [=](double u) { return keepAbove ? u <= b : u >= b; };
  if (!beyond(extreme) || in.empty()) return in;
  Outline closed = in;
  closed.push_back(in[0]);
  Outline out;
  for (size_t j = 1; j < closed.size(); ++j) {
    const Vertex p = closed[j - 1];
    const Vertex c = closed[j];
    if (beyondOrOn(cut(p)) && beyond(cut(c))) continue;
    if (cut(c) == b || (!beyond(cut(p)) && !beyond(cut(c)))) {
      out.push_back(c);
      continue;
    }
    if (alongY) {
      out.push_back({p.x + (b - p.y) * (c.x - p.x) / (c.y - p.y), b});
    } else {
      out.push_back({b, p.y + (b - p.x) * (c.y - p.y) / (c.x - p.x)});
    }
    if (!beyondOrOn(cut(c))) out.push_back(c);
  }
  return out;
}

inline std::pair<Vertex, Vertex> extremesOf(const Outline& outline) {
  Vertex low = outline[0], high = outline[0];
  for (const Vertex v : outline) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y)};
  }
  return {low, high};
}

inline Outline clip(const Outline& in, Bounds box) {
  const auto [low, high] = extremesOf(in);
  if (high.y < box.yMin || low.y > box.yMax || high.x < box.xMin || low.x > box.xMax) return {};
  if (high.y <= box.yMax && low.y >= box.yMin && high.x <= box.xMax && low.x >= box.xMin) return in;
  Outline out = halfPlane(in, low.y, box.yMin, true, true);
  out = halfPlane(out, high.y, box.yMax, true, false);
  out = halfPlane(out, low.x, box.xMin, false, true);
  out = halfPlane(out, high.x, box.xMax, false, false);
  for (size_t j = 1; j < out.size();) {
    if (out[j] == out[j - 1]) {
      out.erase(out.begin() + static_cast<ptrdiff_t>(j));
    } else {
      ++j;
    }
  }
  return out;
}

/// The rows from `firstRow` and their spans; an empty span is written (columns.first, columns.first - 1).
struct Spans {
  int32_t firstRow = 0, lastRow = -1;
  std::vector<std::pair<int32_t, int32_t>> columns;

  friend bool operator==(const Spans&, const Spans&) = default;
};

/// The span table of a clipped convex outline, walked down its two chains from the top vertex.
inline Spans perimeter(const Outline& v, int32_t orientation, int32_t firstColumn, int32_t lastColumn) {
  const auto [low, high] = extremesOf(v);
  Spans table{static_cast<int32_t>(std::ceil(low.y)), static_cast<int32_t>(std::floor(high.y)), {}};
  table.columns.assign(static_cast<size_t>(std::max(table.lastRow - table.firstRow + 1, 0)), {-99, -99});
  const auto record = [&](int32_t row, double first, double last) {
    first = std::max<double>(first, firstColumn);
    last = std::min<double>(last, lastColumn);
    table.columns[static_cast<size_t>(row - table.firstRow)] =
        first <= last ? std::pair{static_cast<int32_t>(first), static_cast<int32_t>(last)}
                      : std::pair{firstColumn, firstColumn - 1};
  };
  const int count = static_cast<int>(v.size());
  if (count == 1) {
    record(table.firstRow, std::floor(v[0].x), std::floor(v[0].x));
    return table;
  }
  int top = 0;
  for (int k = 1; k < count; ++k) top = v[k].y < v[top].y ? k : top;
  int32_t row = static_cast<int32_t>(std::ceil(v[top].y));
  record(row, std::ceil(std::min(v[0].x, v[1].x)), std::floor(std::max(v[0].x, v[1].x)));

  struct Chain {
    int step, start, end;
    double slope = 0;
  };
  Chain b{-1, top, top}, n{+1, top, top};
  const auto next = [&](int k, int step) { return (k + step + count) % count; };
  const auto advance = [&](Chain& chain, const Chain& other) {
    int from = chain.end;
    int to = next(from, chain.step);
    while (v[to].y - v[from].y == 0) {
      if (to == other.end) return false;
      from = to;
      to = next(to, chain.step);
    }
    chain.start = from;
    chain.end = to;
    chain.slope = (v[to].x - v[from].x) / (v[to].y - v[from].y);
    return true;
  };
  const auto xAt = [&](const Chain& chain, double y) {
    return (y - v[chain.start].y) * chain.slope + v[chain.start].x;
  };
  for (;;) {
    const bool advanceB = v[b.end].y <= v[n.end].y;
    const bool advanceN = v[n.end].y <= v[b.end].y;
    if (advanceB && !advance(b, n)) break;
    if (advanceN && !advance(n, b)) break;
    const auto f = static_cast<int32_t>(std::floor(std::min(v[b.end].y, v[n.end].y)));
    for (int32_t r = row; r <= std::min(f, table.lastRow); ++r) {
      const double xB = xAt(b, r);
      const double xN = xAt(n, r);
      const double left = orientation == 1 ? xB : xN;
      const double right = orientation == 1 ? xN : xB;
      double first = std::ceil(left);
      double last = std::floor(right);
      if (left + 1 - first < 1e-13) first -= 1;
      if (1 - right + last < 1e-13) last += 1;
      record(r, first, last);
    }
    row = f + 1;
    if (b.end == n.end) break;
  }
  return table;
}

/// The edge smoothing, over any image whose pixel values `blend(x1, y1, x2, y2, w1, w2)` blends.
template <class Blend>
void smoothBorder(const Quadrangle& quad, Bounds box, int32_t orientation, const Blend& blend) {
  const Outline v = clip(Outline(quad.begin(), quad.end()), box);
  if (v.size() < 3) return;
  for (size_t k = 0; k < v.size(); ++k) {
    const Vertex a = v[k];
    const Vertex b = v[(k + 1) % v.size()];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0 || dy == 0) continue;
    const bool steep = std::abs(dy) > std::abs(dx);
    const double from = steep ? std::ceil(std::min(a.y, b.y)) : std::ceil(std::min(a.x, b.x));
    const double to = steep ? std::floor(std::max(a.y, b.y)) : std::floor(std::max(a.x, b.x));
    for (double j = from; j <= to; ++j) {
      const double r = steep ? (j - a.y) * (dx / dy) + a.x : (j - a.x) * (dy / dx) + a.y;
      // With orientation 1 the outer pixel lies right of a downward steep edge, above a rightward shallow
      // one.
      const bool outerIsCeil = (steep ? dy > 0 : dx <= 0) == (orientation == 1);
      const double o = outerIsCeil ? std::ceil(r) : std::floor(r);
      const double i = outerIsCeil ? std::floor(r) : std::ceil(r);
      if (r == i || o < 0 || i < 0) continue;
      const auto line = static_cast<int32_t>(j);
      if (steep) {
        blend(static_cast<int32_t>(o), line, static_cast<int32_t>(i), line, std::abs(r - o), std::abs(r - i));
      } else {
        blend(line, static_cast<int32_t>(o), line, static_cast<int32_t>(i), std::abs(r - o), std::abs(r - i));
      }
    }
  }
}

/// One blended value: halves rounded up for 8u and 16u, away from zero for 16s.
template <class T>
T blendedValue(T p1, T p2, double w1, double w2) {
  const double v = static_cast<double>(p1) * w1 + static_cast<double>(p2) * w2;
  if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>) {
    return static_cast<T>(std::trunc(v + 0.5));
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return static_cast<T>(std::trunc(v > 0 ? v + 0.5 : v - 0.5));
  } else {
    return static_cast<T>(v);
  }
}

}  // namespace zel::image::model
