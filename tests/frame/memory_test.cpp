/*
 * Tests that the typed allocators turn element counts into bytes, and refuse bad counts without a
 * request to the core.
 */
#include "frame/memory.h"

#include <gtest/gtest.h>

#include "support/test_core.h"

namespace zel::test {
namespace {

TEST(Memory, CountsElementsAndReleasesThem) {
  const AllocationWatch watch;
  {
    const Block<uint8_t> bytes(m6_zelsMalloc_8u(3));
    const Block<int32_t> words(m6_zelsMalloc_32s(10));
    const Block<int64_t> pairs(m6_zelsMalloc_64s(100));
    // 3 * 1 + 10 * 4 + 100 * 8 = 843 bytes, while the three blocks are alive together.
    EXPECT_EQ(watch.peakBytes(), 843);
  }
  m6_zelsFree(nullptr);
  EXPECT_EQ(watch.liveBlocks(), 0);
}

TEST(Memory, RefusesCountsWithoutAByteSizeBeforeAskingTheCore) {
  const AllocationWatch watch;
  for (const int32_t len : {0, -1, INT32_MIN}) EXPECT_EQ(m6_zelsMalloc_8u(len), nullptr) << len;
  // 2^29 words are 2^31 bytes, one more than INT32_MAX; 2^30 + 1 words would wrap to 4 bytes in 32
  // bits.
  for (const int32_t len : {0, 1 << 29, (1 << 30) + 1}) EXPECT_EQ(m6_zelsMalloc_32s(len), nullptr) << len;
  for (const int32_t len : {0, 1 << 28, (1 << 29) + 1}) EXPECT_EQ(m6_zelsMalloc_64s(len), nullptr) << len;
  EXPECT_EQ(watch.requests(), 0);
}

}  // namespace
}  // namespace zel::test
