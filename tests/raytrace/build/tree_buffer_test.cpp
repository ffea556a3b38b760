/*
 * Checks the flat form of a finished tree word by word: how leaves are packed, where pairs of
 * nodes and lists of indexes go, how a walk picks a child, and that an oversized tree is refused.
 * Links are byte offsets from the node that holds them, positive to a pair of children and
 * negative to a list.
 */
#include "raytrace/build/tree_buffer.h"

#include <gmock/gmock.h>

#include "raytrace/tree_format.h"
#include "support/guarded.h"
#include "support/meshes.h"

namespace zel::test {
namespace {

using Words = std::vector<uint32_t>;

Words compact(const BuildNode& root) {
  KDTreeNode* tree = nullptr;
  int32_t size = 0;
  EXPECT_EQ(m6_ownCompactTreeRepresentation(root, &tree, &size), StatusOk);
  const Tree owner(tree, zelrKDTreeFree);
  const auto* const words = reinterpret_cast<const uint32_t*>(tree);
  // The size is in bytes. The words are copied out before owner frees the tree.
  return {words, words + size / 4};
}

TEST(Compaction, WritesALeafInlineExactlyWhenItFits) {
  constexpr int32_t kBig = 1 << 29;
  constexpr uint32_t kList = -16;
  // The payload's top bit marks an inline leaf, and its low two bits hold the count. Three indexes
  // are stored as the middle one and the gaps to its neighbours: 5, 2, 9 gives 5 << 2 | 3 = 0x17
  // in the payload, and 3 << 16 | 4 in the link. The gaps have 15 and 16 bits and the payload's
  // index 29; whatever exceeds them goes to a list.
  const struct {
    std::vector<int32_t> indexes;
    uint32_t link, payload;
  } kCases[] = {
      {{}, kList, 0},
      {{INT32_MAX}, 0xffffffff, 0x80000001},
      {{-1}, kList, 1},
      {{9, 7}, 0x80000007, 0x80000026},
      {{7, kBig}, 0xa0000000, 0x8000001e},
      {{kBig, 7}, 0xa0000000, 0x8000001e},
      {{kBig, kBig + 1}, kList, 2},
      {{kBig - 1, 5}, 0x80000005, 0xfffffffe},
      {{kBig, kBig - 1}, 0xa0000000, 0xfffffffe},
      {{5, 2, 9}, 0x80030004, 0x80000017},
      {{0, 32767, 32767 + 65535}, 0xffffffff, 0x8001ffff},
      {{0, 32768, 32769}, kList, 3},
      {{0, 1, 65537}, kList, 3},
      {{kBig - 1, kBig, kBig + 1}, kList, 3},
      {{4, 3, 2, 1}, kList, 4},
  };
  for (const auto& [indexes, link, payload] : kCases) {
    const Words words = compact(BuildNode::leaf(indexes));
    Words expected = {link, payload, 0, 0};
    if (link == kList) expected.insert(expected.end(), indexes.begin(), indexes.end());
    EXPECT_EQ(words, expected);

    InlineIndexes room;
    const auto read = TreeNode(reinterpret_cast<const KDTreeNode*>(words.data())).triangles(room);
    // Packing may reorder the indexes, so the order is left out of the comparison.
    EXPECT_THAT(std::vector(read.begin(), read.end()), testing::UnorderedElementsAreArray(indexes));
  }
}

TEST(Compaction, LaysOutPairsAndThenListsDepthFirst) {
  const int32_t first[] = {4, 3, 2, 1}, second[] = {5, 6, 7, 8}, single[] = {9};
  const BuildNode left[] = {BuildNode::leaf(first), BuildNode::leaf({})};
  const BuildNode right[] = {BuildNode::leaf(single), BuildNode::leaf(second)};
  const BuildNode top[] = {BuildNode::inner(0, 2, left), BuildNode::inner(1, -2, right)};
  EXPECT_EQ(
      compact(BuildNode::inner(2, 1, top)),
      (Words{16 | 2,     0x3f800000, 0,    0, 16 | 0, 0x40000000, 24 | 1, 0xc0000000, -32u, 4, -40u, 0,
             0x80000009, 0x80000001, -24u, 4, 4,      3,          2,      1,          5,    6, 7,    8}));
}

TEST(Compaction, LetsAWalkChooseAChildForEachAxisAtOnce) {
  // Pair offsets of both residues modulo 32, for the rotation by the whole link.
  for (const int32_t offset : {16, 32, 48, 1 << 20, (1 << 20) + 16}) {
    for (int axis = 0; axis < 3; ++axis) {
      for (uint32_t sides = 0; sides < 8; ++sides) {
        // For sides = 5, axes 0 and 2 go right, 8 bytes on, and axis 1 stays left.
        const uint32_t right = sides >> axis & 1;
        EXPECT_EQ(SidePerAxis(sides).byteOffset(offset | axis), right * sizeof(KDTreeNode))
            << offset << ' ' << axis << ' ' << sides;
      }
    }
  }
}

TEST(Compaction, RefusesATreeWhoseSizeWouldWrap) {
  // 1024 leaves that share one list of 4 MiB.
  const GuardedArray<int32_t> list(1 << 20);
  // Both nodes of a level share the same children, so 22 nodes describe all 1024 leaves. Written
  // out, their lists alone take 2^32 bytes, which is 0 in 32 bits.
  BuildNode levels[11][2];
  std::ranges::fill(levels[10], BuildNode::leaf({list.data(), list.size()}));
  for (int depth = 9; depth >= 0; --depth)
    std::ranges::fill(levels[depth], BuildNode::inner(0, 0, levels[depth + 1]));
  EXPECT_EQ(m6_ownCompactTreeRepresentation(levels[0][0], nullptr, nullptr), StatusMemoryShort);
}

}  // namespace
}  // namespace zel::test
