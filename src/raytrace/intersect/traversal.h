/// The one walk through the KD-tree that serves every query, for single rays and for packets.
#pragma once

#include "raytrace/intersect/rays.h"
#include "raytrace/tree_format.h"

namespace zel::intersect {

/// What a search says after each triangle.
enum class Progress { Searching, Finished };

template <class Rays, class Interval, class Search>
Progress searchLeaf(TreeNode leaf, const TriangleAccel* records, const Rays& rays, const Interval& interval,
                    Search& search) {
  InlineIndexes room;
  for (const int32_t index : leaf.triangles(room)) {
    const TriangleAccel& triangle = records[index];
    const bool hasArea = triangle.axes != 0;
    if (hasArea && search.test(rays, interval, triangle, index) == Progress::Finished)
      return Progress::Finished;
  }
  return Progress::Searching;
}

/// Offers `search` the triangles of the leaves along the rays, front to back.
///
/// `Interval` is the stretch tmin..tmax of the rays that lies in the current node:
///   startsAfter(t), endsBefore(t)   whether all of it is on one side of the distance t
///   endAt(t)                        keeps the part before t, where the plane at t cuts the interval
/// `Search` holds the question and its answer so far:
///   test(rays, interval, triangle, index)
///   continuesAfter(interval)        whether anything beyond tmax could change the answer; for a packet,
///                                   it also marks the rays of which that is true as active
template <class Real, class Origin, class Interval, class Search>
void traverse(const TraceContext& scene, const Rays<Real, Origin>& rays, Interval interval, Search& search) {
  const SidePerAxis nearSides(rays.octant), farSides(rays.octant ^ (kOctants - 1));
  TreeNode deferredNodes[kMaxTreeDepth];
  Real deferredEnds[kMaxTreeDepth];
  size_t deferred = 0;

  for (TreeNode node(scene.kdTree);;) {
    while (!node.isLeaf()) {
      const Real tsplit = rays.distanceToPlane(node.axis(), node.split());
      // After a mispredicted choice, the other child is then already at hand.
      TreeNode near = node.child(nearSides), far = node.child(farSides);
      near.readNow();
      far.readNow();
      node.prefetchDescendants();
      if (interval.startsAfter(tsplit)) {
        node = far;
        continue;
      }
      node = near;
      const bool reachesFar = !interval.endsBefore(tsplit);
      if (!reachesFar) continue;
      deferredNodes[deferred] = far;
      deferredEnds[deferred] = interval.tmax;
      ++deferred;
      interval.endAt(tsplit);
    }

    if (!node.isEmpty() &&
        searchLeaf(node, scene.triangleAccel, rays, interval, search) == Progress::Finished)
      return;
    if (deferred == 0 || !search.continuesAfter(interval)) return;
    node = deferredNodes[--deferred];
    interval.tmin = interval.tmax;
    interval.tmax = deferredEnds[deferred];
  }
}

}  // namespace zel::intersect
