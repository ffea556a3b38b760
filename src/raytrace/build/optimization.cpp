/*
 * Grows a tree from a root's pieces by splitting one node at a time. The loop asks findBestSplit
 * for a plane, turns the current node into an inner node and goes on with its right child, while a
 * left child that has pieces waits on a stack. When no plane pays or the depth limit is reached,
 * the node becomes a leaf and the latest waiting node is taken up. The arenas are rolled back in
 * the same last-in, first-out order, so a waiting node's data must be stacked before its sibling's
 * subtree adds more.
 */
#include "raytrace/build/optimization.h"

#include <algorithm>

#include "raytrace/build/clipping.h"
#include "raytrace/build/split_search.h"
#include "raytrace/tree_format.h"

namespace zel {
namespace {

/// A node that is yet to be split or made a leaf.
struct OpenNode {
  BuildNode* node;
  std::span<Patch> patches;
  Box box;
  // The root has 0. A node at the depth limit becomes a leaf without a search.
  uint32_t depth;
};

/// A left child that waits, and how far the arenas roll back when its turn comes.
struct SplitStackEntry {
  OpenNode open;
  // The first is read before the left list is taken, so rolling back frees that list. The second
  // is read after the partition, so what the cuts stored stays for the left child and only the
  // right subtree's additions go.
  Arena::Position patchCursor, vertexCursor;
};

/// Works depth first, right child before left. The current node's pieces always lie at the start of the
/// root's array, where any node's fit; those of waiting nodes are stacked in the patch arena.
class TreeGrower {
 public:
  TreeGrower(BuildWorkspace& workspace, const OpenNode& root) : workspace_(workspace), current_(root) {}

  StatusCode grow(float qualityFactor, uint32_t maxDepth) {
    do {
      while (current_.depth < maxDepth) {
        const SplitCandidate plane =
            findBestSplit(current_.patches, current_.box, workspace_.axisArrays, qualityFactor);
        if (plane.axis == SplitCandidate::kNoAxis) break;
        if (const StatusCode status = split(plane); status != StatusOk) return status;
      }
      if (const StatusCode status = makeLeaf(); status != StatusOk) return status;
    } while (takeUpWaitingNode());
    return StatusOk;
  }

 private:
  StatusCode split(const SplitCandidate& plane) {
    auto* const children = workspace_.nodeBlocks.take<BuildNode>(2);
    if (children == nullptr) return workspace_.budget.failure();
    // Both start as empty leaves, so a child that receives no pieces is already finished and is
    // never visited.
    children[0] = children[1] = BuildNode::leaf({});
    *current_.node = BuildNode::inner(plane.axis, plane.split, children);
    // Raised before the left child copies current_, so that both children get the new depth.
    ++current_.depth;

    // With one side empty, no piece moves and only the box shrinks. If a box runs from 0 to 10 and
    // its pieces end at 6, a cut there leaves the left child with all pieces and a box from 0 to
    // 6.
    if (plane.nRight == 0) {
      descend(current_, children, plane, Side::Left);
      return StatusOk;
    }
    if (plane.nLeft > 0) {
      if (const StatusCode status = setLeftChildAside(children, plane); status != StatusOk) return status;
    }
    descend(current_, children, plane, Side::Right);
    return StatusOk;
  }

  static void descend(OpenNode& open, BuildNode* children, const SplitCandidate& plane, Side side) {
    open.node = &children[static_cast<int>(side)];
    (side == Side::Left ? open.box.max : open.box.min)[plane.axis] = plane.split;
  }

  StatusCode setLeftChildAside(BuildNode* children, const SplitCandidate& plane) {
    // Waiting nodes are left children along the path to the current node, at most one per level.
    // The array therefore suffices as long as maxDepth does not exceed kMaxTreeDepth.
    SplitStackEntry& entry = waiting_[waitingCount_++];
    entry.open = current_;
    descend(entry.open, children, plane, Side::Left);

    entry.patchCursor = workspace_.patchArena.position();
    auto* const left = workspace_.patchArena.take<Patch>(plane.nLeft);
    if (left == nullptr) return workspace_.budget.failure();
    entry.open.patches = {left, left + plane.nLeft};

    const StatusCode status = partition(plane, entry.open.patches);
    entry.vertexCursor = workspace_.newVertexArena.position();
    return status;
  }

  /// Moves the pieces below the plane to `leftList`, and closes up those that stay.
  StatusCode partition(const SplitCandidate& plane, std::span<Patch> leftList) {
    const int axis = plane.axis;
    const float x = plane.split;
    Patch* left = leftList.data();
    Patch* const leftEnd = left + leftList.size();
    Patch* right = current_.patches.data();
    // Each piece is copied because the list is compacted in place: a cut may write its right part
    // into the very slot that was read. A piece yields at most one right part, so writing never
    // overtakes reading.
    for (const Patch patch : current_.patches) {
      // With x = 2, a piece from 0 to 2 goes left, one from 2 to 5 stays right and one from 1 to 3
      // is cut. A piece lying in the plane reaches neither side, and planarSide decides.
      const bool reachesLeft = patch.lowest(axis) < x;
      const bool reachesRight = patch.highest(axis) > x;
      if (!reachesLeft && (reachesRight || plane.planarSide == Side::Right)) {
        *right++ = patch;
      } else if (left == leftEnd) {
        // Tested before any write to the left list, which has room for exactly the nLeft pieces
        // that the search counted.
        return StatusInternalMismatch;
      } else if (!reachesRight) {
        *left++ = patch;
      } else if (const StatusCode status = m6_localPatchCut(patch, *left++, *right++, x, axis, workspace_);
                 status != StatusOk) {
        return status;
      }
    }
    current_.patches = {current_.patches.data(), right};
    return left == leftEnd && std::ssize(current_.patches) == plane.nRight ? StatusOk
                                                                           : StatusInternalMismatch;
  }

  StatusCode makeLeaf() {
    // There is at least one piece here, as take requires, because only children with pieces are
    // descended into. A triangle that was cut may be listed in several leaves.
    auto* const indexes = workspace_.leafBlocks.take<int32_t>(current_.patches.size());
    if (indexes == nullptr) return workspace_.budget.failure();
    int32_t* next = indexes;
    for (const Patch& patch : current_.patches) {
      *next++ = patch.triangle();
      workspace_.recycleRefArray(patch);
    }
    *current_.node = BuildNode::leaf({indexes, next});
    return StatusOk;
  }

  bool takeUpWaitingNode() {
    if (waitingCount_ == 0) return false;
    const SplitStackEntry& entry = waiting_[--waitingCount_];
    // Still the start of the root's array, as partition only moves the end. The pieces fit, since
    // a child never has more than its parent.
    Patch* const home = current_.patches.data();
    current_ = entry.open;
    current_.patches = {home, std::ranges::copy(entry.open.patches, home).out};
    workspace_.patchArena.rollBack(entry.patchCursor);
    workspace_.newVertexArena.rollBack(entry.vertexCursor);
    return true;
  }

  BuildWorkspace& workspace_;
  OpenNode current_;
  std::array<SplitStackEntry, kMaxTreeDepth> waiting_{};
  int waitingCount_ = 0;
};

}  // namespace

StatusCode m6_ownOptimizationPSAH(BuildWorkspace& workspace, BuildNode& root, std::span<Patch> patches,
                                  float quality, uint32_t maxDepth, const Box& rootBox) {
  return TreeGrower(workspace, {&root, patches, rootBox, 0}).grow(qualityFactorOf(quality), maxDepth);
}

}  // namespace zel
