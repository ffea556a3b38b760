// Occlusion, in packets. Neighbouring rays are mostly blocked by the same triangle, so one recent occluder,
// the seed, is tried on each tile before the tree is.
#include "raytrace/intersect/packet.h"

namespace zel::intersect {
namespace {

/// The ray of a packet's second row whose occluder becomes the seed.
constexpr int kSeedLane = 2;

struct OcclusionQuery {
  RayBlock<Point> block;
  TraceContext scene;
  OcclusionPlanes planes;
};

/// The lanes with 0 < tn / dn < 1. Without a reciprocal to round, a triangle at the very end of a segment
/// never blocks it.
template <class Real>
auto lanesWithinSegment(const Crossing<Real>& crossing) {
  const Real scaledDistance = timesSignOf(crossing.tn, crossing.dn);
  return (0.0f < scaledDistance) & (scaledDistance < abs(crossing.dn));
}

/// A ray that several triangles block keeps the last one tested.
template <class Packet>
struct OccludersSearch {
  using Real = typename Packet::Real;
  using Index = typename Packet::Index;
  using Mask = typename Packet::Mask;

  /// Eight rays take any triangle that one of them crosses, four only those that an active ray crosses.
  static constexpr bool kHeedsActiveOnly = std::is_same_v<Packet, RowPacket>;

  Mask unblocked;
  Index occluder = kNoTriangle;

  Progress test(const Rays<Real, float>& rays, const PacketInterval<Packet>& interval,
                const TriangleAccel& triangle, int32_t index) {
    if (kHeedsActiveOnly && (interval.active & unblocked.bits()) == 0) return Progress::Searching;
    const auto crossing = crossingOf(rays, triangle);
    const Mask inside = lanesInside(crossing);
    if (kHeedsActiveOnly && (interval.active & inside.bits()) == 0) return Progress::Searching;

    const Mask hit = lanesWithinSegment(crossing) & inside;
    occluder = select(hit, Index(index), occluder);
    unblocked = andNot(unblocked, hit);
    return unblocked.none() ? Progress::Finished : Progress::Searching;
  }

  bool continuesAfter(PacketInterval<Packet>& interval) const {
    interval.active = unblocked.bits();
    return true;
  }
};

template <class Packet>
void recordBlocked(const OcclusionPlanes& planes, const Packet& packet, typename Packet::Index occluder,
                   typename Packet::Mask blocked) {
  packet.store(planes.occluder, occluder, blocked);
  packet.store(planes.mask, typename Packet::Index(kInactive), blocked);
}

template <class Packet>
OccludersSearch<Packet> tracePacket(const OcclusionQuery& query, const Packet& packet, int octant) {
  const PacketInterval<Packet> segments = {0.0f, kSegmentEnd + kIntervalMargin, packet.lanes().bits()};
  OccludersSearch<Packet> search = {packet.lanes()};
  traverse(query.scene, loadRays(query.block, packet, octant), segments, search);
  recordBlocked(query.planes, packet, search.occluder, andNot(packet.lanes(), search.unblocked));
  return search;
}

/// Returns the next seed, which is none unless the whole second row is blocked.
[[gnu::flatten, gnu::noinline]] int32_t m6_ownIntersectAnyBlock4x2(const OcclusionQuery& query,
                                                                   RowPairPacket packet, int octant) {
  const auto search = tracePacket(query, packet, octant);
  return search.unblocked.second.none() ? search.occluder.second[kSeedLane] : kNoTriangle;
}

[[gnu::flatten, gnu::noinline]] void m6_ownIntersectAnyBlock4x1(const OcclusionQuery& query,
                                                                const RowPacket& packet, int octant) {
  tracePacket(query, packet, octant);
}

Eight<Mask4> activeLanes(RowPairPacket half, const RayMask* masks) { return kInactive < half.load(masks); }

bool anyActive(Tile tile, const RayMask* masks) {
  return (activeLanes(tile.upperHalf(), masks) | activeLanes(tile.lowerHalf(), masks)).any();
}

/// Tests one triangle against the active rays of a tile.
[[gnu::flatten]] void m6_ownIntersectOccluder4x4(const OcclusionQuery& query, Tile tile, int32_t seed) {
  const TriangleAccel triangle = query.scene.triangleAccel[seed];
  for (const RowPairPacket& half : {tile.upperHalf(), tile.lowerHalf()}) {
    const Rays<Eight<Float4>, float> rays = {
        query.block.origins, loadAxes(half, query.block.directions), {}, 0};
    const auto crossing = crossingOf(rays, triangle);
    const auto hit = lanesWithinSegment(crossing) & lanesInside(crossing);
    recordBlocked(query.planes, half, seed, hit & activeLanes(half, query.planes.mask));
  }
}

/// The nearest occluder of the first active ray in the last row of the first tile.
int32_t firstSeed(const OcclusionQuery& query) {
  const ptrdiff_t rowStart = (kTileSide - 1) * query.block.width;
  for (ptrdiff_t ray = rowStart; ray < rowStart + kTileSide; ++ray) {
    if (query.planes.mask[ray] >= 0) return m6_ownIntersectNearestOccl(query.block, ray, query.scene);
  }
  return kNoTriangle;
}

}  // namespace

StatusCode m6_ownIntersectAnyBlock4_k3(const RayBlock<Point>& block, TraceContext scene,
                                       OcclusionPlanes planes) {
  const OcclusionQuery query = {block, scene, planes};
  int32_t seed = firstSeed(query);
  forEachTile(block, [&](Tile tile) {
    for (int r = 0; r < kTileSide; ++r) Int4(kNoTriangle).store(planes.occluder + tile.row(r).start);
    if (seed != kNoTriangle && anyActive(tile, planes.mask)) m6_ownIntersectOccluder4x4(query, tile, seed);
    if (!anyActive(tile, planes.mask)) return;

    TileOctants octants(tile, block.directions);
    octants.dropInactive(planes.mask);
    octants.forEachPacket(
        [&](RowPairPacket rows, int octant) { seed = m6_ownIntersectAnyBlock4x2(query, rows, octant); },
        [&](const RowPacket& row, int octant) { m6_ownIntersectAnyBlock4x1(query, row, octant); });
  });
  return StatusOk;
}

}  // namespace zel::intersect
