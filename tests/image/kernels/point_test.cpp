// The tables, the tap indexes and the point kernels that no row kernel calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image/kernels/catmull_rom/point_kernels.h"
#include "image/kernels/cubic/point_kernels.h"
#include "image/kernels/cubic/tables.h"
#include "image/kernels/lanczos/point_kernels.h"
#include "support/random.h"

namespace zel::image {
namespace {

using testing::ElementsAre;

TEST(Tables, CubicEntriesAreTheNearestIntegers) {
  for (int i = 0; i < std::ssize(ownpiCubTab); ++i) {
    // Entries past 1536 must stay 0, the value both products reach there.
    const double k = std::min(i, 1536);
    ASSERT_NEAR(ownpiCubTab[i].a, -(k - 512) * (k - 1024) * (k - 1536) / 49152, 0.5) << i;
    ASSERT_NEAR(ownpiCubTab[i].b, k * (k - 1024) * (k - 1536) / 16384, 0.5) << i;
  }
}

TEST(Tables, LanczosEntries) {
  const std::pair<int, float> entries[] = {{0, 1},   {25, 0.89006704f},  {100, 0}, {150, -0.13509491f},
                                           {200, 0}, {299, 0.00001118f}, {301, 0}};
  // Index k is a distance of k / 100 pixels: entry 25 is sinc(0.25) sinc(0.25 / 3), about 0.9003 *
  // 0.9886.
  for (const auto& [k, value] : entries) EXPECT_EQ(tblL3[k], value) << k;
}

TEST(TapIndices, StayInsideTheImage) {
  TapIndices<4> four;
  // The 1e-7 added before truncation lifts this to 3, so the taps start at 2 and the last, 5, is
  // clamped to 4.
  m6_setIndexCR(2.99999999, 5, four);
  EXPECT_THAT(four, ElementsAre(2, 3, 4, 4));
  TapIndices<6> six;
  // Truncation goes toward zero: -0.5 gives origin 0 and taps -2 to 3, where a floor would end at
  // 2.
  m6_setIndexL3(-0.5, 10, six);
  EXPECT_THAT(six, ElementsAre(0, 0, 0, 1, 2, 3));
  for (const double wild : {double{test::kNaN}, 1e300, -1e300, 2147483647.0}) {
    m6_setIndexL3(wild, 10, six);
    EXPECT_THAT(six, testing::Each(testing::AnyOf(0, 9))) << wild;
  }
}

TEST(CubicPoint, Computes8uChannelsAndPlanes) {
  // A step of 0 makes all four rows the same.
  const uint8_t pixels[] = {0, 0, 255, 100, 255, 0, 200, 255, 0, 255, 0, 255};
  uint8_t pixel[] = {9, 9, 9, 9};
  // Halfway, the weights are -1/16, 9/16, 9/16, -1/16: channel 0 gives 2445 / 16 = 152.8, while
  // 286.9 and -31.9 saturate. The last 9 guards against a fourth write.
  m6_ownpi_idInterPoint_C_Pixel_8u({pixels, 0, 3, pixel, 3}, 1.5, 1);
  EXPECT_THAT(pixel, ElementsAre(153, 255, 0, 9));

  const std::vector<uint8_t> image = test::Random().values<uint8_t>(40);
  const uint8_t* const planes[] = {&image[0], &image[20]};
  uint8_t* const rows[] = {&pixel[0], &pixel[2]};
  // Half a table step ties to even, entry 0, so column 0 counts alone; y = 3 picks the last row: 2
  // + 3 * 4 = 14.
  m6_ownpi_idInterPoint_C_Plane_8u({planes, 4, 2, rows, 1, 2}, 0.5 / 512, 3);
  EXPECT_THAT(pixel, ElementsAre(153, image[14], 0, image[34]));
}

TEST(CubicPoint, Computes32fChannelsAndPlanes) {
  const float pixels[] = {1, 5, 0, 6, 0, 7, 0, 8};
  float pixel[] = {9, 9, 9};
  // Positions here count from the second tap, not the first as in 8u. At 1 the first tap's weight
  // should vanish, but the rounded sixth and third leave -2^-25.
  m6_ownpi_dInterPoint_C_Pixel_32f({pixels, 0, 2, pixel, 2}, 1, 0);
  EXPECT_THAT(pixel, ElementsAre(-0x1p-25f, 7, 9));

  const std::vector<float> image = test::Random().values<float>(40);
  const float* const planes[] = {&image[0], &image[20]};
  float* const rows[] = {&pixel[0], &pixel[1]};
  // Step and offset are bytes: 8 / 4 + 16 / 4 = element 6.
  m6_ownpi_dInterPoint_C_Plane_32f({planes, 16, 8, rows, 1, 2}, -1, 0);
  EXPECT_THAT(pixel, ElementsAre(-0x1p-25f, image[6], image[26]));
}

}  // namespace
}  // namespace zel::image
