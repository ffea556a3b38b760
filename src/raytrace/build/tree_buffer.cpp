/*
 * Writes a tree into one block: the root's pair of nodes, then the pairs of children, then the
 * triangle lists. Links are byte distances from the node that holds them, so the block holds no
 * pointers. For an intermediate tree a first walk measures the block and a second fills it, and
 * both must judge each leaf alike.
 */
#include "raytrace/build/tree_buffer.h"

#include <algorithm>
#include <numeric>

#include "common/checked_size.h"
#include "frame/memory.h"
#include "raytrace/tree_format.h"

namespace zel {
namespace {

constexpr int32_t kIndexBytes = sizeof(int32_t);

/// Allocates a tree of `bytes`, lets `fill(root)` write it and hands it over.
template <class Fill>
StatusCode makeTree(CheckedSize bytes, KDTreeNode** ppTree, int32_t* pSize, const Fill& fill) {
  const auto size = bytes.toInt32();
  if (!size) return StatusMemoryShort;
  // The count is in 8-byte units, and the added one covers the remainder: 28 bytes take 3 + 1
  // units, while the caller is told 28.
  auto* const root = reinterpret_cast<KDTreeNode*>(m6_zelsMalloc_64s(*size / int32_t{sizeof(int64_t)} + 1));
  if (root == nullptr) return StatusMemoryShort;

  // The root has no sibling and neither writer fills this slot, so it is cleared here.
  root[1] = {};
  fill(root);
  *ppTree = root;
  *pSize = *size;
  return StatusOk;
}

// Fits 32 bits because makeTree has already refused any block whose size does not.
int32_t bytesBetween(const void* from, const void* to) {
  return static_cast<int32_t>(static_cast<const char*>(to) - static_cast<const char*>(from));
}

/// Adds the room that `node` needs outside itself: all the pairs and lists below it.
void m6_localEstimateTotalCompactTreeSize(const BuildNode& node, int64_t& nodeBytes, int64_t& listBytes) {
  if (!node.isLeaf()) {
    // Counts the two children; the root's own pair is the caller's to add.
    nodeBytes += kNodePairBytes;
    m6_localEstimateTotalCompactTreeSize(node.left(), nodeBytes, listBytes);
    m6_localEstimateTotalCompactTreeSize(node.right(), nodeBytes, listBytes);
  } else if (!encodeInlineLeaf(node.triangles())) {
    listBytes += int64_t{kIndexBytes} * node.splitOrCount.count;
  }
}

void m6_localTreePacking(const BuildNode& node, KDTreeNode& destination, int32_t*& nextList,
                         KDTreeNode*& nextPair) {
  if (!node.isLeaf()) {
    // The pair is claimed before descending, so siblings stay adjacent and one distance reaches
    // both. If the root and its left child are split, the root's children get nodes 2 and 3, and
    // the left child's get 4 and 5.
    KDTreeNode* const pair = nextPair;
    nextPair += 2;
    destination = encodeInnerNode(node.kind, node.splitOrCount.split, bytesBetween(&destination, pair));
    m6_localTreePacking(node.left(), pair[0], nextList, nextPair);
    m6_localTreePacking(node.right(), pair[1], nextList, nextPair);
  } else if (const auto inlineLeaf = encodeInlineLeaf(node.triangles())) {
    destination = *inlineLeaf;
  } else {
    destination = encodeListLeaf(node.splitOrCount.count, bytesBetween(&destination, nextList));
    nextList = std::ranges::copy(node.triangles(), nextList).out;
  }
}

}  // namespace

StatusCode m6_ownKDTBldSmpl_TL(int32_t triCount, KDTreeNode** ppTree, int32_t* pSize) {
  return makeTree(CheckedSize(triCount) * kIndexBytes + kNodePairBytes, ppTree, pSize, [&](KDTreeNode* root) {
    *root = encodeListLeaf(triCount, kNodePairBytes);
    auto* const list = reinterpret_cast<int32_t*>(root + 2);
    std::iota(list, list + triCount, 0);
  });
}

StatusCode m6_ownCompactTreeRepresentation(const BuildNode& root, KDTreeNode** ppTree, int32_t* pSize) {
  int64_t nodeBytes = kNodePairBytes, listBytes = 0;
  m6_localEstimateTotalCompactTreeSize(root, nodeBytes, listBytes);
  return makeTree(nodeBytes + listBytes, ppTree, pSize, [&](KDTreeNode* tree) {
    KDTreeNode* nextPair = tree + 2;
    // Lists begin where the measured pairs end: a root with two leaves has 2 pairs, so they start
    // at node 4.
    auto* nextList = reinterpret_cast<int32_t*>(tree + nodeBytes / sizeof(KDTreeNode));
    m6_localTreePacking(root, *tree, nextList, nextPair);
  });
}

}  // namespace zel
