/// What the traversal needs for a packet: its rays, their intervals and the search for their nearest hits.
///
/// `Packet` is RowPacket or RowPairPacket.
#pragma once

#include "raytrace/intersect/crossing.h"
#include "raytrace/intersect/tiles.h"
#include "raytrace/intersect/traversal.h"

namespace zel::intersect {

template <class Packet>
Point loadAxes(const Packet&, const Point& shared) {
  return shared;
}

template <class Packet>
std::array<typename Packet::Real, kAxes> loadAxes(const Packet& packet, const AxisPlanes& planes) {
  return {packet.load(planes[0]), packet.load(planes[1]), packet.load(planes[2])};
}

template <class Real>
Real inverseOf(Real direction) {
  return select(abs(direction) <= kParallelThreshold, Real(kParallelInverse), refinedReciprocal(direction));
}

template <class Packet, class Origins>
auto loadRays(const RayBlock<Origins>& block, const Packet& packet, int octant) {
  const auto origin = loadAxes(packet, block.origins);
  const auto d = loadAxes(packet, block.directions);
  return Rays<typename Packet::Real, typename decltype(origin)::value_type>{
      origin, d, {inverseOf(d[0]), inverseOf(d[1]), inverseOf(d[2])}, octant};
}

/// Only the active rays decide which children are visited.
template <class Packet>
struct PacketInterval {
  using Real = typename Packet::Real;

  Real tmin, tmax;
  int active;  ///< As Packet::Mask::bits() has them.

  bool startsAfter(Real t) const { return (active & (tmin <= t).bits()) == 0; }
  bool endsBefore(Real t) const { return (active & (t <= tmax).bits()) == 0; }

  /// Keeps the part before t. A ray stays active only if some of its own interval lies before t: one that
  /// missed the box has none, and would otherwise steer the walk once a pop had made it active again.
  void endAt(Real t) {
    const Real before = min(t, tmax);
    active &= (tmin <= before).bits();
    tmax = max(before, tmin);
  }
};

/// The part of 0..bound that lies in the box. The packet's rays are active where that is more than a point.
template <class Packet, class Real, class Origin>
PacketInterval<Packet> clipToBox(const Packet& packet, const Rays<Real, Origin>& rays, const BoundBox& box,
                                 Real bound) {
  const Point low = {box.xMin, box.yMin, box.zMin}, high = {box.xMax, box.yMax, box.zMax};
  Real tmin = 0.0f, tmax = bound;
  for (int axis = 0; axis < kAxes; ++axis) {
    const Real toLow = rays.distanceToPlane(axis, low[axis]), toHigh = rays.distanceToPlane(axis, high[axis]);
    tmin = max(min(toLow, toHigh), tmin);
    tmax = min(max(toLow, toHigh), tmax);
  }
  return {tmin, tmax, (packet.lanes() & (tmin < tmax)).bits()};
}

/// The last four triangles tested. Neighbouring leaves often share triangles, and a second test of one
/// changes nothing.
class Mailbox {
 public:
  /// True when the triangle is among them; otherwise it takes the place of the oldest.
  bool seen(int32_t index) {
    if ((recent_ == index).any()) return true;
    recent_ = shiftIn(recent_, index);
    return false;
  }

 private:
  Int4 recent_ = kNoTriangle;
};

struct NoMailbox {
  static bool seen(int32_t) { return false; }
};

struct NoExclusions {
  template <class Mask>
  static Mask allowed(Mask lanes, int32_t) {
    return lanes;
  }
};

/// Tests every ray of the packet, active or not. A lane whose distance starts at 0 takes part in nothing.
template <class Packet, class Recent, class Exclusions = NoExclusions>
struct NearestHitsSearch {
  using Real = typename Packet::Real;
  using Index = typename Packet::Index;

  Real distance;  ///< Until there is a hit, the bound of the search.
  Exclusions exclusions = {};
  Real u = 0.0f, v = 0.0f;
  Index triangle = kNoTriangle;
  Recent mailbox = {};

  template <class Origin>
  Progress test(const Rays<Real, Origin>& rays, const PacketInterval<Packet>&, const TriangleAccel& record,
                int32_t index) {
    if (mailbox.seen(index)) return Progress::Searching;
    const auto crossing = crossingOf(rays, record);
    // Leaving early when every lane misses costs more in mispredictions than it saves.
    const auto inside = lanesInside(crossing);
    const Real reciprocal = refinedReciprocal(crossing.dn);
    const Real t = crossing.tn * reciprocal;
    const auto hit = exclusions.allowed((0.0f < t) & (t < distance) & inside, index);
    distance = select(hit, t, distance);
    u = select(hit, crossing.a * reciprocal, u);
    v = select(hit, crossing.b * reciprocal, v);
    triangle = select(hit, Index(index), triangle);
    return Progress::Searching;
  }

  bool continuesAfter(PacketInterval<Packet>& interval) const {
    interval.active = (interval.tmax < distance).bits();
    return interval.active != 0;
  }

  void store(const Packet& packet, const HitPlanes& hits, typename Packet::Mask lanes) const {
    packet.store(hits.distance, distance, lanes);
    packet.store(hits.u, u, lanes);
    packet.store(hits.v, v, lanes);
    packet.store(hits.triangle, triangle, lanes);
  }
};

}  // namespace zel::intersect
