/// The encoding of a KD-tree, for those who write one and those who walk one.
///
/// A tree is one block: the root, 8 zero bytes, the child pairs, and then the index lists of the
/// leaves; pairs and lists are in depth-first order, left before right. The signs of a node's two
/// words tell its form:
///
///   form         link                               payload
///   inner        + bytes to the child pair | axis   the split coordinate
///   list leaf    - bytes to the list                + count
///   inline leaf  - an index, or two differences     - an index << 2 | count (1 to 3)
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "common/rows.h"
#include "zelrt.h"

namespace zel {

/// No path from the root passes more inner nodes.
inline constexpr int kMaxTreeDepth = 50;

/// The root and its padding, and likewise each pair of children.
inline constexpr int32_t kNodePairBytes = 2 * sizeof(KDTreeNode);

namespace node_bits {
inline constexpr int32_t kSign = INT32_MIN;
inline constexpr int32_t kAxis = 3;
inline constexpr int32_t kPairOffset = ~7;
inline constexpr int32_t kInlineCount = 3;
inline constexpr int kIndexShift = 2;
inline constexpr int32_t kPayloadIndex = 0x1fffffff;
inline constexpr int kBelowShift = 16;
inline constexpr int32_t kBelowMedian = 0x7fff;
inline constexpr int32_t kAboveMedian = 0xffff;
}  // namespace node_bits

/// Room for the triangle indexes of an inline leaf.
using InlineIndexes = int32_t[3];

/// A choice of child for each of the three axes.
class SidePerAxis {
 public:
  /// Bit a of `sides` is 1 for the right child on axis a.
  explicit SidePerAxis(uint32_t sides) : pattern_(std::rotl(sides * kEveryNibble, kNodeShift)) {}

  /// The offset of the chosen child within the pair of the node that has this link.
  uint32_t byteOffset(int32_t link) const { return std::rotr(pattern_, link) & sizeof(KDTreeNode); }

 private:
  // A walk waits for this offset at every step. With the sides repeated in every nibble, a rotation by
  // the whole link selects by its lowest bits, and the axis need not be masked out first.
  static constexpr uint32_t kEveryNibble = 0x11111111;
  static constexpr int kNodeShift = std::countr_zero(sizeof(KDTreeNode));

  uint32_t pattern_;
};

/// A node and its place in a tree. Pass it by value.
class TreeNode {
 public:
  TreeNode() = default;
  explicit TreeNode(const KDTreeNode* place) : node_(*place), place_(place) {}

  /// Keeps the compiler from putting off the read of this node until it is used.
  void readNow() { asm volatile("" : "+r"(node_.link), "+r"(node_.payload)); }

  bool isLeaf() const { return node_.link < 0; }

  // Inner nodes. The left child is the side below the split.
  int axis() const { return node_.link & node_bits::kAxis; }
  float split() const { return std::bit_cast<float>(node_.payload); }
  /// `side` is 0 for the left child and 1 for the right.
  TreeNode child(int side) const { return TreeNode(pair() + side); }
  TreeNode child(SidePerAxis sides) const {
    return TreeNode(offsetBytes(pair(), sides.byteOffset(node_.link)));
  }
  TreeNode left() const { return child(0); }
  TreeNode right() const { return child(1); }

  /// Starts to fetch what follows the children. Near the leaves, that is most of the subtree.
  void prefetchDescendants() const {
    for (size_t line = 1; line <= kLinesAhead; ++line)
      __builtin_prefetch(offsetBytes(pair(), line * kCacheLineBytes));
  }

  // Leaves.
  bool isEmpty() const { return node_.payload == 0; }
  bool isInline() const { return node_.payload < 0; }

  /// The leaf's triangle indexes; those of an inline leaf are unpacked into `room`. Of two, the link's
  /// comes first; three come in ascending order.
  std::span<const int32_t> triangles(InlineIndexes& room) const {
    using namespace node_bits;
    const auto [link, payload] = node_;
    if (!isInline())
      return {reinterpret_cast<const int32_t*>(offsetBytes(place_, -link)), static_cast<size_t>(payload)};

    const int count = payload & kInlineCount;
    const int32_t median = (payload >> kIndexShift) & kPayloadIndex;
    room[0] = count == 3 ? median - ((link >> kBelowShift) & kBelowMedian) : link & ~kSign;
    room[1] = median;
    room[2] = median + (link & kAboveMedian);
    return {room, static_cast<size_t>(count)};
  }

 private:
  static constexpr size_t kLinesAhead = 3;

  const KDTreeNode* pair() const {
    return offsetBytes(place_, static_cast<uint32_t>(node_.link & node_bits::kPairOffset));
  }

  KDTreeNode node_;
  const KDTreeNode* place_;
};

// Offsets are in bytes, forwards from the node that is being encoded.
constexpr KDTreeNode encodeInnerNode(int axis, float split, int32_t pairOffset) {
  return {pairOffset | axis, std::bit_cast<int32_t>(split)};
}

constexpr KDTreeNode encodeListLeaf(int32_t count, int32_t listOffset) { return {-listOffset, count}; }

/// Nothing when the indexes do not fit a node and need a list.
constexpr std::optional<KDTreeNode> encodeInlineLeaf(std::span<const int32_t> indexes) {
  using namespace node_bits;
  if (indexes.empty() || indexes.size() > kInlineCount) return std::nullopt;
  const auto [low, high] = std::ranges::minmax(indexes);
  if (low < 0) return std::nullopt;

  const auto count = static_cast<int32_t>(indexes.size());
  const auto leaf = [count](int32_t inLink, int32_t inPayload) -> std::optional<KDTreeNode> {
    if (inPayload > kPayloadIndex) return std::nullopt;
    return KDTreeNode{kSign | inLink, kSign | inPayload << kIndexShift | count};
  };
  if (count == 1) return leaf(low, 0);
  if (count == 2)
    return indexes[0] <= kPayloadIndex ? leaf(indexes[1], indexes[0]) : leaf(indexes[0], indexes[1]);

  const int32_t median = indexes[0] ^ indexes[1] ^ indexes[2] ^ low ^ high;
  if (median - low > kBelowMedian || high - median > kAboveMedian) return std::nullopt;
  return leaf((median - low) << kBelowShift | (high - median), median);
}

}  // namespace zel
