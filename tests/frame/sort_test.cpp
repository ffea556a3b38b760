/*
 * Tests the ascending in-place sort of floats. Without NaNs the result must equal that of
 * std::sort; with them only the set of bit patterns must survive, since NaNs have no place in the
 * order.
 */
#include "frame/sort.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {
namespace {

// Bits are compared because a NaN is not equal even to itself and would break the ordering of a
// set of floats.
std::multiset<uint32_t> bitPatterns(const GuardedArray<float>& values) {
  std::multiset<uint32_t> patterns;
  for (const float value : values) patterns.insert(std::bit_cast<uint32_t>(value));
  return patterns;
}

TEST(Sort, OrdersNumbersWithFewOrManyRepeats) {
  Random random;
  for (const int len : {1, 2, 9, 10, 11, 37, 1000, 5000}) {
    for (const int distinct : {1, 2, 10, 1 << 20}) {
      GuardedArray<float> values(len);
      // With 10 distinct values they run from -4 to 5; with 1 the whole array is equal.
      for (float& value : values) value = random.between(1, distinct) - distinct / 2;
      std::vector<float> expected = values.values();
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(m6_zelsSortAscend_32f_I(values.data(), len), StatusOk);
      EXPECT_EQ(values.values(), expected) << len << ' ' << distinct;
    }
  }
}

// The zeros compare equal, so only their signs tell them apart. The negative one comes first and
// must end up last, giving -1, 0, -0.
TEST(Sort, MovesTheFirstOfEqualMaximaToTheEnd) {
  float zeros[] = {-0.0f, 0.0f, -1.0f};
  m6_zelsSortAscend_32f_I(zeros, 3);
  EXPECT_FALSE(std::signbit(zeros[1]));
  EXPECT_TRUE(std::signbit(zeros[2]));
}

TEST(Sort, EndsWithAPermutationWhenThereAreNaNs) {
  Random random;
  for (int round = 0; round < 4000; ++round) {
    // Comparisons with a NaN are false, so a scan that relies on a value to stop it could leave
    // the array. Alternating the guard covers both ends.
    GuardedArray<float> values(random.values<float>(100), kBothGuards[round % 2]);
    // 3000 rounds have a single NaN. The others draw 0 to 199 positions, which may repeat, so the
    // array can hold fewer NaNs than that.
    const int nanCount = round < 3000 ? 1 : round % 200;
    for (int i = 0; i < nanCount; ++i) values[random.between(0, 99)] = kNaN;
    const auto before = bitPatterns(values);
    ASSERT_EQ(m6_zelsSortAscend_32f_I(values.data(), 100), StatusOk);
    ASSERT_EQ(bitPatterns(values), before);
  }
}

TEST(Sort, ChecksThePointerThenTheLength) {
  float value = 0;
  EXPECT_EQ(m6_zelsSortAscend_32f_I(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(m6_zelsSortAscend_32f_I(&value, 0), StatusBadSize);
}

}  // namespace
}  // namespace zel::test
