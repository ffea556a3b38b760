/*
 * Turns mesh triangles into convex pieces, trimmed to a box if asked, and cuts a piece in two at a
 * plane. Pieces refer to vertices and do not hold them: a mesh corner is pointed to where it lies,
 * and a point made by clipping is put in the workspace's vertex arena. Polygons gather the refs on
 * the stack, then makePatch packs them into a patch. A null or false from a helper means that
 * memory ran out, and becomes the budget's failure status.
 */
#include "raytrace/build/clipping.h"

#include <algorithm>
#include <cmath>

#include "common/simd.h"

namespace zel {
namespace {

// Vertices in order round the boundary. `append` does not check for room, so callers must stay
// within kMaxVertices.
class Polygon {
 public:
  void append(VertexRef vertex) { vertices_[count_++] = vertex; }

  int size() const { return count_; }
  VertexRef& operator[](int i) { return vertices_[i]; }
  VertexRef operator[](int i) const { return vertices_[i]; }
  VertexRef back() const { return vertices_[count_ - 1]; }

 private:
  std::array<VertexRef, Patch::kMaxVertices> vertices_;
  int count_ = 0;
};

// Reads just the twelve bytes of the vertex, so the last one of an array is not overrun. The
// fourth lane is 0.
Float4 loadVertex(VertexRef vertex) {
  return _mm_movelh_ps(floatFromBits(Int4::loadBytes<8>(vertex)).v, _mm_load_ss(vertex + 2));
}

int32_t extremeSlotsOf(const Polygon& polygon) {
  // Position 1 in the field of each axis.
  const Int4 step(1, 1 << Patch::kFieldBits, 1 << 2 * Patch::kFieldBits, 0);
  Float4 low = loadVertex(polygon[0]), high = low;
  Int4 slots = 0, lowSlots = 0, highSlots = 0;
  for (int i = 1; i < polygon.size(); ++i) {
    const Float4 vertex = loadVertex(polygon[i]);
    slots += step;
    // Strict comparisons keep the first slot among equals. Each lane's slot is already shifted to
    // its field, so the lanes can simply be ORed at the end: vertex 2 as the highest on y adds 2
    // << kFieldBits.
    lowSlots = select(vertex < low, slots, lowSlots);
    highSlots = select(vertex > high, slots, highSlots);
    low = min(low, vertex);
    high = max(high, vertex);
  }
  const Int4 fields = highSlots | lowSlots << kAxes * Patch::kFieldBits;
  return fields[0] | fields[1] | fields[2];
}

bool makePatch(Patch& patch, int32_t triangle, const Polygon& polygon, BuildWorkspace& workspace) {
  VertexRef* const refs = workspace.takeRefArray(polygon.size());
  if (refs == nullptr) return false;
  for (int i = 0; i < polygon.size(); ++i) refs[i] = polygon[i];
  patch = {triangle << Patch::kFieldBits | polygon.size(), extremeSlotsOf(polygon), refs};
  return true;
}

/// Writes the point where the edge from `p` to `q` crosses a plane.
void intersectEdge(VertexRef p, VertexRef q, int axis, float plane, float* crossing) {
  // The ends must differ on `axis`, or this divides by zero. With p at 1, q at 5 and the plane at
  // 2, t is 0.25.
  const double t = (double{plane} - p[axis]) / (double{q[axis]} - p[axis]);
  for (int i = 0; i < kAxes; ++i) {
    const auto coordinate = static_cast<float>(p[i] + (double{q[i]} - p[i]) * t);
    // With ends of very different magnitude, rounding could carry the point off the edge and out of its box.
    crossing[i] = std::min(std::max(coordinate, std::min(p[i], q[i])), std::max(p[i], q[i]));
  }
  // Set outright, since the interpolation may round to a neighbour of the plane, and the piece
  // would then reach past its cut.
  crossing[axis] = plane;
}

/// Clips one triangle to a box, and holds the vertices that this creates.
class TriangleClipper {
 public:
  Polygon clip(Polygon polygon, const Box& box) {
    for (int axis = 0; axis < kAxes && polygon.size() >= kTriangleCorners; ++axis) {
      polygon = clipToSlab(polygon, axis, box.min[axis], box.max[axis]);
    }
    return polygon;
  }

  /// Moves the vertices of `polygon` that were created here into `arena`.
  bool keepCreatedVertices(Polygon& polygon, Arena& arena) const {
    for (int i = 0; i < polygon.size(); ++i) {
      if (!holds(polygon[i])) continue;
      auto* const kept = arena.take<float>(kAxes);
      if (kept == nullptr) return false;
      std::copy_n(polygon[i], kAxes, kept);
      polygon[i] = kept;
    }
    return true;
  }

 private:
  /// An edge yields at most two vertices, so three slabs make at most 6, 12 and 24.
  static constexpr size_t kMaxCreated = 6 + 12 + 24;

  bool holds(VertexRef vertex) const {
    // An address below the array wraps to a huge number, so one comparison tests both ends.
    return reinterpret_cast<uintptr_t>(vertex) - reinterpret_cast<uintptr_t>(created_) < sizeof created_;
  }

  Polygon clipToSlab(const Polygon& polygon, int axis, float low, float high) {
    Polygon clipped;
    for (int i = 0; i < polygon.size(); ++i) {
      const VertexRef p = polygon[i], q = polygon[i + 1 < polygon.size() ? i + 1 : 0];
      if (low <= p[axis] && p[axis] <= high) clipped.append(p);
      const bool rises = q[axis] > p[axis];
      // The plane that the edge meets first comes first, which keeps the vertices in order: from
      // -1 to 3 through the slab 0 to 1, the points are at 0 and 1. An end on a plane is no
      // crossing, as it is appended as a vertex itself.
      for (const float plane : {rises ? low : high, rises ? high : low}) {
        if (std::min(p[axis], q[axis]) < plane && plane < std::max(p[axis], q[axis])) {
          intersectEdge(p, q, axis, plane, created_[createdCount_]);
          clipped.append(created_[createdCount_++]);
        }
      }
    }
    return clipped;
  }

  float created_[kMaxCreated][kAxes];
  // Runs on through all three slabs, as a later slab's polygon may still refer to points made for
  // an earlier one.
  int createdCount_ = 0;
};

/// No corners at all when a coordinate is not finite.
Polygon cornersOf(MeshView mesh, int32_t triangle) {
  Polygon polygon;
  for (int corner = 0; corner < kTriangleCorners; ++corner) {
    const VertexRef vertex = mesh.vertex(triangle, corner);
    // Negated so that a NaN, which fails the comparison, is caught along with the infinities.
    if (!(abs(loadVertex(vertex)) < HUGE_VALF).all()) return {};
    polygon.append(vertex);
  }
  return polygon;
}

/// `trim(Polygon&)` may reshape each triangle, and returns false when memory fails.
template <class Trim>
StatusCode initPatches(std::span<Patch>& patches, MeshView mesh, int32_t triCount, BuildWorkspace& workspace,
                       const Trim& trim) {
  patches = {};
  if (triCount == 0) return StatusOk;
  auto* const first = workspace.patchArena.take<Patch>(triCount);
  if (first == nullptr) return workspace.budget.failure();

  Patch* next = first;
  for (int32_t triangle = 0; triangle < triCount; ++triangle) {
    Polygon polygon = cornersOf(mesh, triangle);
    if (!trim(polygon)) return workspace.budget.failure();
    if (polygon.size() < kTriangleCorners) continue;
    if (!makePatch(*next++, triangle, polygon, workspace)) return workspace.budget.failure();
  }
  patches = {first, next};
  return StatusOk;
}

/// Goes once round a piece, from its lowest vertex on an axis.
class BoundaryWalk {
 public:
  BoundaryWalk(const Patch& patch, int axis) : patch_(patch), axis_(axis), slot_(patch.lowestSlot(axis)) {}

  int slot() const { return slot_; }
  float coordinate() const { return patch_.vertexRefs[slot_][axis_]; }

  VertexRef take() {
    const VertexRef vertex = patch_.vertexRefs[slot_];
    slot_ = slot_ + 1 < patch_.vertexCount() ? slot_ + 1 : 0;
    return vertex;
  }

  /// Where the edge from `previous` meets the plane: the next vertex, or a new one. Null without memory.
  VertexRef takeCrossing(VertexRef previous, float plane, Arena& arena) {
    // A vertex exactly on the plane serves as the crossing and is passed. Otherwise the walk stays
    // where it is, and the next vertex falls to the part beyond.
    if (coordinate() == plane) return take();
    auto* const crossing = arena.take<float>(kAxes);
    if (crossing != nullptr) intersectEdge(previous, patch_.vertexRefs[slot_], axis_, plane, crossing);
    return crossing;
  }

 private:
  Patch patch_;
  int axis_;
  int slot_;
};

}  // namespace

StatusCode initPatchesFromTriangles(std::span<Patch>& patches, MeshView mesh, int32_t triCount,
                                    BuildWorkspace& workspace) {
  return initPatches(patches, mesh, triCount, workspace, [](Polygon&) { return true; });
}

StatusCode m6_localInitPatchesFromTrianglesBB(std::span<Patch>& patches, MeshView mesh, int32_t triCount,
                                              const Box& sceneBox, BuildWorkspace& workspace) {
  return initPatches(patches, mesh, triCount, workspace, [&](Polygon& polygon) {
    TriangleClipper clipper;
    polygon = clipper.clip(polygon, sceneBox);
    return polygon.size() < kTriangleCorners ||
           clipper.keepCreatedVertices(polygon, workspace.newVertexArena);
  });
}

StatusCode m6_localPatchCut(Patch source, Patch& left, Patch& right, float split, int axis,
                            BuildWorkspace& workspace) {
  // A part has at most one vertex more than the whole.
  if (source.vertexCount() == Patch::kMaxVertices) return StatusInternalMismatch;

  Polygon below, above;
  // Once round: up to the plane, over the highest vertex, down to the plane and home. Both parts
  // get both crossings. With vertices at 0, 4 and 2 and a split at 1, `below` gets 0 and two
  // crossings, and `above` gets a crossing, 4, 2 and a crossing.
  BoundaryWalk walk(source, axis);
  const auto cross = [&](VertexRef previous) {
    const VertexRef crossing = walk.takeCrossing(previous, split, workspace.newVertexArena);
    below.append(crossing);
    above.append(crossing);
    return crossing != nullptr;
  };
  while (walk.coordinate() < split) below.append(walk.take());
  if (!cross(below.back())) return workspace.budget.failure();
  while (walk.slot() != source.highestSlot(axis)) above.append(walk.take());
  while (walk.coordinate() > split) above.append(walk.take());
  if (!cross(above.back())) return workspace.budget.failure();
  while (walk.slot() != source.lowestSlot(axis)) below.append(walk.take());

  // The polygons hold the refs by now, so the array can go back before the parts ask for theirs.
  // `source` is spent from here on, even if a part cannot be made.
  workspace.recycleRefArray(source);
  const bool made = makePatch(left, source.triangle(), below, workspace) &&
                    makePatch(right, source.triangle(), above, workspace);
  return made ? StatusOk : workspace.budget.failure();
}

}  // namespace zel
