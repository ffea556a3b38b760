/*
 * Tests sums, scalings and dot products of float arrays for exact results. A dot product rounds
 * differently when its terms are added in another order, so groupedSum rebuilds the expected order
 * from the length and the alignment of both arrays, and the test compares against it at many
 * offsets.
 */
#include "frame/vector.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstring>

#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {
namespace {

TEST(Vector, AddsAndScalesEveryElement) {
  Random random;
  for (const int len : {1, 7, 11, 64, 140'003}) {  // The last is streamed.
    const GuardedArray<float> src(random.values<float>(len)), dst(len);
    ASSERT_EQ(m6_zelsMulC_32f(src.data(), 0.3f, dst.data(), len), StatusOk);
    ASSERT_EQ(m6_zelsAdd_32f_I(src.data(), dst.data(), len), StatusOk);
    ASSERT_EQ(m6_zelsMulC_32f_I(-7.0f, dst.data(), len), StatusOk);
    // The expression rounds in the same order as the three calls: multiply, add, multiply.
    for (int i = 0; i < len; ++i) ASSERT_EQ(dst[i], (src[i] * 0.3f + src[i]) * -7.0f) << i << " of " << len;
  }
}

// Neither factor may be applied as a plain product: times one, the signalling NaN would turn
// quiet, and times zero, -5 would give -0 and infinity a NaN.
TEST(Vector, ScalingByOneKeepsAllBitsAndByZeroClearsThem) {
  using Bits = std::array<uint32_t, 3>;
  constexpr Bits kSpecial = {0xc0a00000, 0x7f800000, 0x7f800001};  // -5, infinity, a signalling NaN
  for (const auto& [val, expected] : {std::pair{1.0f, kSpecial}, {0.0f, Bits{}}, {-0.0f, Bits{}}}) {
    std::array<float, 3> src, dst = {9, 9, 9};
    // Copied as bytes, so that no float operation touches the signalling NaN.
    std::memcpy(src.data(), kSpecial.data(), sizeof src);
    EXPECT_EQ(m6_zelsMulC_32f(src.data(), val, dst.data(), 3), StatusOk);
    // Overwrites src, so it has to follow the call that reads it.
    EXPECT_EQ(m6_zelsMulC_32f_I(val, src.data(), 3), StatusOk);
    EXPECT_EQ(std::bit_cast<Bits>(dst), expected) << val;
    EXPECT_EQ(std::bit_cast<Bits>(src), expected) << val;
  }
}

/// The grouping of a dot product, one product at a time, for arrays at these byte offsets from a boundary.
float groupedSum(const std::vector<float>& products, int offset1, int offset2) {
  const int len = products.size();
  // Sixteen partial sums, in four groups of four lanes. Each take(count) adds the next products to
  // the first `count` of them.
  float acc[16] = {};
  int i = 0;
  const auto take = [&](int count) {
    for (int k = 0; k < count; ++k) acc[k] += products[i++];
  };
  if (len < 16) {
    while (len - i >= 2) take(2);
    // An odd last product joins the second sum before the two are added: three products give (p1 +
    // p2) + p0.
    return (i < len ? acc[1] + products[i] : acc[1]) + acc[0];
  }
  // Single elements can reach a 16-byte boundary only from a multiple of 4. With offsets 4 and 8,
  // two singles bring the second array to 16. At most 3 singles and the 4 below come first, which
  // a length of 16 can spare.
  if (offset1 % 4 == 0 && offset2 % 4 == 0) {
    while (offset1 != 0 && (offset2 + 4 * i) % 16 != 0) take(1);
    // Arrays at different offsets take 4 products, then 12 at a time. For length 47 at offsets 0
    // and 4 that is 4, 12, 12, 12, then pairs for the remaining 7.
    if (offset1 != offset2) take(4);
    while (len - i >= 16) take(offset1 == offset2 ? 16 : 12);
  }
  while (i < len) take(std::min(len - i, 2));
  const auto lane = [&](int l) { return (acc[l] + acc[4 + l]) + (acc[8 + l] + acc[12 + l]); };
  // Odd lanes are added first, then even ones; another order could change the last bits.
  return (lane(1) + lane(3)) + (lane(0) + lane(2));
}

TEST(Vector, DotProductKeepsItsGroupingAtEveryAlignment) {
  Random random;
  for (const int len : {1, 3, 14, 15, 16, 17, 19, 20, 31, 32, 35, 47, 100, 256}) {
    const auto a = random.values<float>(len), b = random.values<float>(len);
    std::vector<float> products(len);
    std::transform(a.begin(), a.end(), b.begin(), products.begin(), std::multiplies());
    const auto placed = [&](const std::vector<float>& values, GuardedArray<char>& room) {
      const size_t bytes = len * sizeof(float);
      // The values end where the room ends, and the room is larger by the offset, so they start
      // that many bytes into it.
      return static_cast<const float*>(std::memcpy(room.end() - bytes, values.data(), bytes));
    };
    // Offsets 2 and 1 are no multiples of 4, which leaves only the pairwise path of groupedSum.
    for (const int offset1 : {0, 4, 8, 12, 2}) {
      for (const int offset2 : {0, 4, 8, 12, 1}) {
        GuardedArray<char> room1(offset1 + 4 * len, Guard::Before), room2(offset2 + 4 * len, Guard::Before);
        float sum = 0;
        ASSERT_EQ(m6_zelsDotProd_32f(placed(a, room1), placed(b, room2), len, &sum), StatusOk);
        EXPECT_EQ(sum, groupedSum(products, offset1, offset2)) << len << ' ' << offset1 << ' ' << offset2;
      }
    }
  }
}

TEST(Vector, ChecksPointersThenTheLength) {
  float x = 2;
  // The lengths are bad too, so these calls show that pointers are checked first.
  EXPECT_THAT((std::array{m6_zelsAdd_32f_I(&x, nullptr, 0), m6_zelsMulC_32f(nullptr, 0, &x, 0),
                          m6_zelsMulC_32f_I(1, nullptr, 0), m6_zelsDotProd_32f(&x, &x, 0, nullptr)}),
              testing::Each(StatusNullPointer));
  EXPECT_THAT((std::array{m6_zelsAdd_32f_I(&x, &x, 0), m6_zelsMulC_32f(&x, 3, &x, -1),
                          m6_zelsMulC_32f_I(1, &x, 0), m6_zelsDotProd_32f(&x, &x, 0, &x)}),
              testing::Each(StatusBadSize));
}

}  // namespace
}  // namespace zel::test
