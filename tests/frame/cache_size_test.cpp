/*
 * Tests largestDescribedCache, which finds the largest cache size among the descriptor bytes of
 * cpuid leaf 2, provided that leaf 0 names a known maker.
 */
#include "core/cache_size.h"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

constexpr CpuidLeaf kKnownMaker{0x16, 0x756e6547, 0x6c65746e, 0x49656e69};
constexpr size_t kMebibyte = 1 << 20;

TEST(CacheSize, IsTheLargestValidDescriptor) {
  // The lowest byte of the first register is the number of queries, and anything but 1 there gives
  // no size in these cases. A register with its top bit set is skipped: 0x4d counts as 16 MiB in
  // the second case but not in the fifth, where 0x48 gives 3 MiB.
  const struct {
    const char* what;
    CpuidLeaf leaf2;
    std::optional<size_t> size;
  } cases[] = {
      {"in the first register", {0x00490001, 0, 0, 0}, 4 * kMebibyte},
      {"the larger of two", {0x00004901, 0, 0, 0x4d000000}, 16 * kMebibyte},
      {"largest known", {1, 0x0000ec43, 0, 0}, 24 * kMebibyte},
      {"smallest known", {1, 0, 0x00430000, 0}, kMebibyte / 2},
      {"register marked invalid", {0x80004d01, 0x8000004c, 0x48, 0}, 3 * kMebibyte},
      {"none known", {0x00ff0001, 0x00f0b5ff, 0, 0}, std::nullopt},
      {"needs two queries", {0x00490002, 0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(largestDescribedCache(kKnownMaker, c.leaf2), c.size) << c.what;
}

TEST(CacheSize, IsUnknownForAnotherMaker) {
  for (uint32_t CpuidLeaf::*word : {&CpuidLeaf::ebx, &CpuidLeaf::ecx, &CpuidLeaf::edx}) {
    CpuidLeaf other = kKnownMaker;
    // One flipped bit in any of the three words must suffice. The descriptor passed below gives 4
    // MiB for the known maker, so only the maker can cause the empty result.
    other.*word ^= 1;
    EXPECT_EQ(largestDescribedCache(other, {0x00490001, 0, 0, 0}), std::nullopt);
  }
}

}  // namespace
}  // namespace zel::test
