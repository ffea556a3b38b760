/*
 * Turns a mesh into a kd-tree buffer in three stages. rootPieces makes a polygon of each triangle,
 * clipped to the scene box if there is one; grow then recurses, asking bestSplit for a plane and
 * sending polygons left, right or, through cut, to both sides; finally measure sizes the buffer
 * and pack fills it. bestSplit prices the axes with sweep, whose counts must follow the same side
 * rules as the partition in grow. measure has to run before pack, because the lists of large
 * leaves begin where the node area ends.
 */
#include "tree_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <memory>

namespace zel::test::model {
namespace {

constexpr float kExtentFloor = 1e-5f;
constexpr double kThresholdFloor = 9.999999747378752e-06;
// Multiplies the cost of planes that cut off empty space or isolate flat pieces on a face of the
// box, which makes them 30% cheaper than their plain weight.
constexpr double kBonus = 0.699999988079071;
constexpr float kGapFraction = 0.1f;
constexpr double kCrossSectionFloor = 1e-9;

int next(int i, int n) { return i + 1 < n ? i + 1 : 0; }

int count(const std::vector<float>& keys, auto predicate) {
  return static_cast<int>(std::ranges::count_if(keys, predicate));
}

}  // namespace

// Needs at least one corner, since both slots start at 0. The strict comparisons keep the earliest
// of equal corners, which fixes where cut begins its walks and so the corner order of the parts.
Piece::Piece(int32_t itsTriangle, Polygon itsCorners)
    : triangle(itsTriangle), corners(std::move(itsCorners)) {
  for (int axis = 0; axis < 3; ++axis) {
    lowSlot[axis] = highSlot[axis] = 0;
    for (int k = 1; k < std::ssize(corners); ++k) {
      if (corners[k][axis] < corners[lowSlot[axis]][axis]) lowSlot[axis] = k;
      if (corners[k][axis] > corners[highSlot[axis]][axis]) highSlot[axis] = k;
    }
  }
}

// Requires p and q to differ on the axis, or the division has a zero divisor. Swapping p and q can
// change the last bit of the result, so callers pass them in outline order.
Point crossing(const Point& p, const Point& q, int axis, float plane) {
  const double t = (double{plane} - double{p[axis]}) / (double{q[axis]} - double{p[axis]});
  Point x;
  for (int b = 0; b < 3; ++b) x[b] = static_cast<float>(double{p[b]} + (double{q[b]} - double{p[b]}) * t);
  // Interpolation may round off the plane; storing the plane itself lets later tests such as
  // highest(a) <= x hold exactly for cut pieces.
  x[axis] = plane;
  return x;
}

// Handles both planes of a slab in one pass over the edges, then feeds the result to the next
// axis. The strict tests on crossings keep a corner that lies on a plane from being added twice.
Polygon clipToBox(Polygon polygon, const Box& box) {
  for (int a = 0; a < 3; ++a) {
    const float low = box.min[a], high = box.max[a];
    Polygon clipped;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
      if (low <= p[a] && p[a] <= high) clipped.push_back(p);
      // An edge can cross the whole slab, so its two crossings must come in travel order. With a
      // slab of 0 to 1, an edge rising from -1 to 2 adds the point at 0 first, then the one at 1.
      if (q[a] > p[a]) {
        if (p[a] < low && low < q[a]) clipped.push_back(crossing(p, q, a, low));
        if (p[a] < high && high < q[a]) clipped.push_back(crossing(p, q, a, high));
      } else {
        if (p[a] > high && high > q[a]) clipped.push_back(crossing(p, q, a, high));
        if (p[a] > low && low > q[a]) clipped.push_back(crossing(p, q, a, low));
      }
    }
    polygon = clipped;
    if (polygon.size() < 3) return {};
  }
  return polygon;
}

// Goes round the outline once, from the lowest corner to the highest and back, relying on it being
// convex. With x values 0, 4, 2 and s = 1, the left part gets 0, 1, 1 and the right part 1, 4, 2,
// 1: a triangle and a quadrilateral that share both crossing points.
std::pair<Piece, Piece> cut(const Piece& piece, float s, int a) {
  const Polygon& v = piece.corners;
  const int n = static_cast<int>(v.size()), mn = piece.lowSlot[a], mx = piece.highSlot[a];
  // Walks from `from` along the vertices that `beyond` holds, adding them to `chain`; returns the point
  // where the outline meets the plane (a vertex on it, or the crossing of the edge) and the index after.
  const auto walk = [&](int from, Polygon& chain, auto beyond) {
    int i = from, j = next(from, n);
    while (beyond(v[j][a])) {
      chain.push_back(v[j]);
      i = j;
      j = next(j, n);
    }
    // A corner exactly on the plane is used as it is and skipped by the returned index, so it
    // appears once in each part.
    return v[j][a] == s ? std::pair(v[j], next(j, n)) : std::pair(crossing(v[i], v[j], a, s), j);
  };
  Polygon left = {v[mn]}, right;
  const auto [c1, afterC1] = walk(mn, left, [&](float x) { return x < s; });
  left.push_back(c1);
  right.push_back(c1);
  for (int k = afterC1;; k = next(k, n)) {
    right.push_back(v[k]);
    if (k == mx) break;
  }
  const auto [c2, afterC2] = walk(mx, right, [&](float x) { return x > s; });
  right.push_back(c2);
  left.push_back(c2);
  // If the second crossing lies on the edge that returns to the lowest corner, afterC2 is already
  // mn and nothing is added.
  for (int m = afterC2; m != mn; m = next(m, n)) left.push_back(v[m]);
  return {Piece(piece.triangle, left), Piece(piece.triangle, right)};
}

Candidate sweep(const std::vector<float>& s, const std::vector<float>& e, const std::vector<float>& p,
                float low, float high, float e1, float e2) {
  const int n = static_cast<int>(s.size()), np = static_cast<int>(p.size()), total = n + np;
  const float area = e1 * e2, girth = e1 + e2;
  // Half the surface of a box of length d is area + girth * d, or girth * (d + q). Weights
  // therefore leave girth out, and it is multiplied in once when the cost is stored.
  const double q = area < kCrossSectionFloor ? 0 : double{area} / double{girth};
  const auto weight = [&](float x, int32_t nLeft, int32_t nRight) {
    return double{static_cast<float>(nLeft)} * (double{x - low} + q) +
           double{static_cast<float>(nRight)} * (double{high - x} + q);
  };

  float lo = low, hi = high;
  // With flat pieces alone, lo and hi stay at the box faces, so no empty space is cut off in that
  // case.
  if (n >= 1) {
    lo = np >= 1 ? std::min(s[0], p[0]) : s[0];
    hi = np >= 1 ? std::max(e[n - 1], p[np - 1]) : e[n - 1];
  }
  // Empty space counts only beyond a tenth of the box length. For a box from 0 to 10 whose keys
  // begin at 2, the gap is 1, so the plane at 2 with nothing on its left is taken and the sweep
  // below is not reached.
  const float gap = (high - low) * kGapFraction;
  Candidate best;
  double bestWeight = DBL_MAX;
  bool empty = false;
  if (lo - low > gap) {
    bestWeight = weight(lo, 0, total);
    best = {.split = lo, .nLeft = 0, .nRight = total, .planarSide = 1};
    empty = true;
  }
  if (high - hi > gap && (!empty || weight(hi, total, 0) < bestWeight)) {
    bestWeight = weight(hi, total, 0);
    best = {.split = hi, .nLeft = total, .nRight = 0, .planarSide = 0};
    empty = true;
  }
  if (empty) {
    best.cost = kBonus * double{girth} * bestWeight;
    return best;
  }

  const auto consider = [&](double w, float x, int32_t nLeft, int32_t nRight, int side) {
    // Strictly less, so the first of equal weights stays: face planes before the sweep, then
    // smaller positions. A NaN weight never wins.
    if (w < bestWeight) {
      bestWeight = w;
      best = {.split = x, .nLeft = nLeft, .nRight = nRight, .planarSide = side};
    }
  };
  if (np >= 1) {
    // Flat pieces lying in the lower face can be split off into a slab of zero thickness, where
    // each of them weighs only q.
    if (p[0] == low) {
      const int k = count(p, [&](float x) { return x == low; });
      consider(kBonus * weight(p[0], k, total - k), low, k, total - k, 0);
    }
    if (p[np - 1] == high) {
      const int k = count(p, [&](float x) { return x == high; });
      consider(kBonus * weight(p[np - 1], total - k, k), high, total - k, k, 1);
    }
  }

  std::vector<float> events = s;
  events.insert(events.end(), e.begin(), e.end());
  events.insert(events.end(), p.begin(), p.end());
  std::ranges::sort(events);
  events.erase(std::unique(events.begin(), events.end()), events.end());
  // Without any extended piece the sweep ends at the first flat position. This reads p[0], so the
  // node must hold at least one piece.
  const float last = n >= 1 ? e[n - 1] : p[0];
  for (const float x : events) {
    if (x > last) break;
    // Pieces that straddle x count on both sides. With starts 0 and 1, ends 2 and 3 and x = 2,
    // both starts lie below and one end lies above, giving 2 left and 1 right.
    const int32_t nLeft = count(p, [&](float y) { return y < x; }) + count(s, [&](float y) { return y < x; });
    const int32_t nRight =
        count(p, [&](float y) { return y >= x; }) + count(e, [&](float y) { return y > x; });
    consider(weight(x, nLeft, nRight), x, nLeft, nRight, 1);
    const int k = count(p, [&](float y) { return y == x; });
    // The same plane is priced again with its flat pieces moved left; on a tie they stay right.
    if (k > 0) consider(weight(x, nLeft + k, nRight - k), x, nLeft + k, nRight - k, 0);
  }
  best.cost = double{girth} * bestWeight;
  return best;
}

// Half the surface area times the count, the same unit as the cost from sweep. Two pieces in a box
// of 1 by 2 by 3 cost 2 * (1 * 5 + 6) = 22.
double leafCost(int32_t count, const Box& box) {
  const double dx = box.extent(0), dy = box.extent(1), dz = box.extent(2);
  return count * (dx * (dy + dz) + dy * dz);
}

// Falls linearly from about 5.06 at quality 0 to about 0.506 at quality 1, so higher quality
// accepts splits with a smaller gain.
float qualityFactor(float quality) {
  return static_cast<float>((10 - 9 * double{quality}) * 0.5057569742202759);
}

Candidate bestSplit(const std::vector<Piece>& pieces, const Box& box, float factor) {
  const auto n = static_cast<int32_t>(pieces.size());
  const double leaf = leafCost(n, box);
  const double product = double{factor} * leaf;
  // A NaN product stays NaN, which makes the gain test below fail and leaves the node a leaf.
  const double threshold = std::isnan(product) ? product : std::max(product, kThresholdFloor);

  std::array<Candidate, 3> candidates;
  for (int a = 0; a < 3; ++a) {
    // An axis that is skipped keeps the leaf's own cost, so it offers no gain.
    candidates[a].cost = leaf;
    if (!(box.extent(a) > kExtentFloor)) continue;
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    std::vector<float> starts, ends, planars;
    for (const Piece& piece : pieces) {
      if (piece.isPlanar(a)) {
        planars.push_back(piece.lowest(a));
      } else {
        starts.push_back(piece.lowest(a));
        ends.push_back(piece.highest(a));
      }
    }
    for (auto* keys : {&starts, &ends, &planars}) std::ranges::sort(*keys);
    if (box.extent(b) > kExtentFloor || box.extent(c) > kExtentFloor)
      candidates[a] = sweep(starts, ends, planars, box.min[a], box.max[a], box.extent(b), box.extent(c));
  }

  const double c0 = candidates[0].cost, c1 = candidates[1].cost, c2 = candidates[2].cost;
  // Of equal costs the later axis wins: costs 5, 5, 9 give axis 1, and three equal costs give axis
  // 2.
  const int axis = c1 > c0 ? (c0 < c2 ? 0 : 2) : (c1 < c2 ? 1 : 2);
  if (!(n * (leaf - candidates[axis].cost) > threshold)) return {};
  Candidate best = candidates[axis];
  best.axis = axis;
  // Among -0 and +0 the sorted order leaves the sign open: the build makes such a plane +0.
  if (best.split == 0) {
    bool negative = false, positive = false;
    for (const Piece& piece : pieces) {
      for (const float x : {piece.lowest(axis), piece.highest(axis)}) {
        negative |= x == 0 && std::signbit(x);
        positive |= x == 0 && !std::signbit(x);
      }
    }
    if (negative && positive) best.split = 0.0f;
  }
  return best;
}

// A scene box replaces the bounds of the vertices, and triangles that clip away to nothing get no
// piece. For a mesh without vertices and no scene box, the box stays inverted.
std::vector<Piece> rootPieces(const Mesh& mesh, const std::optional<Box>& sceneBox, Box& rootBox) {
  rootBox = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  for (int32_t i = 0; i < mesh.vertCount(); ++i) {
    for (int a = 0; a < 3; ++a) {
      rootBox.min[a] = std::min(rootBox.min[a], mesh.vertices[3 * i + a]);
      rootBox.max[a] = std::max(rootBox.max[a], mesh.vertices[3 * i + a]);
    }
  }
  if (sceneBox) rootBox = *sceneBox;
  std::vector<Piece> pieces;
  for (int32_t t = 0; t < mesh.triCount(); ++t) {
    Polygon corners = {mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2)};
    if (sceneBox) corners = clipToBox(corners, *sceneBox);
    if (corners.size() >= 3) pieces.emplace_back(t, corners);
  }
  return pieces;
}

namespace {

// A fresh node is an empty leaf. Inner nodes must have both children, because measure and pack
// dereference them unchecked.
struct Node {
  int kind = 3;  ///< The axis, or 3 for a leaf.
  float split = 0;
  std::unique_ptr<Node> left, right;
  std::vector<int32_t> indexes;
};

std::unique_ptr<Node> leafOf(const std::vector<Piece>& pieces) {
  auto leaf = std::make_unique<Node>();
  for (const Piece& piece : pieces) leaf->indexes.push_back(piece.triangle);
  return leaf;
}

// Each cut sends one part to each side, so a triangle can appear in several leaves but at most
// once in any of them. The lists keep triangle order, which also fixes the index order in the
// buffer.
std::unique_ptr<Node> grow(std::vector<Piece> pieces, Box box, uint32_t depth, uint32_t maxDepth,
                           float factor) {
  if (depth == maxDepth) return leafOf(pieces);
  const Candidate plane = bestSplit(pieces, box, factor);
  if (plane.axis < 0) return leafOf(pieces);

  auto node = std::make_unique<Node>();
  node->kind = plane.axis;
  node->split = plane.split;
  const int a = plane.axis;
  const float x = plane.split;
  Box below = box, above = box;
  below.max[a] = above.min[a] = x;
  // One side is empty, so the pieces move on whole with just the box trimmed.
  if (plane.nLeft == 0) {
    node->left = std::make_unique<Node>();
    node->right = grow(std::move(pieces), above, depth + 1, maxDepth, factor);
    return node;
  }
  if (plane.nRight == 0) {
    node->left = grow(std::move(pieces), below, depth + 1, maxDepth, factor);
    node->right = std::make_unique<Node>();
    return node;
  }
  std::vector<Piece> leftList, rightList;
  for (const Piece& piece : pieces) {
    if (piece.isPlanar(a)) {
      const float v = piece.lowest(a);
      (v < x || (v == x && plane.planarSide == 0) ? leftList : rightList).push_back(piece);
    } else if (piece.highest(a) <= x) {
      leftList.push_back(piece);
    } else if (piece.lowest(a) < x) {
      auto [l, r] = cut(piece, x, a);
      leftList.push_back(std::move(l));
      rightList.push_back(std::move(r));
    } else {
      rightList.push_back(piece);
    }
  }
  // The partition must reproduce the counts that the sweep priced; a mismatch means their side
  // rules have drifted apart.
  EXPECT_EQ(std::ssize(leftList), plane.nLeft);
  EXPECT_EQ(std::ssize(rightList), plane.nRight);
  node->left = grow(std::move(leftList), below, depth + 1, maxDepth, factor);
  node->right = grow(std::move(rightList), above, depth + 1, maxDepth, factor);
  return node;
}

constexpr int32_t kSign = INT32_MIN;
constexpr int32_t kPayloadIndex = 0x1fffffff;

// Packs one to three indexes into the leaf's two words, with the count in the low two bits of the
// second and the sign bit set in both. The pair {7, 9} gives 9 in the first word and 7 << 2 | 2 =
// 30 in the second. No result means that the leaf needs a list.
std::optional<std::pair<int32_t, int32_t>> inlineWords(const std::vector<int32_t>& ix) {
  if (ix.empty() || ix.size() > 3 || std::ranges::min(ix) < 0) return std::nullopt;
  if (ix.size() == 1) return std::pair{ix[0] | kSign, int32_t{kSign | 1}};
  if (ix.size() == 2) {
    if (ix[0] <= kPayloadIndex) return std::pair{ix[1] | kSign, kSign | ix[0] << 2 | 2};
    if (ix[1] <= kPayloadIndex) return std::pair{ix[0] | kSign, kSign | ix[1] << 2 | 2};
    return std::nullopt;
  }
  std::vector<int32_t> sorted = ix;
  std::ranges::sort(sorted);
  const int32_t lo = sorted[0], mid = sorted[1], hi = sorted[2];
  // The gaps share the first word below its sign bit: 15 bits for mid - lo and 16 for hi - mid.
  // Indexes 5, 3, 10 sort to 3, 5, 10 and store gaps 2 and 5 around the middle index 5.
  if (mid > kPayloadIndex || mid - lo > 0x7fff || hi - mid > 0xffff) return std::nullopt;
  return std::pair{kSign | (mid - lo) << 16 | (hi - mid), kSign | mid << 2 | 3};
}

void measure(const Node& node, int32_t& nodeBytes, int32_t& listBytes) {
  if (node.kind != 3) {
    nodeBytes += 16;
    measure(*node.left, nodeBytes, listBytes);
    measure(*node.right, nodeBytes, listBytes);
  } else if (!inlineWords(node.indexes)) {
    listBytes += 4 * static_cast<int32_t>(node.indexes.size());
  }
}

/// Offsets are in bytes.
void pack(const Node& node, int32_t at, std::vector<int32_t>& words, int32_t& nextList, int32_t& nextPair) {
  if (node.kind != 3) {
    // The pair is reserved before descending, so the left subtree's pairs precede the right's.
    // Offsets are multiples of 8, which leaves the low bits free for the axis.
    const int32_t pair = nextPair;
    nextPair += 16;
    words[at / 4] = (pair - at) | node.kind;
    words[at / 4 + 1] = std::bit_cast<int32_t>(node.split);
    pack(*node.left, pair, words, nextList, nextPair);
    pack(*node.right, pair + 8, words, nextList, nextPair);
  } else if (const auto leaf = inlineWords(node.indexes)) {
    words[at / 4] = leaf->first;
    words[at / 4 + 1] = leaf->second;
  } else {
    // Lists lie after all nodes, so this offset is negative, while an inner node's first word is
    // positive. The second word, a plain count, lacks the sign bit that inline leaves set.
    words[at / 4] = at - nextList;
    words[at / 4 + 1] = static_cast<int32_t>(node.indexes.size());
    for (const int32_t index : node.indexes) {
      words[nextList / 4] = index;
      nextList += 4;
    }
  }
}

}  // namespace

std::vector<int32_t> buildTree(const Mesh& mesh, float quality, uint32_t maxDepth,
                               const std::optional<Box>& sceneBox) {
  Box box;
  std::vector<Piece> pieces = rootPieces(mesh, sceneBox, box);
  const std::unique_ptr<Node> root = pieces.empty()
                                         ? std::make_unique<Node>()
                                         : grow(std::move(pieces), box, 0, maxDepth, qualityFactor(quality));
  // The root takes 8 bytes and the next 8 stay zero, so child pairs start at 16.
  int32_t nodeBytes = 16, listBytes = 0;
  measure(*root, nodeBytes, listBytes);
  std::vector<int32_t> words((nodeBytes + listBytes) / 4);
  int32_t nextList = nodeBytes, nextPair = 16;
  pack(*root, 0, words, nextList, nextPair);
  return words;
}

}  // namespace zel::test::model
