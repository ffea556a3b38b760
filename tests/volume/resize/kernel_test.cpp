// What a comparison of whole volumes cannot see: last bits, extreme weights and interleaved pixels.
#include <gtest/gtest.h>

#include <array>

#include "model.h"
#include "support/guarded.h"
#include "support/random.h"
#include "volume/resize/column_kernels.h"
#include "volume/resize/pixel_kernels.h"
#include "volume/resize/row_kernels.h"

namespace zel::resize {
namespace {

using test::GuardedArray;

constexpr int16_t kMaxSample = 255 * 64;

TEST(ResizeKernels, CubicWeightsHaveExactValues) {
  const std::tuple<int32_t, float, std::array<float, 4>> cases[] = {
      {InterCubic, 0, {0x1p-53f, 1, 0x1p-53f, 0}},
      {InterCubic, 0.5f, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
      {InterBSpline, 0, {1.0f / 6, 2.0f / 3, 1.0f / 6, 0}},
      {InterCatmullRom, 0, {0, 1, 0, 0}},
      {InterCubicBC, 0, {1.0f / 12, 5.0f / 6, 1.0f / 12, 0}},
  };
  for (const auto& [code, fraction, expected] : cases) {
    CubicWeights weights;
    cubicWeightFunction(code)(&fraction, 1, &weights);
    EXPECT_EQ(std::to_array(weights.w), expected) << code;
  }
  // Fractions at the ends, next to the kernels' joints, and at random, against the nested polynomials.
  // The small ones put a distance just off 1 or 2, where the last bit of a constant reaches the weight;
  // the others give a weight that lies on, or within a few double steps of, a tie between two floats.
  std::vector<float> fractions = {0,
                                  0x1p-149f,
                                  0x1p-24f,
                                  0x1.000002p-24f,
                                  0x1.100002p-20f,
                                  0x1.200002p-21f,
                                  0x1.18p-19f,
                                  0x1.d34002p-14f,
                                  0x1.d12ep-9f,
                                  0x1.418p-15f,
                                  0x1.bffep-9f,
                                  0x1.77fffp-4f,
                                  0x1.78p-4f,  // Far from its first tap, where CubicBC's cubic term decides.
                                  0x1.11dd2cp-2f,
                                  0.5f,
                                  std::nextafter(0.5f, 0.0f),
                                  0x1.fffffcp-1f,  // A distance of 2 - 2^-23, whose weight is not 0.
                                  std::nextafter(1.0f, 0.0f),
                                  1};
  test::Random random;
  for (int i = 0; i < 4000; ++i) fractions.push_back(random.between(0.0f, 1.0f));
  std::vector<CubicWeights> weights(fractions.size());
  for (const int32_t code : {InterCubic, InterBSpline, InterCatmullRom, InterCubicBC}) {
    cubicWeightFunction(code)(fractions.data(), static_cast<int32_t>(fractions.size()), weights.data());
    for (size_t i = 0; i < fractions.size(); ++i) {
      ASSERT_EQ(std::to_array(weights[i].w), test::cubicWeights(code, fractions[i]))
          << code << ' ' << fractions[i];
    }
  }
}

TEST(ResizeKernels, Q14WeightsForgiveFractionsJustShortOfAStep) {
  const std::pair<double, uint16_t> cases[] = {
      {0, 0}, {0.25, 4096}, {0.5, 8192}, {0.75 - 5e-12, 12288}, {0.75 - 1e-11, 12287}, {1 - 1e-12, 16384}};
  for (const auto& [fraction, weight] : cases) {
    EXPECT_EQ(weightQ14(fraction), weight) << fraction;
    const LinearWeightPair pair = weightPairQ14(fraction);
    EXPECT_EQ(pair.w0 + 0, 16384 - weight) << fraction;
    EXPECT_EQ(pair.w1 + 0, weight) << fraction;
  }
}

TEST(ResizeKernels, TheTailOfACubicRowPairsItsProductsDifferently) {
  const float src[] = {1e8f, 1, -1e8f, 1};
  const std::vector<int32_t> xIndex(5, 1);
  const std::vector<CubicWeights> weights(5, {{1, 1, 1, 1}});
  GuardedArray<float> out(5);
  m6_ownpi_RowCubic32pl(src, {xIndex.data(), 5}, weights.data(), out.data());
  EXPECT_EQ(out.values(), (std::vector<float>{0, 0, 0, 0, 2}));
}

TEST(ResizeKernels, FixedPointColumnsAreExactAtExtremeWeightsAndSamples) {
  constexpr int kCount = 203;
  test::Random random;
  GuardedArray<int16_t> r0(kCount), r1(kCount), samples(kCount);
  GuardedArray<uint8_t> voxels(kCount);
  for (int x = 0; x < kCount; ++x) {
    r0[x] = x < 4 ? x % 2 * kMaxSample : random.between<int16_t>(0, kMaxSample);
    r1[x] = x < 4 ? x / 2 * kMaxSample : random.between<int16_t>(0, kMaxSample);
  }
  // Sums a step short of the half that each rounding adds: 100 * 2^14 + 0x1fff at weight 1, and 0x7ffff
  // at weight 16383.
  r0[4] = 100, r1[4] = 100 + 0x1fff;
  r0[5] = 31, r1[5] = 32;
  // A row too short for a vector goes voxel by voxel.
  for (const auto& [w, count] : {std::pair<uint16_t, int>{0, kCount},
                                 {1, kCount},
                                 {5461, kCount},
                                 {8192, kCount},
                                 {16383, kCount},
                                 {16384, kCount},
                                 {1, 15},
                                 {16383, 15},
                                 {5461, 15}}) {
    m6_ownpi_ColLinear8pl(voxels.data(), count, w, r0.data(), r1.data());
    m6_ownpi_ColLinearR16pl(samples.data(), count, w, r0.data(), r1.data());
    for (int x = 0; x < count; ++x) {
      const int32_t sum = r0[x] * (16384 - w) + r1[x] * w;
      ASSERT_EQ(voxels[x], (sum + 0x80000) >> 20) << w << ' ' << x;
      ASSERT_EQ(samples[x], (sum + 8192) >> 14) << w << ' ' << x;
    }
  }
}

TEST(ResizeKernels, FixedPointRowsAreExactInEveryLane) {
  // On a ramp the taps differ by 1, so a sum ends in the low byte of its weight. Two columns in three end
  // in 0x7f or 0x80, a step either side of the half, in every lane, and the half decides their samples.
  constexpr int kCount = 45;
  test::Random random;
  std::vector<LinearWeightPair> weights(kCount);
  for (int u = 0; u < kCount; ++u) {
    const auto w = static_cast<int16_t>(u % 3 ? 127 + u / 4 % 2 + 256 * random.between(0, 63)
                                              : random.between(0, 16384));
    weights[u] = {static_cast<int16_t>(16384 - w), w};
  }
  for (const int spread : {1, 2}) {  // Taps within one window a step, or two.
    std::vector<int32_t> xIndex(kCount);
    for (int u = 0; u < kCount; ++u) xIndex[u] = u * spread + u / 3;
    const int32_t width = xIndex.back() + 2;
    std::vector<uint8_t> ramp(width);
    for (int32_t i = 0; i < width; ++i) ramp[i] = static_cast<uint8_t>(i);
    for (const auto& row : {ramp, random.values<uint8_t>(width)}) {
      const GuardedArray<uint8_t> src(row);
      GatherStep steps[Gather<uint8_t, 2>::kShape.stepsFor(kCount)];
      // Fewer columns than one vector holds go one by one.
      for (const auto& [count, planned] :
           {std::pair(kCount, false), std::pair(kCount, true), std::pair(7, false)}) {
        Columns columns{xIndex.data(), count};
        if (planned) columns = planGather(columns, Gather<uint8_t, 2>::kShape, width, steps);
        EXPECT_EQ(columns.windows, planned ? spread : 0);
        GuardedArray<int16_t> out(count);
        m6_ownpi_RowLinear8pl(src.data(), columns, weights.data(), out.data());
        for (int u = 0; u < count; ++u) {
          const int32_t i = xIndex[u];
          ASSERT_EQ(out[u], (src[i] * weights[u].w0 + src[i + 1] * weights[u].w1 + 128) >> 8)
              << spread << ' ' << planned << ' ' << u;
        }
      }
    }
  }
}

TEST(ResizeKernels, PixelRowsBlendEachChannel) {
  const LinearWeightPair weights[] = {{16384, 0}, {12288, 4096}, {1, 16383}};
  // Any channel count but 4 means 3-byte pixels; the second member always takes four channels.
  const std::tuple<int32_t, int, int> cases[] = {{3, 3, 3}, {4, 4, 3}, {4, 4, 4}, {5, 3, 3}, {1, 3, 3}};
  for (const auto& [nChannels, pixelBytes, channels] : cases) {
    const GuardedArray<uint8_t> src(test::Random().values<uint8_t>(4 * pixelBytes));
    const int32_t xIndex[] = {0, 0, 2 * pixelBytes};
    GuardedArray<int16_t> out(3 * channels);
    if (channels == 4) {
      m6_ownpi_RowLinear8px4(src.data(), 3, xIndex, weights, out.data());
    } else {
      m6_ownpi_RowLinear8px(src.data(), 3, nChannels, xIndex, weights, out.data());
    }
    for (int i = 0; i < 3 * channels; ++i) {
      const auto [w0, w1] = weights[i / channels];
      const int tap = xIndex[i / channels] + i % channels;
      EXPECT_EQ(out[i], (src[tap] * w0 + src[tap + pixelBytes] * w1 + 128) >> 8) << pixelBytes << ' ' << i;
    }
  }
}

TEST(ResizeKernels, PixelColumnsKeepTheFourthByte) {
  const GuardedArray<int16_t> r0({0, 640, kMaxSample, 64, 128, 192}),
      r1({kMaxSample, 0, kMaxSample, 64, 384, 0});
  GuardedArray<uint8_t> dst({9, 9, 9, 201, 9, 9, 9, 202});
  m6_ownpi_ColLinear8px(dst.data(), 2, 4096, r0.data(), r1.data());
  EXPECT_EQ(dst.values(), (std::vector<uint8_t>{64, 8, 255, 201, 1, 3, 2, 202}));
}

}  // namespace
}  // namespace zel::resize
