/*
 * Checks two halves of a volume filter: packing integer taps into 16-bit pairs, and dividing sums
 * down to saturated 16-bit voxels. For the packing tests, expected blocks are worked out from the
 * tap layout. For the conversions, DivisorScale::of turns a divisor into a mode, shift and scale,
 * which the row and single-value converters then consume. Results are compared with literals or
 * with nearestVoxel, an independent model of round-half-to-even. Much of the input sits on or one
 * step beside a tie or a saturation limit, where rounding rules differ.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cmath>

#include "support/random.h"
#include "volume/filter/convert.h"
#include "volume/filter/tap_pairs.h"

namespace zel::filter {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using Mode = DivisorScale::Mode;

/// An exact quotient rounded to nearest with ties to even, then saturated.
int16_t nearestVoxel(long double quotient) {
  // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives 2
  // and 3.5 gives 4. The clamp must come before the cast, because converting an out-of-range
  // floating value to int16_t is undefined.
  return static_cast<int16_t>(std::clamp(std::nearbyint(quotient), -32768.0L, 32767.0L));
}

/// A single-precision product rounded the same way.
int16_t nearestVoxel(float product) { return nearestVoxel(static_cast<long double>(product)); }

/// For aligned loads.
struct alignas(16) SumRow {
  // This capacity bounds convertAll, which copies its sums in without a length check. The longest
  // list the tests build has 119 sums.
  int32_t at[256];
};

// Converts the first length sums after copying the whole list into an aligned row, so length may
// be shorter than the list but not longer than the row. The unused tail of the row is zero.
std::vector<int16_t> convertAll(const std::vector<int32_t>& sums, int32_t divisor, int32_t length) {
  SumRow row{};
  std::copy(sums.begin(), sums.end(), row.at);
  const auto scale = DivisorScale::of(divisor);
  std::vector<int16_t> voxels(length);
  m6_ownpr_Convert_32s16s(row.at, voxels.data(), scale.scale, scale.shift, length);
  return voxels;
}

// With width 3 and height 2, packing starts at the last tap: (32766, 2), then -32767 paired with a
// zero because the width is odd. The next pair would be 4 and 32767; the latter is out of range,
// so the call returns false and block 2 keeps its initial zeros.
TEST(PrepareTaps, ReversesRowsIntoPairsAndStopsAtATapOutOfRange) {
  const int32_t taps[] = {9, 32767, 4, -32767, 2, 32766};
  TapPairBlock blocks[4]{};
  EXPECT_FALSE(m6_ownPrepareTaps_32s16s(&taps[5], {3, 2, 1}, blocks));
  EXPECT_THAT(blocks[0].pairs, Each(FieldsAre(32766, 2)));
  EXPECT_THAT(blocks[1].pairs, Each(FieldsAre(-32767, 0)));
  EXPECT_THAT(blocks[2].pairs, Each(FieldsAre(0, 0)));
}

TEST(PrepareTaps, FillsEachShapeFromTheLastTapBackwardsAndStopsAtTheFirstBadBlock) {
  constexpr VolumeSize kShapes[] = {{3, 3, 3}, {5, 5, 5}, {4, 2, 3}, {1, 2, 2}, {7, 1, 1}};
  // The 3x3x3 and 5x5x5 functions take no size, so the shape selects the function here. All three
  // receive a pointer to the last tap and read backwards from it.
  const auto prepare = [](const std::vector<int32_t>& taps, VolumeSize size, TapPairBlock* blocks) {
    if (size.width == 3 && size.height == 3 && size.depth == 3) {
      return m6_ownPrepareTaps3x3x3_32s16s(&taps.back(), blocks);
    }
    if (size.width == 5 && size.height == 5 && size.depth == 5) {
      return m6_ownPrepareTaps5x5x5_32s16s(&taps.back(), blocks);
    }
    return m6_ownPrepareTaps_32s16s(&taps.back(), size, blocks);
  };
  for (const VolumeSize size : kShapes) {
    // An odd width rounds up, since its leftover tap still takes a block of its own: width 5 needs
    // 3 blocks, width 4 needs 2.
    const int32_t rows = size.height * size.depth, perRow = (size.width + 1) / 2;
    std::vector<int32_t> taps(rows * size.width);
    // Alternating signs and growing magnitudes (97, -202, 291, ...) make every tap distinct, so a
    // swapped or misplaced pair shows up. The largest shape has 125 taps and peaks at -12524, well
    // within the accepted range.
    for (size_t i = 0; i < taps.size(); ++i) taps[i] = static_cast<int32_t>(i + 1) * (i % 2 ? -101 : 97);
    // Block m of prepared row n holds taps width - 1 - 2m and width - 2 - 2m of kernel row rows - 1 - n.
    std::vector<std::pair<int16_t, int16_t>> expected;
    for (int32_t n = 0; n < rows; ++n) {
      const int32_t* const row = &taps[(rows - 1 - n) * size.width];
      for (int32_t i = size.width - 1; i >= 0; i -= 2) {
        expected.emplace_back(row[i], i > 0 ? row[i - 1] : 0);
      }
    }
    const auto prepared = [&](const std::vector<TapPairBlock>& blocks) {
      std::vector<std::pair<int16_t, int16_t>> pairs;
      for (const auto& block : blocks) {
        // A block repeats one pair across its lanes, so once that is confirmed the first lane can
        // stand for the block. EXPECT is needed rather than ASSERT because this lambda returns a
        // value, and fatal assertions require a void function.
        EXPECT_THAT(block.pairs, Each(FieldsAre(block.pairs[0].a, block.pairs[0].b)));
        pairs.emplace_back(block.pairs[0].a, block.pairs[0].b);
      }
      return pairs;
    };

    std::vector<TapPairBlock> blocks(rows * perRow);
    ASSERT_TRUE(prepare(taps, size, blocks.data()));
    EXPECT_EQ(prepared(blocks), expected) << size.width << 'x' << size.height << 'x' << size.depth;

    // The first tap is prepared last; a bad one leaves every other block written.
    for (const int32_t bad : {32767, -32768}) {
      taps[0] = bad;
      // A fresh vector starts with zeroed blocks, so {0, 0} in the last place means that block was
      // never written. With width 4 the valid tap beside the bad one is dropped too, as they share
      // a block.
      std::vector<TapPairBlock> partly(rows * perRow);
      ASSERT_FALSE(prepare(taps, size, partly.data()));
      expected.back() = {0, 0};
      EXPECT_EQ(prepared(partly), expected) << bad;
    }
  }
}

// Both 32767 and -32768 are refused although int16_t could hold them. 65536 + 5 is included
// because cutting it to 16 bits would leave a plausible 5, so the range check has to see the full
// 32-bit value.
TEST(PrepareTaps, TakesTapsFromMinus32767To32766) {
  const struct {
    int32_t tap;
    bool fits;
  } kCases[] = {{32766, true},   {-32767, true},     {0, true},          {32767, false},
                {-32768, false}, {65536 + 5, false}, {INT32_MIN, false}, {INT32_MAX, false}};
  for (const auto& [tap, fits] : kCases) {
    // The three positions are the three places in the packing: index 2 is first in its pair, index
    // 1 is second, and index 0 is the odd tap paired with zero.
    for (const size_t at : {0, 1, 2}) {
      int32_t taps[3] = {1, 2, 3};
      taps[at] = tap;
      TapPairBlock blocks[2];
      EXPECT_EQ(m6_ownPrepareTaps_32s16s(&taps[2], {3, 1, 1}, blocks), fits) << tap << " at " << at;
    }
  }
}

// Only positive powers of two get a shift; -2 and INT32_MIN are handled by reciprocal. Above 2^24
// a float can't hold every integer, so (1 << 24) + 1 becomes 2^24 and (1 << 24) + 3 becomes
// 16777220, both ties going to the even significand.
TEST(DivisorScale, ChoosesTheModeAndHoldsTheSinglePrecisionDivisor) {
  const struct {
    int32_t divisor;
    Mode mode;
    int32_t shift, rounding;
    float divisorF;
  } kCases[] = {{1, Mode::One, 0, 0, 1.0f},
                {2, Mode::PowerOfTwo, 1, 1, 2.0f},
                {4, Mode::PowerOfTwo, 2, 2, 4.0f},
                {1 << 30, Mode::PowerOfTwo, 30, 1 << 29, 0x1p30f},
                {3, Mode::Other, 0, 0, 3.0f},
                {6, Mode::Other, 0, 0, 6.0f},
                {-1, Mode::Other, 0, 0, -1.0f},
                {-2, Mode::Other, 0, 0, -2.0f},
                {-(1 << 30), Mode::Other, 0, 0, -0x1p30f},
                {INT32_MIN, Mode::Other, 0, 0, -0x1p31f},
                {INT32_MAX, Mode::Other, 0, 0, 0x1p31f},
                {(1 << 24) + 1, Mode::Other, 0, 0, 0x1p24f},
                {(1 << 24) + 3, Mode::Other, 0, 0, 16777220.0f}};
  for (const auto& [divisor, mode, shift, rounding, divisorF] : kCases) {
    const auto scale = DivisorScale::of(divisor);
    EXPECT_EQ(scale.mode, mode) << divisor;
    EXPECT_EQ(scale.shift, shift) << divisor;
    // Rounding is half the divisor, 1 << (shift - 1), and is checked for this mode alone; the
    // zeros in the other table rows are placeholders.
    if (mode == Mode::PowerOfTwo) {
      EXPECT_EQ(scale.rounding, rounding) << divisor;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(scale.divisorF), std::bit_cast<uint32_t>(divisorF)) << divisor;
    // Powers of two keep a scale of exactly 1, so a converter given both scale and shift doesn't
    // divide twice.
    const float reciprocal = mode == Mode::Other ? 1.0f / divisorF : 1.0f;
    EXPECT_EQ(std::bit_cast<uint32_t>(scale.scale), std::bit_cast<uint32_t>(reciprocal)) << divisor;
  }
}

TEST(Convert, ShiftsWithTiesToEvenAtEveryShift) {
  for (int32_t shift = 1; shift <= 30; ++shift) {
    // Sums are formed in 64 bits because 32768 << 30 is far outside int32_t; those that don't fit
    // are dropped below. At shift 2, unit is 4 and half is 2, so quotient 1 gives 6, which is 1.5
    // and rounds to 2, while quotient 2 gives 10, which is 2.5 and also rounds to 2.
    const int64_t unit = int64_t{1} << shift, half = unit / 2;
    std::vector<int32_t> sums = {INT32_MIN, INT32_MAX};
    for (const int64_t quotient : {-32769, -32768, -32767, -3, -2, -1, 0, 1, 2, 3, 32766, 32767, 32768}) {
      for (const int64_t offset :
           {-half - 1, -half, 1 - half, int64_t{-1}, int64_t{0}, int64_t{1}, half - 1, half, half + 1}) {
        const int64_t sum = quotient * unit + offset;
        if (sum >= INT32_MIN && sum <= INT32_MAX) sums.push_back(static_cast<int32_t>(sum));
      }
    }
    std::vector<int16_t> expected;
    // ldexp only changes the exponent, so the quotient is exact and nearestVoxel does the sole
    // rounding.
    for (const int32_t sum : sums)
      expected.push_back(nearestVoxel(std::ldexp(static_cast<long double>(sum), -shift)));
    EXPECT_EQ(convertAll(sums, 1 << shift, sums.size()), expected) << shift;
    // Eight voxels fill 16 bytes, so these lengths cover less than one such group, exactly one,
    // and one voxel over.
    for (const int32_t length : {1, 3, 7, 8, 9}) {
      EXPECT_EQ(convertAll(sums, 1 << shift, length),
                std::vector(expected.begin(), expected.begin() + length));
    }
  }
}

TEST(Convert, ScalesInSinglePrecisionAndRoundsItsProductToEven) {
  // By 1/6 in single precision, 3 gives exactly 0.5 and 9 exactly 1.5; exact quotients also tie at 15, 21.
  EXPECT_THAT(convertAll({3, 9, 15, 21, -3, -9, -15, -21}, 6, 8), ElementsAre(0, 2, 2, 4, 0, -2, -2, -4));
  // Negation happens in floating point, so INT32_MIN becomes 2^31 and saturates to 32767, where
  // negating it as an int32_t would overflow.
  EXPECT_THAT(convertAll({-5, 40000, -40000, 32768, -32768, INT32_MIN}, -1, 6),
              ElementsAre(5, -32768, 32767, -32768, 32767, 32767));
  for (const int32_t divisor :
       {3, 6, 10, 7, -6, 1000, 3 * 7 * 11 * 13, (1 << 24) + 1, INT32_MAX, INT32_MIN}) {
    const float scale = 1.0f / static_cast<float>(divisor);
    std::vector<int32_t> sums = {INT32_MIN, INT32_MAX, 0};
    for (const int64_t quotient : {-32769, -32768, -32767, -2, -1, 1, 2, 5, 32766, 32767}) {
      // For an odd divisor the halving truncates and no integer sum is a true tie, but the
      // neighbours still straddle it: with divisor 3 and quotient 1, the sums 3, 4 and 5 surround
      // 4.5.
      const int64_t tie = quotient * divisor + divisor / 2;
      for (const int64_t sum : {tie - 1, tie, tie + 1}) {
        if (sum >= INT32_MIN && sum <= INT32_MAX) sums.push_back(static_cast<int32_t>(sum));
      }
    }
    std::vector<int16_t> expected;
    // The model repeats each single-precision step: the sum is rounded to float, multiplied by the
    // rounded reciprocal, and the product rounded again. It can therefore differ from the true
    // quotient, which is intended here.
    for (const int32_t sum : sums) expected.push_back(nearestVoxel(static_cast<float>(sum) * scale));
    EXPECT_EQ(convertAll(sums, divisor, sums.size()), expected) << divisor;
  }
}

TEST(Convert, FloatRowsAreScaledThenClampedThenRoundedToEven) {
  // The two neighbours of 0.5 catch rounding done by adding a half: the lower one plus 0.5 rounds
  // up to 1 in single precision, yet its right answer is 0. The last two values are ties at
  // 32767.5 and -32768.5 once scaled by 1/6.
  const std::vector<float> kSums = {0.5f,
                                    1.5f,
                                    2.5f,
                                    -0.5f,
                                    -1.5f,
                                    -2.5f,
                                    -0.0f,
                                    32766.5f,
                                    32767.5f,
                                    32768.0f,
                                    1e10f,
                                    -32767.5f,
                                    -32768.5f,
                                    -1e10f,
                                    std::nextafter(0.5f, 0.0f),
                                    std::nextafter(0.5f, 1.0f),
                                    3,
                                    9,
                                    -9,
                                    196605,
                                    -196611};
  for (const float scale : {1.0f, 1.0f / 6, -1.0f, 0x1p-20f}) {
    // Starting 0 to 3 floats into an aligned array tries each alignment of a float within 16
    // bytes. The 21 values plus an offset of 3 fit in the 32 slots.
    for (int32_t offset = 0; offset < 4; ++offset) {
      alignas(16) float sums[32] = {};
      std::copy(kSums.begin(), kSums.end(), sums + offset);
      for (const int32_t length : {1, 5, 8, 13, int32_t(kSums.size())}) {
        std::vector<int16_t> voxels(length), expected;
        m6_ownrMullConvertNR_32f16s(sums + offset, voxels.data(), length, scale);
        for (int32_t i = 0; i < length; ++i) {
          const float product = kSums[i] * scale;
          expected.push_back(static_cast<int16_t>(std::nearbyint(std::clamp(product, -32768.0f, 32767.0f))));
        }
        EXPECT_EQ(voxels, expected) << scale << ' ' << offset << ' ' << length;
      }
    }
  }
  // The product is rounded to single precision before it is rounded to an integer.
  const float sums[] = {3, 9, 15};
  int16_t voxels[3];
  // 1/6 as a float is slightly too large, so an unrounded product would land just above each tie
  // and give 1 and 3 for sums 3 and 15. Rounded to float, the products are exactly 0.5 and 2.5,
  // giving 0 and 2.
  m6_ownrMullConvertNR_32f16s(sums, voxels, 3, 1.0f / 6);
  EXPECT_THAT(voxels, ElementsAre(0, 2, 2));
}

TEST(ScaleSaturate, DividesWideSumsByTheSinglePrecisionDivisor) {
  const struct {
    int32_t divisor;
    int64_t sum;
    int16_t exact, fast;  ///< By m6_ownScaleSaturate_64s16s, and by the fast paths' rule.
  } kCases[] = {
      {1, 100000, 32767, 32767},
      {1, -100000, -32768, -32768},
      {1, INT64_MAX, 32767, 32767},
      {1, INT64_MIN, -32768, -32768},
      {1, -32768, -32768, -32768},
      {4, 6, 2, 2},
      {4, 10, 2, 2},
      {4, -6, -2, -2},
      {4, -10, -2, -2},
      {4, 2, 0, 0},
      {4, -2, 0, 0},
      {4, 14, 4, 4},
      {2, int64_t{1} << 40, 32767, 32767},
      {2, -(int64_t{1} << 40), -32768, -32768},
      {1 << 30, 3 << 29, 2, 2},
      {1 << 30, -(3 << 29), -2, -2},
      {1 << 30, 65533LL << 29, 32766, 32766},
      {1 << 30, 65535LL << 29, 32767, 32767},
      {1 << 30, -65537LL << 29, -32768, -32768},
      {3, 7, 2, 2},
      {3, -8, -3, -3},
      {3, 3 * 32767 + 3, 32767, 32767},
      {3, INT64_MAX, 32767, 32767},
      {3, INT64_MIN, -32768, -32768},
      {6, 3, 0, 0},
      {6, 9, 2, 2},
      {6, 15, 2, 2},
      {6, 21, 4, 4},
      {6, -15, -2, -2},
      {6, -21, -4, -4},
      {6, 6 * 32766 + 3, 32766, 32766},
      {6, 6 * 32767 + 3, 32767, 32767},
      {6, -6 * 32767 - 3, -32768, -32768},
      {6, -6 * 32766 - 3, -32766, -32766},
      {10, 5, 0, 0},
      {10, 15, 2, 2},
      {-1, 40000, -32768, -32768},
      {-1, -5, 5, 5},
      {-1, -40000, 32767, 32767},
      {INT32_MAX, 1 << 30, 0, 0},
      {INT32_MAX, (1 << 30) + 1, 1, 0},
      {INT32_MAX, 3LL << 30, 2, 2},
      {INT32_MAX, 5LL << 30, 2, 2},
      {INT32_MIN, 1 << 30, 0, 0},
      {INT32_MIN, -(1 << 30), 0, 0},
      {INT32_MIN, (1 << 30) + 1, -1, 0},
      {INT32_MIN, 3LL << 30, -2, -2},
      {(1 << 24) + 1, 5LL << 23, 2, 2},
      {(1 << 24) + 1, 7LL << 23, 4, 4},
      {(1 << 24) + 1, -(7LL << 23), -4, -4},
      {(1 << 24) + 1, (7LL << 23) - 1, 3, 4},
  };
  for (const auto& [divisor, sum, exact, fast] : kCases) {
    const auto scale = DivisorScale::of(divisor);
    EXPECT_EQ(m6_ownScaleSaturate_64s16s(scale, sum), exact) << sum << " / " << divisor;
    EXPECT_EQ(convertWideSum(scale, sum), fast) << sum << " / " << divisor;
  }
}

TEST(Convert, RoundsTiesToEvenAndSaturatesAtTheEndsOfTheRange) {
  const auto convert = [](int32_t divisor) {
    const int32_t sums[] = {6, 10, -6, INT32_MAX, INT32_MIN};
    const auto scale = DivisorScale::of(divisor);
    std::vector<int16_t> voxels(std::size(sums));
    m6_ownpr_Convert_32s16s(sums, voxels.data(), scale.scale, scale.shift, std::size(sums));
    return voxels;
  };
  EXPECT_THAT(convert(4), ElementsAre(2, 2, -2, 32767, -32768));
  EXPECT_THAT(convert(1 << 30), ElementsAre(0, 0, 0, 2, -2));
  EXPECT_THAT(convert(-1), ElementsAre(-6, -10, 6, -32768, 32767));
}

TEST(Convert, DividesARowExactlyOnAndBesideTies) {
  // Ties near the ends of the range of voxels, where a product strays furthest from its quotient, and
  // their neighbours. The largest divisors leave a neighbour only 2^-31 from its tie; the others have
  // reciprocals far from their quotients.
  for (const int32_t divisor : {-2584, -468, 1962, 10184, (1 << 30) + 1, INT32_MAX, INT32_MIN}) {
    const auto scale = DivisorScale::of(divisor);
    // The float divisors here are all even, so half is a whole number and (2 * quotient + 1) *
    // half is an exact tie. For -468, half is -234 and quotient 1 gives -702, which is 1.5.
    const auto half = static_cast<int64_t>(scale.divisorF / 2);
    std::vector<int32_t> sums;
    for (int64_t quotient = -32769; quotient <= 32768; ++quotient) {
      if (std::abs(quotient) > 8 && std::abs(quotient) < 28672) continue;
      for (const int64_t sum :
           {(2 * quotient + 1) * half - 1, (2 * quotient + 1) * half, (2 * quotient + 1) * half + 1}) {
        if (sum >= INT32_MIN && sum <= INT32_MAX) sums.push_back(static_cast<int32_t>(sum));
      }
    }
    std::vector<int16_t> voxels(sums.size()), expected;
    scaleSaturateRow(scale, sums.data(), voxels.data(), static_cast<int32_t>(sums.size()));
    // The expected value divides by divisorF, not by the integer divisor, since the two differ for
    // (1 << 30) + 1 and INT32_MAX.
    for (const int32_t sum : sums)
      expected.push_back(nearestVoxel(static_cast<long double>(sum) / scale.divisorF));
    EXPECT_EQ(voxels, expected) << divisor;
  }

  test::Random random;
  for (int round = 0; round < 20000; ++round) {
    // The varying shift spreads divisors over all magnitudes, and clearing the low bit keeps half
    // of each one whole. Zero must be skipped because halfDivisor is a divisor below.
    const int32_t divisor = (random.value<int32_t>() >> (round % 31)) & ~1;
    if (divisor == 0) continue;
    const auto scale = DivisorScale::of(divisor);
    const auto halfDivisor = static_cast<int64_t>(scale.divisorF / 2);
    // Truncates a random value to a multiple of halfDivisor. Odd multiples are ties and even ones
    // whole quotients: for divisor 6, 16 becomes 15 (2.5) and 13 becomes 12 (2).
    const int64_t tie = (random.value<int32_t>() >> random.between(0, 16)) / halfDivisor * halfDivisor;

    const int32_t sums[] = {static_cast<int32_t>(tie - 1), static_cast<int32_t>(tie),
                            static_cast<int32_t>(tie + 1), INT32_MIN, INT32_MAX};
    int16_t voxels[std::size(sums)];
    scaleSaturateRow(scale, sums, voxels, std::size(sums));
    for (size_t i = 0; i < std::size(sums); ++i) {
      // The single-value function, pinned to literals in the ScaleSaturate test, serves as the
      // reference for the row version. Both read the stored sum, so a tie - 1 that wrapped around
      // would still be compared consistently.
      ASSERT_EQ(voxels[i], m6_ownScaleSaturate_64s16s(scale, sums[i])) << sums[i] << " / " << divisor;
    }
  }
}

}  // namespace
}  // namespace zel::filter
