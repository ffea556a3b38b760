/*
 * Tests copies and clears of plain byte runs, of image rows with steps, and through the checked
 * functions whose lengths count elements. The byte and row functions take a callback for the cache
 * size, and tinyCache steers large runs to the streaming path. Destinations start with known
 * contents, so that a write outside the wanted range shows up.
 */
#include "frame/copy.h"

#include <gmock/gmock.h>

#include "common/abi.h"
#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {
namespace {

using testing::ElementsAre;

constexpr size_t kMebibyte = 1 << 20;
constexpr uint8_t kUntouched = 0xa5;

/// So small that everything large enough to ask is streamed.
std::optional<size_t> tinyCache() { return kMebibyte / 2; }

TEST(Copy, WritesExactlyItsBytesWhetherStreamedOrNot) {
  // 67 and the last count are no multiples of 16: they leave 3 and 7 bytes after the last whole
  // block of 16.
  for (const size_t count : {size_t{1}, size_t{67}, kMebibyte, kMebibyte + 300'007}) {
    const GuardedArray<uint8_t> src(Random().values<uint8_t>(count));
    for (const size_t offset : {0, 1, 15}) {
      // The expected array starts as a copy of the filled one. Comparing them whole also covers
      // the bytes before the offset and the 16 after the run.
      std::vector<uint8_t> dst(offset + count + 16, kUntouched), expected = dst;

      m6_ownsCopy_8u(src.data(), &dst[offset], count, tinyCache);
      std::copy(src.begin(), src.end(), &expected[offset]);
      EXPECT_TRUE(dst == expected) << "copy of " << count << " at " << offset;

      m6_ownsZero_8u(&dst[offset], count, tinyCache);
      std::fill_n(&expected[offset], count, 0);
      EXPECT_TRUE(dst == expected) << "clear of " << count << " at " << offset;
    }
  }
}

TEST(Copy, ImageRowsFollowTheirSteps) {
  const VolumeLayout layouts[] = {{}, {.rowPadding = 3}, {.guard = Guard::Before, .reversed = true}};
  // 1031 x 1020 is 1051620 bytes, just over a mebibyte, although each row is short.
  for (const VolumeSize size : {VolumeSize{5, 3, 1}, {1031, 1020, 1}}) {
    for (const VolumeLayout& dstLayout : layouts) {
      GuardedVolume<uint8_t> src(size), dst(size, kUntouched, dstLayout);
      // Neighbours differ by 7 along a row and by 1 down a column, so a shifted or repeated row is
      // noticed. Values are cut to eight bits.
      src.generate([](int x, int y, int) { return x * 7 + y; });
      m6_owniCopy8uas(src.origin(), src.step(), dst.origin(), dst.step(), size.width, size.height, tinyCache);
      EXPECT_TRUE(dst.values() == src.values()) << size.width << ' ' << dst.step();
      if (dstLayout.rowPadding > 0) {
        // The first padding byte after row 0 must survive.
        EXPECT_EQ(dst(size.width, 0), kUntouched);
      }
    }
  }
}

template <class T>
void expectCopiesTwoByTwo(StatusCode (*copy)(const T*, int32_t, T*, int32_t, ImageSize)) {
  // With a source step of 3 and a width of 2, the rows are 1, 2 and 4, 5, and the 3 is a gap. The
  // second row needs no gap after it, so five elements are enough. In the destination, a step of 2
  // packs the rows and leaves the fifth element at 0.
  const T src[] = {1, 2, 3, 4, 5};
  T dst[5] = {};
  // Both the pointer and the width are bad here, which fixes the order of the checks.
  EXPECT_EQ(copy(src, 3 * sizeof(T), nullptr, 2 * sizeof(T), {0, 2}), StatusNullPointer);
  EXPECT_EQ(copy(src, 3 * sizeof(T), dst, 2 * sizeof(T), {0, 2}), StatusBadSize);
  EXPECT_EQ(copy(src, 3 * sizeof(T), dst, 2 * sizeof(T), {2, -1}), StatusBadSize);
  EXPECT_EQ(copy(src, 3 * sizeof(T), dst, 2 * sizeof(T), {2, 2}), StatusOk);
  EXPECT_THAT(dst, ElementsAre(1, 2, 4, 5, 0));
}

TEST(Copy, ImageWidthsCountElements) {
  expectCopiesTwoByTwo(m6_zeliCopy_8u_C1R);
  expectCopiesTwoByTwo(m6_zeliCopy_16s_C1R);
  expectCopiesTwoByTwo(m6_zeliCopy_16u_C1R);
  expectCopiesTwoByTwo(m6_zeliCopy_32f_C1R);
}

TEST(Copy, VectorLengthsCountElements) {
  int16_t shorts[] = {1, 2, 3, 4};
  EXPECT_EQ(m6_zelsZero_16s(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(m6_zelsZero_16s(shorts, 0), StatusBadSize);
  EXPECT_EQ(m6_zelsZero_16s(shorts, 3), StatusOk);
  EXPECT_THAT(shorts, ElementsAre(0, 0, 0, 4));

  int32_t words[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(m6_zelsCopy_32s(words, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(m6_zelsCopy_32s(words, words + 2, -1), StatusBadSize);
  // Two elements, not two bytes, move from the front onto the 3 and 4; the 5 shows where the copy
  // stops.
  EXPECT_EQ(m6_zelsCopy_32s(words, words + 2, 2), StatusOk);
  EXPECT_THAT(words, ElementsAre(1, 2, 1, 2, 5));
}

TEST(CopyDeathTest, ByteCountsDoNotWrap) {
  // Four bytes each make 2^32 + 4, which is 4 in 32 bits, the size of a single float. A wrapped
  // count would therefore clear that one float and report success.
  constexpr int32_t kWrapsToOneFloat = (1 << 30) + 1;
  const GuardedArray<float> one(1);
  if constexpr (kIs32Bit) {
    EXPECT_EQ(m6_zelsZero_32f(one.data(), kWrapsToOneFloat), StatusBadSize);
  } else {
    EXPECT_DEATH(m6_zelsZero_32f(one.data(), kWrapsToOneFloat), "")
        << "all 4 GiB are cleared, up to the guard";
  }
}

}  // namespace
}  // namespace zel::test
