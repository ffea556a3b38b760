#include <gmock/gmock.h>

#include "support/random.h"
#include "volume/filter/convert.h"
#include "volume/filter/tap_pairs.h"

namespace zel::filter {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FieldsAre;

TEST(PrepareTaps, ReversesRowsIntoPairsAndStopsAtATapOutOfRange) {
  const int32_t taps[] = {9, 32767, 4, -32767, 2, 32766};
  TapPairBlock blocks[4]{};
  EXPECT_FALSE(m6_ownPrepareTaps_32s16s(&taps[5], {3, 2, 1}, blocks));
  EXPECT_THAT(blocks[0].pairs, Each(FieldsAre(32766, 2)));
  EXPECT_THAT(blocks[1].pairs, Each(FieldsAre(-32767, 0)));
  EXPECT_THAT(blocks[2].pairs, Each(FieldsAre(0, 0)));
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
  test::Random random;
  for (int round = 0; round < 20000; ++round) {
    const int32_t divisor = (random.value<int32_t>() >> (round % 31)) & ~1;
    if (divisor == 0) continue;
    const auto scale = DivisorScale::of(divisor);
    const auto halfDivisor = static_cast<int64_t>(scale.divisorF / 2);
    const int64_t tie = (random.value<int32_t>() >> random.between(0, 16)) / halfDivisor * halfDivisor;

    const int32_t sums[] = {static_cast<int32_t>(tie - 1), static_cast<int32_t>(tie),
                            static_cast<int32_t>(tie + 1), INT32_MIN, INT32_MAX};
    int16_t voxels[std::size(sums)];
    scaleSaturateRow(scale, sums, voxels, std::size(sums));
    for (size_t i = 0; i < std::size(sums); ++i) {
      ASSERT_EQ(voxels[i], m6_ownScaleSaturate_64s16s(scale, sums[i])) << sums[i] << " / " << divisor;
    }
  }
}

}  // namespace
}  // namespace zel::filter
