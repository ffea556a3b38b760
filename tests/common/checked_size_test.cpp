/*
 * Tests that CheckedSize is exact up to INT32_MAX and yields no value beyond it.
 */
#include "common/checked_size.h"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

TEST(CheckedSize, IsExactUpToTheLimitAndNeverWrapsBeyondIt) {
  // 46340 * 46340 is 2147395600, and 88047 more is exactly INT32_MAX.
  EXPECT_EQ((CheckedSize(46340) * 46340 + 88047).toInt32(), INT32_MAX);
  EXPECT_EQ(CheckedSize(17).roundedUpTo(16).toInt32(), 32);

  const CheckedSize big = 1 << 16;
  // The fourth power of big is 2^64, which would wrap to 0 in 64 bits and make the sum a plausible
  // 5.
  for (const CheckedSize tooLarge : {CheckedSize(INT32_MAX) + 1, big * big, big * big * big * big + 5,
                                     CheckedSize(INT32_MAX).roundedUpTo(16), CheckedSize(-1) + 2}) {
    EXPECT_EQ(tooLarge.toInt32(), std::nullopt);
  }
}

}  // namespace
}  // namespace zel::test
