/// Makes pieces from triangles, and cuts them. Failures are those of the workspace's budget.
#pragma once

#include <span>

#include "raytrace/build/workspace.h"

namespace zel {

// These make the root's pieces, in the order of the triangles. A triangle with a NaN or infinite
// coordinate gets none: no ray hits it, and it would spoil the search for all the others.

/// One piece per triangle.
StatusCode initPatchesFromTriangles(std::span<Patch>& patches, MeshView mesh, int32_t triCount,
                                    BuildWorkspace& workspace);

/// One piece per triangle of which at least three corners remain within `sceneBox`.
StatusCode m6_localInitPatchesFromTrianglesBB(std::span<Patch>& patches, MeshView mesh, int32_t triCount,
                                              const Box& sceneBox, BuildWorkspace& workspace);

/// Replaces `source`, which must reach to both sides of the plane, by its parts below and above it.
StatusCode m6_localPatchCut(Patch source, Patch& left, Patch& right, float split, int axis,
                            BuildWorkspace& workspace);

}  // namespace zel
