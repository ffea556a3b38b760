#pragma once

#include <cstdint>
#include <span>

#include "common/abi.h"

namespace zel {

/// A node of the intermediate tree, which the split optimisation grows and the compaction reads.
struct BuildNode {
  static constexpr int32_t kLeaf = 3;

  int32_t kind;  ///< The split axis, or kLeaf.
  union {
    float split;
    int32_t count;
  } splitOrCount;
  union {
    const BuildNode* children;  ///< Left, then right.
    const int32_t* indexes;
  } childrenOrIndexes;

  static BuildNode inner(int axis, float split, const BuildNode* children) {
    return {axis, {.split = split}, {.children = children}};
  }
  static BuildNode leaf(std::span<const int32_t> triangles) {
    return {kLeaf, {.count = static_cast<int32_t>(triangles.size())}, {.indexes = triangles.data()}};
  }

  bool isLeaf() const { return kind == kLeaf; }
  const BuildNode& left() const { return childrenOrIndexes.children[0]; }
  const BuildNode& right() const { return childrenOrIndexes.children[1]; }
  std::span<const int32_t> triangles() const {
    return {childrenOrIndexes.indexes, static_cast<size_t>(splitOrCount.count)};
  }
};

static_assert(!kIs32Bit || sizeof(BuildNode) == 12);

}  // namespace zel
