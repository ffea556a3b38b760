/// The four queries again, on both paths, written from their rules ray by ray and in the order in which the
/// rules state each sum, so that tests can compare every bit. The tree is decoded here from its words.
///
/// Where the rules leave a choice to the library, the model takes the library's: a parallel component has
/// the inverse 1e30 everywhere, and a packet's edge test fails on NaN as the single ray's does.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <vector>

#include "common/simd.h"
#include "raytrace/intersect/tracing.h"

namespace zel::test::model {

inline constexpr float kParallel = 0x1p-23f;
inline constexpr float kParallelInverse = 1e30f;
// Added to the end of a ray's interval in the box, so that rounding does not cut off a hit on the
// far face.
inline constexpr float kMargin = 1e-4f;
// Occlusion walks run slightly past the segment's end at 1, while their hit tests still demand t
// below 1.
inline constexpr float kSegment = 1.0001f;

/// The processor's estimate, refined by one step, as the packets take it.
inline float refinedReciprocal(float x) {
  // The estimate differs between processors, so it has to come from the same instruction for the
  // bits to match.
  const float estimate = Float4(_mm_rcp_ps(_mm_set1_ps(x)))[0];
  // One Newton step: for x = 2 and an estimate of 0.4998 it gives 0.49999992. For x = 0 the
  // estimate is infinite and the result NaN, which fails the later tests on t.
  return 2 * estimate - estimate * estimate * x;
}

inline bool isParallel(float d) { return std::fabs(d) <= kParallel; }

/// A node, read from its two words.
struct Node {
  const KDTreeNode* place;

  // The sign of `link` tells inner nodes from leaves. An inner link holds the axis in its low two
  // bits and the byte offset to two adjacent children above its low three: 33 means axis 1 and
  // children 32 bytes further on.
  bool isInner() const { return place->link >= 0; }
  int axis() const { return place->link & 3; }
  float split() const { return std::bit_cast<float>(place->payload); }
  Node child(int side) const {
    return {reinterpret_cast<const KDTreeNode*>(reinterpret_cast<const char*>(place) + (place->link & ~7)) +
            side};
  }

  /// In the order in which a leaf's triangles are tested.
  std::vector<int32_t> triangles() const {
    const int32_t link = place->link, payload = place->payload;
    // A payload from zero up is the length of a list that lies -link bytes after the node: link
    // -64 and payload 3 give three indices starting 64 bytes on. Zero is an empty leaf.
    if (payload >= 0) {
      const auto* list = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(place) - link);
      return {list, list + payload};
    }
    // A negative payload means that up to three triangles are held in the two words themselves.
    // For three, the outer ones are stored as distances from the middle one: link 0x80020005 and
    // payload 0x80000193 give middle 100 and the triangles 98, 100 and 105.
    const int32_t middle = (payload >> 2) & 0x1fffffff;
    switch (payload & 3) {
      case 1:
        return {link & 0x7fffffff};
      case 2:
        return {link & 0x7fffffff, middle};
      default:
        return {middle - ((link >> 16) & 0x7fff), middle, middle + (link & 0xffff)};
    }
  }
};

// The plane is met at t = tn / dn, and the hit's u and v are a / dn and b / dn. All stay
// multiplied by dn, so that the edge test needs no division; a, b and g add up to dn but for
// rounding.
struct Crossing {
  float dn, tn, a, b, g;
};

struct Axes {
  int k, u, v;
  // Two bits for each axis: 36 gives k = 2, u = 1 and v = 0. The walks skip records whose `axes`
  // is zero before they get here.
  explicit Axes(const TriangleAccel& t) : k(t.axes >> 4 & 3), u(t.axes >> 2 & 3), v(t.axes & 3) {}
};

/// The single rays' order of the sums.
inline Crossing singleCrossing(const TriangleAccel& t, const Vertex& o, const Vertex& d) {
  const auto [k, u, v] = Axes(t);
  // Float addition is not associative, so the brackets are part of the result: here d[k] comes
  // last, while packetCrossing adds it before the second product.
  const float dn = (t.normalU * d[u] + t.normalV * d[v]) + d[k];
  const float tn = ((t.vertexK + t.normalU * (t.vertexU - o[u])) + t.normalV * (t.vertexV - o[v])) - o[k];
  const float hu = d[u] * tn - (t.vertexU - o[u]) * dn, hv = d[v] * tn - (t.vertexV - o[v]) * dn;
  const float a = t.edgeBV * hu - t.edgeBU * hv, b = t.edgeAU * hv - t.edgeAV * hu;
  return {dn, tn, a, b, (dn - a) - b};
}

/// The packets' order of the sums.
inline Crossing packetCrossing(const TriangleAccel& t, const Vertex& o, const Vertex& d) {
  const auto [k, u, v] = Axes(t);
  const float dn = (t.normalU * d[u] + d[k]) + t.normalV * d[v];
  const float tn = ((t.vertexK - o[k]) + t.normalV * (t.vertexV - o[v])) + t.normalU * (t.vertexU - o[u]);
  const float hu = d[u] * tn - (t.vertexU - o[u]) * dn, hv = d[v] * tn - (t.vertexV - o[v]) * dn;
  const float a = t.edgeBV * hu - t.edgeBU * hv, b = t.edgeAU * hv - t.edgeAV * hu;
  return {dn, tn, a, b, (dn - a) - b};
}

// Holds when a, b and g share a sign, whichever side the ray comes from; zeros on an edge pass and
// NaN fails. For example -1, -2, -3 is inside, and 2, 1, -0.5 is not.
inline bool isInside(const Crossing& c) { return c.g * c.a >= 0 && c.a * c.b >= 0 && c.g * c.b >= 0; }

// ---------------------------------------------------------------------------------------------------------
// One ray at a time.

struct SingleRay {
  Vertex o, d;
  float inverse[3];
  int down[3];

  SingleRay(const Vertex& origin, const Vertex& direction) : o(origin), d(direction) {
    for (int a = 0; a < 3; ++a) {
      inverse[a] = isParallel(d[a]) ? kParallelInverse : 1 / d[a];
      // A parallel component never counts as down, even when negative. With the inverse of 1e30
      // the sign of tsplit then picks the side: origin 1 and split 3 give 2e30, which lies past a
      // clipped tmax, so child 0 is taken alone.
      down[a] = !isParallel(d[a]) && d[a] < 0;
    }
  }
};

/// `leaf(triangles)` is true when the ray is done; `goesOn(tmax)` whether a deferred node could matter.
template <class Leaf, class GoesOn>
void walkOne(const TraceContext& scene, const SingleRay& ray, float tmin, float tmax, float epsilon,
             Leaf leaf, GoesOn goesOn) {
  std::vector<std::pair<Node, float>> deferred;
  for (Node node{scene.kdTree};;) {
    while (node.isInner()) {
      const int a = node.axis();
      const float tsplit = (node.split() - ray.o[a]) * ray.inverse[a];
      const Node near = node.child(ray.down[a]), far = node.child(1 - ray.down[a]);
      // One child is skipped only if the split is outside the interval by more than epsilon;
      // nearer than that, both are visited. With tmin = 2 and tmax = 8, a split at 1 takes the far
      // child, at 9 the near one, and at 5 both.
      if (tmin - tsplit > epsilon) {
        node = far;
      } else if (tsplit - tmax > epsilon) {
        node = near;
      } else {
        // The far child needs the old end, so it is saved before `tmax` is shortened to the split.
        // The clamp keeps `tmax` from falling below `tmin` when the split lies just before it.
        deferred.push_back({far, tmax});
        tmax = std::max(tmin, std::min(tsplit, tmax));
        node = near;
      }
    }
    if (leaf(node.triangles()) || deferred.empty() || !goesOn(tmax)) return;
    tmin = tmax;
    tmax = deferred.back().second;
    node = deferred.back().first;
    deferred.pop_back();
  }
}

struct Hit {
  float t, u = 0, v = 0;
  int32_t triangle = -1;
};

enum class Query { OwnOrigins, Eye, Layers };

/// `admits(crossing, index)` adds the query's own rejections; a hit must be nearer than the last by `margin`.
template <class Admits>
Hit nearestOf(const TraceContext& scene, const SingleRay& ray, float tmin, float tmax, float epsilon,
              float bound, float margin, bool skipsCurrent, Admits admits) {
  // The hit starts as the bound without a triangle, so `t` serves both as the search limit and as
  // the answer on a miss.
  Hit hit = {bound};
  walkOne(
      scene, ray, tmin, tmax, epsilon,
      [&](const std::vector<int32_t>& triangles) {
        for (const int32_t index : triangles) {
          const TriangleAccel& record = scene.triangleAccel[index];
          if (record.axes == 0 || (skipsCurrent && index == hit.triangle)) continue;
          const Crossing c = singleCrossing(record, ray.o, ray.d);
          if (!admits(c, index)) continue;
          // A zero dn gives an infinity or NaN here, which the next test refuses.
          const float t = c.tn / c.dn;
          if (t > 0 && t < hit.t - margin) hit = {t, c.a / c.dn, c.b / c.dn, index};
        }
        return false;
      },
      [&](float end) { return end < hit.t; });
  return hit;
}

/// The interval of 0..bound within the box, with the margin; false when the ray misses it.
inline bool clipOne(const SingleRay& ray, const BoundBox& box, Query query, float bound, float& tmin,
                    float& tmax) {
  const float low[] = {box.xMin, box.yMin, box.zMin}, high[] = {box.xMax, box.yMax, box.zMax};
  tmin = 0, tmax = bound;
  for (int a = 0; a < 3; ++a) {
    if (isParallel(ray.d[a])) {
      // Only OwnOrigins rejects a parallel ray that starts on or outside the slab; the other
      // queries pass over the axis.
      if (query == Query::OwnOrigins && !(low[a] < ray.o[a] && ray.o[a] < high[a])) return false;
      continue;
    }
    // Multiplying by the inverse and dividing round differently, so each query must keep its own
    // way for equal bits.
    const bool byInverse = query == Query::OwnOrigins;
    const float t1 = byInverse ? (low[a] - ray.o[a]) * ray.inverse[a] : (low[a] - ray.o[a]) / ray.d[a];
    const float t2 = byInverse ? (high[a] - ray.o[a]) * ray.inverse[a] : (high[a] - ray.o[a]) / ray.d[a];
    tmin = std::max(tmin, std::min(t1, t2));
    tmax = std::min(tmax, std::max(t1, t2));
    // Equal ends pass, so a ray that only touches an edge is still walked. The margin comes after
    // this test and cannot bring back a miss.
    if (tmin > tmax) return false;
  }
  tmax += kMargin;
  return true;
}

inline Hit nearestOne(const TraceContext& scene, const SingleRay& ray, Query query, float bound) {
  float tmin, tmax;
  if (!clipOne(ray, *scene.boundBox, query, bound, tmin, tmax)) return {bound};
  // OwnOrigins asks for a hit nearer by 1e-5, does not test its current triangle again and refuses
  // planes with |dn| below about 1.2e-6; Eye does none of this.
  const bool own = query == Query::OwnOrigins;
  return nearestOf(
      scene, ray, tmin, tmax, 1e-5f, bound, own ? 1e-5f : 0, own,
      [&](const Crossing& c, int32_t) { return isInside(c) && (!own || std::fabs(c.dn) >= 1.1920929e-6f); });
}

/// The triangle nearest to the origin that cuts the ray's segment, as the packets' seed search finds it.
inline int32_t seedOf(const TraceContext& scene, const Vertex& origin, const Vertex& direction) {
  const SingleRay ray(origin, direction);
  return nearestOf(scene, ray, 0, kSegment, 1e-5f, 1, 0x1p-23f, true,
                   [](const Crossing& c, int32_t) {
                     // Counts signs where isInside multiplies, and differs on zeros: 0, -1, -1
                     // counts two below and is refused, though isInside accepts it.
                     const int below = (c.a < 0) + (c.b < 0) + (c.g < 0);
                     return below == 0 || below == 3;
                   })
      .triangle;
}

/// The outputs, laid out as Tracer gives them.
inline Hits untouchedHits(const std::vector<TestRay>& rays, int layers) {
  const size_t size = rays.size() * layers;
  Hits hits = {std::vector<float>(size, kUntouched), std::vector<float>(size, kUntouched),
               std::vector<float>(size, kUntouched), std::vector<int32_t>(size, kUntouched)};
  for (size_t i = 0; i < rays.size(); ++i) hits.distance[i] = rays[i].bound;
  return hits;
}

inline void record(Hits& hits, size_t i, const Hit& hit) {
  hits.triangle[i] = hit.triangle;
  // A miss leaves the bound in place and u and v untouched; only the triangle becomes -1.
  if (hit.triangle < 0) return;
  hits.distance[i] = hit.t, hits.u[i] = hit.u, hits.v[i] = hit.v;
}

/// MO and EyeSO; EyeSO takes the first ray's origin.
inline Hits singleNearest(const TraceContext& scene, const std::vector<TestRay>& rays, Query query) {
  Hits hits = untouchedHits(rays, 1);
  for (size_t i = 0; i < rays.size(); ++i) {
    const Vertex& origin = query == Query::OwnOrigins ? rays[i].origin : rays[0].origin;
    record(hits, i, nearestOne(scene, SingleRay(origin, rays[i].direction), query, rays[i].bound));
  }
  return hits;
}

inline Hits singleLayers(const TraceContext& scene, const std::vector<TestRay>& rays, int layers) {
  Hits hits = untouchedHits(rays, layers);
  const size_t count = rays.size();
  std::fill_n(hits.triangle.begin(), count * layers, -1);
  const float* low = &scene.boundBox->xMin;
  const float* high = &scene.boundBox->xMax;
  for (size_t i = 0; i < count; ++i) {
    SingleRay ray(rays[0].origin, rays[i].direction);
    int32_t ring[8] = {}, previous = -1;
    float tmin, tmax, bound = rays[i].bound;
    if (!clipOne(ray, *scene.boundBox, Query::Layers, bound, tmin, tmax)) continue;
    for (int layer = 0;; ++layer) {
      const Hit hit =
          nearestOf(scene, ray, tmin, tmax, 0.00019f, bound, 0, false, [&](const Crossing& c, int32_t index) {
            // The ring is filled anew every eight layers, and only the part written in the current
            // round counts. Layer 3 looks at three entries and layer 10 at those of layers 8 and
            // 9. Layer 8 looks at none, so `previous` alone stops it from finding the triangle it
            // starts on.
            return isInside(c) && index != previous && std::count(ring, ring + layer % 8, index) == 0;
          });
      const size_t at = layer * count + i;
      if (hit.triangle < 0) break;
      record(hits, at, {layer == 0 ? hit.t : hit.t + hits.distance[at - count], hit.u, hit.v, hit.triangle});
      for (int a = 0; a < 3; ++a) ray.o[a] = ray.o[a] + ray.d[a] * hit.t;
      ring[layer % 8] = previous = hit.triangle;
      // Must come before the write to the next layer, which does not exist after the last.
      if (layer + 1 == layers) break;
      hits.distance[at + count] = bound = FLT_MAX;
      float exit = FLT_MAX;
      for (int a = 0; a < 3; ++a)
        exit = std::min(
            exit, std::max((low[a] - ray.o[a]) * ray.inverse[a], (high[a] - ray.o[a]) * ray.inverse[a]));
      tmin = 0, tmax = exit + kMargin;
    }
  }
  return hits;
}

inline Occlusion singleOcclusion(const TraceContext& scene, const std::vector<TestRay>& rays) {
  Occlusion out = {std::vector<int32_t>(rays.size(), -1), {}};
  for (const TestRay& ray : rays) out.mask.push_back(ray.mask);
  for (size_t i = 0; i < rays.size(); ++i) {
    if (out.mask[i] < 0) continue;
    const SingleRay ray(rays[0].origin, rays[i].direction);
    walkOne(
        scene, ray, 0, kSegment, 1e-5f,
        [&](const std::vector<int32_t>& triangles) {
          for (const int32_t index : triangles) {
            const TriangleAccel& record = scene.triangleAccel[index];
            if (record.axes == 0) continue;
            const Crossing c = singleCrossing(record, ray.o, ray.d);
            const float t = c.tn / c.dn;
            // The first triangle found ends the walk, so the occluder depends on the order of the
            // leaves and need not be the nearest.
            if (isInside(c) && t > 0 && t < 1) {
              out.occluder[i] = index, out.mask[i] = -1;
              return true;
            }
          }
          return false;
        },
        [](float end) { return end < 1; });
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// Packets.

struct Lane {
  int ray;
  // False for a ray of the row that belongs to another packet or to none; its lane is computed all
  // the same.
  bool member;
  Vertex o, d;
  float inverse[3];
  float tmin = 0, tmax = 0;
  bool active = false;
};

inline Lane laneOf(int ray, bool member, const Vertex& origin, const Vertex& direction) {
  Lane lane = {ray, member, origin, direction, {}};
  for (int a = 0; a < 3; ++a)
    lane.inverse[a] = isParallel(direction[a]) ? kParallelInverse : refinedReciprocal(direction[a]);
  return lane;
}

/// Each lane's tmin and tmax within the box and below `bound`, without the margin.
inline void clipLanes(std::vector<Lane>& lanes, const BoundBox& box, const std::vector<float>& bound) {
  const float low[] = {box.xMin, box.yMin, box.zMin}, high[] = {box.xMax, box.yMax, box.zMax};
  for (size_t l = 0; l < lanes.size(); ++l) {
    Lane& lane = lanes[l];
    lane.tmin = 0, lane.tmax = bound[l];
    for (int a = 0; a < 3; ++a) {
      // There is no special case for parallel components. An origin at 2 beside a slab of 0..1
      // gives -2e30 and -1e30, so tmax falls below zero and the lane is empty.
      const float t1 = (low[a] - lane.o[a]) * lane.inverse[a], t2 = (high[a] - lane.o[a]) * lane.inverse[a];
      lane.tmin = std::max(lane.tmin, std::min(t1, t2));
      lane.tmax = std::min(lane.tmax, std::max(t1, t2));
    }
  }
}

/// `leaf(triangles)` is true when the packet is done; `goesOn()` marks the lanes that go on as active.
template <class Leaf, class GoesOn>
void walkPacket(const TraceContext& scene, std::vector<Lane>& lanes, int octant, Leaf leaf, GoesOn goesOn) {
  struct Deferred {
    Node node;
    std::vector<float> tmax;
  };
  std::vector<Deferred> stack;
  for (Node node{scene.kdTree};;) {
    while (node.isInner()) {
      const int a = node.axis(), down = octant >> a & 1;
      std::vector<float> tsplit;
      bool before = false, after = false;
      for (const Lane& lane : lanes) {
        const float t = tsplit.emplace_back((node.split() - lane.o[a]) * lane.inverse[a]);
        // `before` says that some active lane reaches the near side, `after` that one reaches the
        // far side. There is no epsilon, unlike in walkOne, but equality keeps both children.
        before |= lane.active && lane.tmin <= t;
        after |= lane.active && t <= lane.tmax;
      }
      const Node near = node.child(down), far = node.child(1 - down);
      if (!before) {
        node = far;
      } else if (!after) {
        node = near;
      } else {
        Deferred& entry = stack.emplace_back(Deferred{far, {}});
        for (size_t l = 0; l < lanes.size(); ++l) {
          Lane& lane = lanes[l];
          entry.tmax.push_back(lane.tmax);
          // Tested on the old `tmax`: raised to `tmin` first, an empty interval could pass. With
          // 2..8 and a split at 5 a lane walks 2..5 now and 5..8 later; with a split at 1 it sits
          // out the near child and its far part is 2..8.
          lane.active = lane.active && lane.tmin <= std::min(lane.tmax, tsplit[l]);
          lane.tmax = std::max(std::min(lane.tmax, tsplit[l]), lane.tmin);
        }
        node = near;
      }
    }
    if (leaf(node.triangles()) || stack.empty() || !goesOn()) return;
    for (size_t l = 0; l < lanes.size(); ++l)
      lanes[l].tmin = lanes[l].tmax, lanes[l].tmax = stack.back().tmax[l];
    node = stack.back().node;
    stack.pop_back();
  }
}

/// The last four triangles tested; true when `index` is among them.
struct Mailbox {
  int32_t recent[4] = {-1, -1, -1, -1};
  int tested = 0;

  bool seen(int32_t index) {
    if (std::find(std::begin(recent), std::end(recent), index) != std::end(recent)) return true;
    // The oldest entry makes way: after 5, 6, 7, 8 and 9 the 5 is forgotten and would be tested
    // again. That changes no answer, as a hit must be strictly nearer than the last.
    recent[tested++ % 4] = index;
    return false;
  }
};

/// Rows of a tile and their lanes, in the order of the drivers' packets.
struct Packet {
  std::vector<int> rays;
  std::vector<bool> members;
  int octant;
};

inline int octantOf(const Vertex& d) {
  // A component within kParallel counts as not down, as in SingleRay. A direction of -1, 2, -3
  // gives 1 + 4 = 5.
  return (d[0] < -kParallel) | (d[1] < -kParallel) << 1 | (d[2] < -kParallel) << 2;
}

/// The packets of one tile: two of eight for sixteen rays of one octant, else one per octant and row.
/// `joins(ray)` is false for rays that join no packet.
template <class Joins>
std::vector<Packet> packetsOf(const std::vector<TestRay>& rays, int width, int tile, Joins joins) {
  // With a width of 8, tile 3 starts at row 4 and column 4, and its rayAt(1, 2) is ray 46. The
  // width must be a multiple of 4.
  const int tilesPerRow = width / 4, top = tile / tilesPerRow * 4, left = tile % tilesPerRow * 4;
  const auto rayAt = [&](int r, int l) { return (top + r) * width + left + l; };
  int codes[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int l = 0; l < 4; ++l) codes[r][l] = joins(rayAt(r, l)) ? octantOf(rays[rayAt(r, l)].direction) : 8;
  }
  std::vector<Packet> packets;
  if (codes[0][0] != 8 &&
      std::all_of(&codes[0][0], &codes[0][0] + 16, [&](int c) { return c == codes[0][0]; })) {
    for (int half = 0; half < 4; half += 2) {
      Packet& packet = packets.emplace_back(Packet{{}, std::vector<bool>(8, true), codes[0][0]});
      for (int r = half; r < half + 2; ++r) {
        for (int l = 0; l < 4; ++l) packet.rays.push_back(rayAt(r, l));
      }
    }
    return packets;
  }
  // A row of mixed octants is traced once for each of them: 0, 0, 3, 0 gives a packet with three
  // members and later one with a single member.
  for (int octant = 0; octant < 8; ++octant) {
    for (int r = 0; r < 4; ++r) {
      std::vector<bool> members;
      for (int l = 0; l < 4; ++l) members.push_back(codes[r][l] == octant);
      if (std::find(members.begin(), members.end(), true) == members.end()) continue;
      packets.push_back({{rayAt(r, 0), rayAt(r, 1), rayAt(r, 2), rayAt(r, 3)}, members, octant});
    }
  }
  return packets;
}

/// The nearest-hit packets of MO and EyeSO.
inline void tracePacketNearest(const TraceContext& scene, const std::vector<TestRay>& rays, Query query,
                               const Packet& packet, Hits& out) {
  std::vector<Lane> lanes;
  std::vector<float> distance;
  for (size_t l = 0; l < packet.rays.size(); ++l) {
    const int ray = packet.rays[l];
    const Vertex& origin = query == Query::OwnOrigins ? rays[ray].origin : rays[0].origin;
    lanes.push_back(laneOf(ray, packet.members[l], origin, rays[ray].direction));
    // With a limit of 0 a lane outside the packet can take no hit, though each tested triangle is
    // computed for it.
    distance.push_back(packet.members[l] ? out.distance[ray] : 0);
  }
  clipLanes(lanes, *scene.boundBox, distance);
  bool any = false;
  // Strictly less and before the margin, so a lane that only touches the box is dropped here,
  // where the single ray goes on.
  for (Lane& lane : lanes) any |= lane.active = lane.member && lane.tmin < lane.tmax;
  if (!any) return;
  for (Lane& lane : lanes) lane.tmax += kMargin;

  std::vector<Hit> hits;
  for (const float bound : distance) hits.push_back({bound});
  Mailbox mailbox;
  const bool hasMailbox = lanes.size() == 8;
  walkPacket(
      scene, lanes, packet.octant,
      [&](const std::vector<int32_t>& triangles) {
        for (const int32_t index : triangles) {
          const TriangleAccel& record = scene.triangleAccel[index];
          // Four-ray packets have no mailbox. seen() also stores the index, so a record without
          // axes must be sorted out first or it would take a slot.
          if (record.axes == 0 || (hasMailbox && mailbox.seen(index))) continue;
          for (size_t l = 0; l < lanes.size(); ++l) {
            const Crossing c = packetCrossing(record, lanes[l].o, lanes[l].d);
            const float r = refinedReciprocal(c.dn), t = c.tn * r;
            if (isInside(c) && 0 < t && t < hits[l].t) hits[l] = {t, c.a * r, c.b * r, index};
          }
        }
        return false;
      },
      [&] {
        bool goesOn = false;
        for (size_t l = 0; l < lanes.size(); ++l) goesOn |= lanes[l].active = lanes[l].tmax < hits[l].t;
        return goesOn;
      });
  for (size_t l = 0; l < lanes.size(); ++l) {
    if (!lanes[l].member) continue;
    const int ray = lanes[l].ray;
    // Unlike record, this writes to members without a hit as well: they get their bound back and u
    // and v of 0, whereas a packet that missed the box keeps kUntouched there.
    out.distance[ray] = hits[l].t, out.u[ray] = hits[l].u, out.v[ray] = hits[l].v;
    out.triangle[ray] = hits[l].triangle;
  }
}

/// Calls trace on every packet of each tile of 16 rays that holds a ray with a positive bound; the
/// nearest-hit and layered walks skip the other tiles whole.
template <class Trace>
void forEachPacketOfLiveTiles(const std::vector<TestRay>& rays, int width, Trace trace) {
  const int tiles = static_cast<int>(rays.size()) / 16;
  for (int tile = 0; tile < tiles; ++tile) {
    const auto packets = packetsOf(rays, width, tile, [](int) { return true; });
    bool anyPositive = false;
    for (const Packet& packet : packets) {
      for (const int ray : packet.rays) anyPositive |= 0 < rays[ray].bound;
    }
    if (anyPositive)
      for (const Packet& packet : packets) trace(packet);
  }
}

inline Hits packetNearest(const TraceContext& scene, const std::vector<TestRay>& rays, int width,
                          Query query) {
  Hits out = untouchedHits(rays, 1);
  std::fill(out.triangle.begin(), out.triangle.end(), -1);
  forEachPacketOfLiveTiles(
      rays, width, [&](const Packet& packet) { tracePacketNearest(scene, rays, query, packet, out); });
  return out;
}

/// All layers of one packet.
inline void tracePacketLayers(const TraceContext& scene, const std::vector<TestRay>& rays,
                              const Packet& packet, int layers, Hits& out) {
  const size_t count = rays.size(), width = packet.rays.size();
  std::vector<Lane> lanes;
  std::vector<float> bound;
  for (size_t l = 0; l < width; ++l) {
    lanes.push_back(
        laneOf(packet.rays[l], packet.members[l], rays[0].origin, rays[packet.rays[l]].direction));
    bound.push_back(out.distance[packet.rays[l]]);
  }
  clipLanes(lanes, *scene.boundBox, bound);
  std::vector<bool> searching;
  for (Lane& lane : lanes) {
    // Here the margin comes before the test, so a lane with tmin = tmax = 3 is searched, which
    // tracePacketNearest would drop.
    lane.tmax += kMargin;
    searching.push_back(lane.member && lane.tmin < lane.tmax);
  }
  std::vector<std::array<int32_t, 4>> excluded(width, {-1, -1, -1, -1});

  for (int layer = 0; std::find(searching.begin(), searching.end(), true) != searching.end(); ++layer) {
    std::vector<Hit> hits;
    for (size_t l = 0; l < width; ++l) {
      hits.push_back({searching[l] ? bound[l] : 0});
      lanes[l].active = searching[l];
    }
    // A new one for each layer, as the moved origins need the same triangles tested again.
    Mailbox mailbox;
    walkPacket(
        scene, lanes, packet.octant,
        [&](const std::vector<int32_t>& triangles) {
          for (const int32_t index : triangles) {
            const TriangleAccel& record = scene.triangleAccel[index];
            if (record.axes == 0 || mailbox.seen(index)) continue;
            for (size_t l = 0; l < width; ++l) {
              const Crossing c = packetCrossing(record, lanes[l].o, lanes[l].d);
              const float r = refinedReciprocal(c.dn), t = c.tn * r;
              const auto& slots = excluded[l];
              if (isInside(c) && 0 < t && t < hits[l].t &&
                  std::find(slots.begin(), slots.end(), index) == slots.end())
                hits[l] = {t, c.a * r, c.b * r, index};
            }
          }
          return false;
        },
        [&] {
          bool goesOn = false;
          for (size_t l = 0; l < width; ++l) goesOn |= lanes[l].active = lanes[l].tmax < hits[l].t;
          return goesOn;
        });

    const float* low = &scene.boundBox->xMin;
    const float* high = &scene.boundBox->xMax;
    for (size_t l = 0; l < width; ++l) {
      Lane& lane = lanes[l];
      searching[l] = hits[l].triangle >= 0;
      if (!searching[l]) continue;
      for (int a = 0; a < 3; ++a) lane.o[a] = lane.o[a] + lane.d[a] * hits[l].t;
      const size_t at = layer * count + lane.ray;
      const float travelled = layer == 0 ? hits[l].t : out.distance[at - count] + hits[l].t;
      record(out, at, {travelled, hits[l].u, hits[l].v, hits[l].triangle});
      // Skips only this lane, so that the others can still store their last hit; the return
      // follows after the loop.
      if (layer + 1 == layers) continue;
      excluded[l][layer % 4] = hits[l].triangle;
      out.distance[at + count] = bound[l] = FLT_MAX;
      float exit = FLT_MAX;
      for (int a = 0; a < 3; ++a)
        exit = std::min(
            exit, std::max((low[a] - lane.o[a]) * lane.inverse[a], (high[a] - lane.o[a]) * lane.inverse[a]));
      lane.tmin = 0, lane.tmax = exit + kMargin;
    }
    if (layer + 1 == layers) return;
    for (size_t l = 0; l < width; ++l) {
      if (!searching[l]) excluded[l][layer % 4] = -1;
    }
  }
}

inline Hits packetLayers(const TraceContext& scene, const std::vector<TestRay>& rays, int width, int layers) {
  Hits out = untouchedHits(rays, layers);
  std::fill(out.triangle.begin(), out.triangle.end(), -1);
  forEachPacketOfLiveTiles(
      rays, width, [&](const Packet& packet) { tracePacketLayers(scene, rays, packet, layers, out); });
  return out;
}

/// 0 < t < 1, decided without the rounding of a reciprocal.
inline bool withinSegment(const Crossing& c) {
  // Multiplies 0 < tn / dn < 1 by |dn|: dn = -4 and tn = -1 give 1 < 4, so t = 0.25 is within. A
  // zero dn fails.
  const float scaled = std::signbit(c.dn) ? -c.tn : c.tn;
  return 0 < scaled && scaled < std::fabs(c.dn);
}

/// One packet of occlusion rays; returns the seed that an eight-ray packet leaves.
inline int32_t tracePacketOcclusion(const TraceContext& scene, const std::vector<TestRay>& rays,
                                    const Packet& packet, Occlusion& out) {
  const bool eight = packet.rays.size() == 8;
  std::vector<Lane> lanes;
  std::vector<int32_t> occluder(packet.rays.size(), -1);
  std::vector<bool> unblocked;
  for (size_t l = 0; l < packet.rays.size(); ++l) {
    Lane& lane = lanes.emplace_back(
        laneOf(packet.rays[l], packet.members[l], rays[0].origin, rays[packet.rays[l]].direction));
    lane.tmin = 0, lane.tmax = kSegment, lane.active = lane.member;
    unblocked.push_back(lane.member);
  }
  const auto anyUnblocked = [&] {
    return std::find(unblocked.begin(), unblocked.end(), true) != unblocked.end();
  };
  walkPacket(
      scene, lanes, packet.octant,
      [&](const std::vector<int32_t>& triangles) {
        for (const int32_t index : triangles) {
          const TriangleAccel& record = scene.triangleAccel[index];
          if (record.axes == 0) continue;
          std::vector<Crossing> crossings;
          bool heeded = false, insideActive = false;
          for (size_t l = 0; l < lanes.size(); ++l) {
            const Crossing& c = crossings.emplace_back(packetCrossing(record, lanes[l].o, lanes[l].d));
            heeded |= lanes[l].active && unblocked[l];
            insideActive |= lanes[l].active && isInside(c);
          }
          // Four-ray packets pass over a triangle unless an active lane is still unblocked and an
          // active lane, perhaps another, is inside. Eight-ray packets go on to the segment test
          // with each one.
          if (!eight && (!heeded || !insideActive)) continue;
          for (size_t l = 0; l < lanes.size(); ++l) {
            if (!isInside(crossings[l]) || !withinSegment(crossings[l])) continue;
            // A blocked lane is written again by later triangles, so the occluder is the last
            // found and not the first; the seed returned below depends on this.
            occluder[l] = index;
            unblocked[l] = false;
          }
          if (!anyUnblocked()) return true;
        }
        return false;
      },
      [&] {
        for (size_t l = 0; l < lanes.size(); ++l) lanes[l].active = unblocked[l];
        return true;
      });
  for (size_t l = 0; l < lanes.size(); ++l) {
    if (!lanes[l].member || unblocked[l]) continue;
    out.occluder[lanes[l].ray] = occluder[l];
    out.mask[lanes[l].ray] = -1;
  }
  if (!eight) return -1;
  const bool secondRowBlocked = !unblocked[4] && !unblocked[5] && !unblocked[6] && !unblocked[7];
  return secondRowBlocked ? occluder[6] : -1;
}

inline Occlusion packetOcclusion(const TraceContext& scene, const std::vector<TestRay>& rays, int width) {
  Occlusion out = {std::vector<int32_t>(rays.size(), kUntouched), {}};
  for (const TestRay& ray : rays) out.mask.push_back(ray.mask);
  int32_t seed = -1;
  // The first seed comes from the first ray still on in the fourth row of the first tile: rays 24
  // to 27 are looked at for a width of 8. At least four rows are needed.
  for (int i = 3 * width; i < 3 * width + 4; ++i) {
    if (out.mask[i] < 0) continue;
    seed = seedOf(scene, rays[0].origin, rays[i].direction);
    break;
  }
  const int tiles = static_cast<int>(rays.size()) / 16;
  for (int tile = 0; tile < tiles; ++tile) {
    const int top = tile / (width / 4) * 4, left = tile % (width / 4) * 4;
    std::vector<int> tileRays;
    for (int r = 0; r < 4; ++r) {
      for (int l = 0; l < 4; ++l) tileRays.push_back((top + r) * width + left + l);
    }
    for (const int ray : tileRays) out.occluder[ray] = -1;
    const auto anyActive = [&] {
      return std::any_of(tileRays.begin(), tileRays.end(), [&](int ray) { return out.mask[ray] >= 0; });
    };
    if (seed >= 0 && anyActive()) {
      const TriangleAccel& record = scene.triangleAccel[seed];
      for (const int ray : tileRays) {
        const Crossing c = packetCrossing(record, rays[0].origin, rays[ray].direction);
        if (out.mask[ray] >= 0 && isInside(c) && withinSegment(c))
          out.occluder[ray] = seed, out.mask[ray] = -1;
      }
    }
    if (!anyActive()) continue;
    // The list of packets is built before the first is traced, so rays blocked meanwhile do not
    // change the grouping.
    for (const Packet& packet : packetsOf(rays, width, tile, [&](int ray) { return out.mask[ray] >= 0; })) {
      const int32_t next = tracePacketOcclusion(scene, rays, packet, out);
      // The second of the two eight-ray packets has the last word, even with -1; four-ray packets
      // leave the seed as it is.
      if (packet.rays.size() == 8) seed = next;
    }
  }
  return out;
}

}  // namespace zel::test::model
