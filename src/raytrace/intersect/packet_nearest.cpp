// The nearest hit of each ray, in packets.
#include <algorithm>

#include "raytrace/intersect/packet.h"

namespace zel::intersect {
namespace {

template <class Origins>
struct NearestQuery {
  // `Origins` is Point when one origin serves the whole block, and AxisPlanes when each ray has
  // its own.
  RayBlock<Origins> block;
  TraceContext scene;
  HitPlanes hits;
};

template <class Recent, class Origins, class Packet>
void tracePacket(const NearestQuery<Origins>& query, const Packet& packet, int octant) {
  const auto rays = loadRays(query.block, packet, octant);
  // The other lanes of a row packet belong to rays of other octants, so only the packet's own
  // bounds are taken.
  const auto bound = keep(packet.lanes(), packet.load(query.hits.distance));
  auto interval = clipToBox(packet, rays, *query.scene.boundBox, bound);
  // Nothing is stored on this path: the rays keep their distances and the kNoTriangle that
  // traceTiles filled in.
  if (interval.active == 0) return;
  // The margin is added after the test, so it lengthens the walk of a packet that reaches the box
  // but never admits one that misses it.
  interval.tmax = interval.tmax + kIntervalMargin;

  NearestHitsSearch<Packet, Recent> search = {bound};
  traverse(query.scene, rays, interval, search);
  search.store(packet, query.hits, packet.lanes());
}

template <class Origins>
[[gnu::flatten, gnu::noinline]] void m6_ownIntersectEyeBlock4x2(const NearestQuery<Origins>& query,
                                                                RowPairPacket packet, int octant) {
  tracePacket<Mailbox>(query, packet, octant);
}

template <class Origins>
[[gnu::flatten, gnu::noinline]] void m6_ownIntersectEyeBlock4x1(const NearestQuery<Origins>& query,
                                                                const RowPacket& packet, int octant) {
  tracePacket<NoMailbox>(query, packet, octant);
}

template <class Origins>
StatusCode traceTiles(const NearestQuery<Origins>& query) {
  std::fill_n(query.hits.triangle, query.block.count(), kNoTriangle);
  forEachTileInSquares(query.block, [&](Tile tile) {
    // On entry the distances are the rays' bounds. One positive bound among the sixteen is enough
    // to trace the tile; a tile with none is left as it is.
    if (!tile.anyPositive(query.hits.distance)) return;
    TileOctants(tile, query.block.directions)
        .forEachPacket(
            [&](RowPairPacket rows, int octant) { m6_ownIntersectEyeBlock4x2(query, rows, octant); },
            [&](const RowPacket& row, int octant) { m6_ownIntersectEyeBlock4x1(query, row, octant); });
  });
  return StatusOk;
}

}  // namespace

StatusCode m6_ownIntersectEyeBlock4_k3(const RayBlock<Point>& block, TraceContext scene, HitPlanes hits) {
  return traceTiles<Point>({block, scene, hits});
}

StatusCode m6_ownIntersectBlock4_k3(const RayBlock<AxisPlanes>& block, TraceContext scene, HitPlanes hits) {
  return traceTiles<AxisPlanes>({block, scene, hits});
}

}  // namespace zel::intersect
