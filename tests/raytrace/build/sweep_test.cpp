/*
 * Checks the sweeps over sorted keys, the counting search for small nodes and the radix sort, each
 * called directly on arrays of floats with no mesh or patches in between. A table fixes the planes
 * that gaps and box faces should win. Random pieces then go through both searches, which have to
 * agree with a plain pricing of all keys, ties included.
 */
#include "raytrace/build/sweep.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "raytrace/build/counting_search.h"
#include "raytrace/build/radix_sort.h"
#include "support/guarded.h"
#include "support/random.h"

namespace zel::test {
namespace {

using Floats = std::vector<float>;

// A box of 10 by 2 by 2: a child of length d has half a surface of 4 d + 4.
const SplitCost kModel(0, 10, 2, 2);

auto isPlane(float split, int32_t nLeft, int32_t nRight, double factor = 1) {
  using testing::Field;
  // With the split at 3, nothing left, two pieces right and a factor of 0.7, this is 0.7 * 2 * 32
  // = 44.8.
  const double cost = factor * (nLeft * (4.0 * split + 4) + nRight * (4.0 * (10 - split) + 4));
  return AllOf(Field("split", &SplitCandidate::split, split), Field("nLeft", &SplitCandidate::nLeft, nLeft),
               Field("nRight", &SplitCandidate::nRight, nRight),
               Field("cost", &SplitCandidate::cost, testing::DoubleEq(cost)));
}

TEST(Sweep, FavoursEmptySpaceAndFaces) {
  constexpr double kBonus = 0.7f;
  const struct {
    Floats starts, ends, planars;
    float split;
    int32_t nLeft, nRight;
    double factor;
    Side planarSide;
  } kCases[] = {
      {{0, 4}, {4, 8}, {}, 8, 2, 0, kBonus, Side::Left},
      {{2, 4}, {4, 8}, {}, 2, 0, 2, kBonus, Side::Right},  // Equal gaps.
      {{1, 4}, {4, 10}, {}, 4, 1, 1, 1, Side::Right},      // A gap of exactly a tenth.
      {{5}, {10}, {3}, 3, 0, 2, kBonus, Side::Right},
      {{0}, {10}, {0, 0}, 0, 2, 1, kBonus, Side::Left},
      {{0}, {10}, {0, 10, 10}, 10, 2, 2, kBonus, Side::Right},
      {{}, {}, {3, 5, 7}, 3, 1, 2, 1, Side::Left},  // Only the first planar position is tried.
      {{0, 7}, {7, 10}, {7}, 7, 1, 2, 1, Side::Right},
  };
  // Two planars in the face at 0 belong in the flat left child, whose half surface is 4: 0.7 * (2
  // * 4 + 44) = 36.4, where all three pieces on the right would cost 0.7 * 3 * 44 = 92.4.
  for (const auto& c : kCases) {
    const SplitCandidate found = c.planars.empty()
                                     ? m6_localLeftRightSearch_NS(c.starts, c.ends, kModel)
                                     : m6_localLeftRightSearch(c.starts, c.ends, c.planars, kModel);
    EXPECT_THAT(found, isPlane(c.split, c.nLeft, c.nRight, c.factor));
    EXPECT_EQ(found.planarSide, c.planarSide) << c.split;
  }
}

/// Prices every key in turn, from the lowest up.
auto isCheapestPlane(const Floats& starts, const Floats& ends) {
  Floats keys = starts;
  keys.insert(keys.end(), ends.begin(), ends.end());
  std::ranges::sort(keys);
  SplitCandidate best;
  for (const float x : keys) {
    // Both comparisons are strict, so a piece that merely touches x is not paid for on the far
    // side.
    const auto nLeft =
        static_cast<int32_t>(std::ranges::count_if(starts, [x](float start) { return start < x; }));
    const auto nRight = static_cast<int32_t>(std::ranges::count_if(ends, [x](float end) { return end > x; }));
    const double cost = nLeft * (x + 1.0) + nRight * (11.0 - x);
    // Equal costs keep the lowest plane. For the single piece from 0 to 10 both faces cost 11, and
    // 0 is expected.
    if (cost < best.cost) best = {.cost = cost, .split = x, .nLeft = nLeft, .nRight = nRight};
  }
  return isPlane(best.split, best.nLeft, best.nRight);
}

TEST(Sweep, SortingAndCountingBothFindTheCheapestPlane) {
  Random random;
  for (int32_t count = 1; count <= kMaxCountingSearch; ++count) {
    // Few distinct keys, so that keys and costs tie.
    Floats starts = {0}, ends = {10};
    while (std::ssize(starts) < count) {
      const int start = random.between(0, 39);
      starts.push_back(0.25f * static_cast<float>(start));
      // The end lies at least one step past the start, so no piece is planar, which neither search
      // below has an argument for.
      ends.push_back(0.25f * static_cast<float>(random.between(start + 1, std::min(start + 8, 40))));
    }
    const auto isExpected = isCheapestPlane(starts, ends);

    // The arrays run kLanes floats past the keys, and the result must not depend on what stands
    // there.
    const GuardedArray<float> paddedStarts(count + kLanes), paddedEnds(count + kLanes);
    std::ranges::copy(starts, paddedStarts.begin());
    std::ranges::copy(ends, paddedEnds.begin());
    // The counting search gets the keys unsorted, with each start and its end at the same index.
    // It has to run on these copies, since the sweep needs both lists sorted, which loses the
    // pairing.
    EXPECT_THAT(searchByCounting(paddedStarts.data(), paddedEnds.data(), count, kModel), isExpected) << count;

    std::ranges::sort(starts);
    std::ranges::sort(ends);
    EXPECT_THAT(m6_localLeftRightSearch_NS(starts, ends, kModel), isExpected) << count;
  }
}

TEST(RadixSort, OrdersFloatsOfEverySignAndMagnitude) {
  Random random;
  for (const uint32_t count : {0, 1, 5000}) {
    Floats keys(count);
    for (float& key : keys) key = std::ldexp(random.value<float>(), random.between(-140, 127));
    const GuardedArray<float> data(keys), scratch(count);
    EXPECT_EQ(m6_ownRadixSortAccend_32f_k3(data.data(), scratch.data(), count), StatusOk);
    std::ranges::sort(keys);
    EXPECT_EQ(data.values(), keys);
  }

  // Equality of floats cannot tell the zeros apart, so their order, negative first, is checked by
  // sign bit.
  float zeros[] = {0.0f, -0.0f}, scratch[2];
  m6_ownRadixSortAccend_32f_k3(zeros, scratch, 2);
  EXPECT_TRUE(std::signbit(zeros[0]) && !std::signbit(zeros[1]));
}

}  // namespace
}  // namespace zel::test
