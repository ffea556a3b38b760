/*
 * Checks that zelMalloc gives aligned blocks writable over their full length, and that the
 * library's thread count ignores later OpenMP changes.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>

#include "common/rows.h"
#include "core/services.h"

namespace zel::test {
namespace {

TEST(Core, GivesAlignedBlocks) {
  for (const int32_t bytes : {1, 24, 1 << 20}) {
    void* block = zelMalloc(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(isAligned(block));
    std::memset(block, 1, bytes);
    zelFree(block);
  }
  zelFree(nullptr);
}

TEST(Core, ThreadCountIsFixedWhenItIsLoaded) {
  const int fromEnvironment = omp_get_max_threads();
  // Raises what OpenMP itself reports, so a count read afresh would be 2 too high.
  omp_set_num_threads(fromEnvironment + 2);
  EXPECT_EQ(ownGetNumThreads(), fromEnvironment);
}

}  // namespace
}  // namespace zel::test
