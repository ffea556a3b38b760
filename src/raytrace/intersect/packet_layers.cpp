// Successive hits along each ray, in packets. A packet finds all its layers before the next one starts.
#include <algorithm>

#include "raytrace/intersect/packet.h"

namespace zel::intersect {
namespace {

struct LayerQuery {
  RayBlock<Point> block;
  TraceContext scene;
  HitPlanes hits;
  int32_t nLayers;
};

/// Each ray's hits of the last four layers. Rounding can leave its origin just before any of them.
template <class Packet>
class RecentLayers {
 public:
  using Index = typename Packet::Index;
  using Mask = typename Packet::Mask;

  // Each lane is checked against its own earlier hits, so one ray can refuse a triangle that its
  // neighbour still accepts. Slots not yet filled hold kNoTriangle, which excludes no real
  // triangle.
  Mask allowed(Mask lanes, int32_t index) const {
    for (const Index& slot : slots_) lanes = andNot(lanes, slot == index);
    return lanes;
  }

  // Layer 5 overwrites slot 1, where layer 1 was, and so leaves the hits of layers 2 to 5
  // excluded.
  void remember(int32_t layer, Index triangles) { slots_[layer % kSlots] = triangles; }

 private:
  static constexpr int kSlots = 4;

  Index slots_[kSlots] = {kNoTriangle, kNoTriangle, kNoTriangle, kNoTriangle};
};

template <class Packet>
void tracePacket(const LayerQuery& query, const Packet& packet, int octant) {
  using Real = typename Packet::Real;
  const BoundBox& box = *query.scene.boundBox;
  const auto [origin, direction, inverse, _] = loadRays(query.block, packet, octant);
  // After each layer every ray moves on by its own distance, so the origin they shared is widened
  // to one per lane.
  Rays<Real> rays = {{origin[0], origin[1], origin[2]}, direction, inverse, octant};

  HitPlanes hits = query.hits;
  Real bound = packet.load(hits.distance), travelled = 0.0f;
  const auto inBox = clipToBox(packet, rays, box, bound);
  Real tmin = inBox.tmin, tmax = inBox.tmax + kIntervalMargin;
  auto active = packet.lanes() & (tmin < tmax);  // Unlike inBox.active, with the margin.
  RecentLayers<Packet> recent;

  for (int32_t layer = 0; active.any(); ++layer) {
    NearestHitsSearch<Packet, Mailbox, const RecentLayers<Packet>&> search = {keep(active, bound), recent};
    traverse(query.scene, rays, PacketInterval<Packet>{tmin, tmax, active.bits()}, search);
    const auto hit = kNoTriangle < search.triangle;
    rays.advance(keep(hit, search.distance));
    // A search measures from the advanced origin: a hit at 2 and another 3 further on are stored
    // as 2 and 5. The step above needs the search's own distance, so the total replaces it only
    // afterwards.
    search.distance = travelled = travelled + search.distance;
    search.store(packet, hits, hit);
    // The first layer is stored before this test for equality, so nLayers must be at least 1.
    // Returning here keeps the lines below from touching a layer past the last.
    if (layer + 1 == query.nLayers) return;

    recent.remember(layer, search.triangle);
    hits = hits.advancedBy(query.block.count());
    bound = kUnbounded;
    // The caller's bounds limit the first layer only. A ray that then finds nothing in the next
    // layer keeps this value there, beside kNoTriangle.
    packet.store(hits.distance, bound, hit);
    tmin = 0.0f;
    tmax = clipToBox(packet, rays, box, bound).tmax + kIntervalMargin;
    // One miss ends a ray, and the loop ends once no ray of the packet has hit.
    active = hit;
  }
}

[[gnu::flatten, gnu::noinline]] void m6_ownIntersectMulBlock4x2(const LayerQuery& query, RowPairPacket packet,
                                                                int octant) {
  tracePacket(query, packet, octant);
}

[[gnu::flatten, gnu::noinline]] void m6_ownIntersectMulBlock4x1(const LayerQuery& query,
                                                                const RowPacket& packet, int octant) {
  tracePacket(query, packet, octant);
}

}  // namespace

StatusCode m6_ownIntersectMultipleBlock4_k3(const RayBlock<Point>& block, TraceContext scene, HitPlanes hits,
                                            int32_t nLayers) {
  const LayerQuery query = {block, scene, hits, nLayers};
  // Only hits are stored, so the layers that a ray never reaches must read kNoTriangle beforehand.
  std::fill_n(hits.triangle, block.count() * nLayers, kNoTriangle);
  forEachTileInSquares(block, [&](Tile tile) {
    if (!tile.anyPositive(hits.distance)) return;
    TileOctants(tile, block.directions)
        .forEachPacket(
            [&](RowPairPacket rows, int octant) { m6_ownIntersectMulBlock4x2(query, rows, octant); },
            [&](const RowPacket& row, int octant) { m6_ownIntersectMulBlock4x1(query, row, octant); });
  });
  return StatusOk;
}

}  // namespace zel::intersect
