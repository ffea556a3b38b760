/*
 * Checks how a split plane is found, from the full search over a node down to the sweeps over
 * sorted keys, the narrowing that drops keys beforehand and the radix sort of floats. Bars turns
 * intervals of x into a mesh and then into patches, from which both searches fill the key arrays
 * of one workspace. Expected planes come from a table or from plain pricing of the keys, and
 * isPlane makes matchers of them. The narrowing test instead compares two sweeps with each other
 * and demands equal costs, not close ones.
 */
#include "raytrace/build/split_search.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "raytrace/build/clipping.h"
#include "raytrace/build/narrowing.h"
#include "raytrace/build/radix_sort.h"
#include "raytrace/build/sweep.h"
#include "support/guarded.h"
#include "support/meshes.h"
#include "support/random.h"
#include "support/test_core.h"

namespace zel::test {
namespace {

using Floats = std::vector<float>;
using Intervals = std::vector<std::pair<float, float>>;

// A box of 10 by 2 by 2: a child of length d has half a surface of 4 d + 4.
const SplitCost kModel(0, 10, 2, 2);

auto isPlane(float split, int32_t nLeft, int32_t nRight, double factor = 1) {
  using testing::Field;
  // A piece is paid for in each child that it reaches, by that child's half surface. A split at 8
  // with two pieces left, none right and a factor of 0.7 costs 0.7 * 2 * 36 = 50.4.
  const double cost = factor * (nLeft * (4.0 * split + 4) + nRight * (4.0 * (10 - split) + 4));
  return AllOf(Field("split", &SplitCandidate::split, split), Field("nLeft", &SplitCandidate::nLeft, nLeft),
               Field("nRight", &SplitCandidate::nRight, nRight),
               Field("cost", &SplitCandidate::cost, testing::DoubleEq(cost)));
}

/// Pieces that cover the given intervals of x, and the whole box on y and z.
class Bars {
 public:
  // The triangle's bounding box is the bar. Where start equals end, the triangle lies in the plane
  // x = start and counts as planar.
  explicit Bars(const Intervals& intervals) {
    for (const auto& [start, end] : intervals) mesh_.addTriangle({start, 0, 0}, {end, 2, 0}, {end, 0, 2});
    // The room is sized by the mesh's final counts, so the triangles have to be added first.
    EXPECT_TRUE(workspace_.reserve(mesh_.vertCount(), mesh_.triCount()));
    initPatchesFromTriangles(patches_, {mesh_.vertices.data(), mesh_.triangles.data()}, mesh_.triCount(),
                             workspace_);
  }

  SplitCandidate bestSplit() const {
    // On y and z the pieces' keys fall on the faces of the box, so the plane to expect is one of
    // x.
    return findBestSplit(patches_, {{0, 0, 0}, {10, 2, 2}}, workspace_.axisArrays, 0);
  }

  /// The intervals must be in ascending order.
  SplitCandidate sweep() const {
    // Nothing sorts between collecting and sweeping here, which is why the intervals have to
    // ascend already.
    const AxisKeys keys = collectKeys(patches_, 0, kModel, workspace_.axisArrays[0]);
    return keys.hasPlanars ? m6_localLeftRightSearch(keys, kModel) : m6_localLeftRightSearch_NS(keys, kModel);
  }

 private:
  Mesh mesh_;
  BuildWorkspace workspace_{8 * kBlockBytes};
  std::span<Patch> patches_;
};

TEST(SplitSearch, FavoursEmptySpaceAndFaces) {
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
  // A wide gap at an end wins outright, not by price: in the first case the plane at 4 would cost
  // 20 + 28 = 48, yet the cut at 8 for 50.4 is expected.
  for (const auto& c : kCases) {
    Intervals pieces;
    for (size_t i = 0; i < c.starts.size(); ++i) pieces.emplace_back(c.starts[i], c.ends[i]);
    for (const float x : c.planars) pieces.emplace_back(x, x);
    const Bars bars(pieces);
    EXPECT_THAT(bars.bestSplit(), isPlane(c.split, c.nLeft, c.nRight, c.factor));

    // The sweep also tells which child takes the pieces in the plane. In the last case the right
    // costs 32 + 2 * 16 = 64, the left 2 * 32 + 16 = 80.
    const SplitCandidate found = bars.sweep();
    EXPECT_THAT(found, isPlane(c.split, c.nLeft, c.nRight, c.factor));
    EXPECT_EQ(found.planarSide, c.planarSide) << c.split;
  }
}

/// Prices every key up to the last end in turn, for pieces that leave no gap and avoid the faces.
auto isCheapestPlane(const Intervals& pieces) {
  Floats keys;
  for (const auto& [start, end] : pieces) keys.insert(keys.end(), {start, end});
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  SplitCandidate best;
  for (const float x : keys) {
    // A piece that crosses x counts on both sides, and one that touches x with an end counts on
    // its own side alone.
    int32_t below = 0, above = 0, within = 0;
    for (const auto& [start, end] : pieces) {
      below += start < x;
      above += end > x;
      within += start == x && end == x;
    }
    // Planar pieces go to one child together, the right being tried first. The comparison below is
    // strict, so a tie keeps the lower plane, and on one plane the right side.
    for (const auto& [nLeft, nRight] : {std::pair{below, above + within}, {below + within, above}}) {
      // These weights are a quarter of the half surfaces, which leaves the order of the planes
      // alone. Keys are multiples of 1/4 or 1/128, so the sums are exact and ties are true ties.
      const double cost = nLeft * (x + 1.0) + nRight * (11.0 - x);
      if (cost < best.cost) best = {.cost = cost, .split = x, .nLeft = nLeft, .nRight = nRight};
    }
  }
  return isPlane(best.split, best.nLeft, best.nRight);
}

TEST(SplitSearch, FindsTheCheapestPlaneAtEverySizeAndOnAnyNumberOfThreads) {
  Random random;
  for (int count = 2; count < 9000; count += 1 + count / 8) {
    // On the coarse grid keys and costs tie, and large nodes leave enough keys for the radix sort.
    for (const int steps : {40, 1280}) {
      // With 0 a piece may have no length and be planar. With 1 it cannot, since start is at most
      // steps - 2 and the clamp on end still leaves one step.
      for (const int shortest : {0, 1}) {
        const float step = 10.0f / static_cast<float>(steps);
        // These two reach both faces, so no gap at an end earns the factor of 0.7.
        Intervals pieces = {{0, 1}, {9, 10}};
        while (std::ssize(pieces) < count) {
          const int start = random.between(1, steps - 2);
          const int end = std::min(start + random.between(shortest, 3), steps - 1);
          pieces.emplace_back(step * static_cast<float>(start), step * static_cast<float>(end));
        }
        const auto isExpected = isCheapestPlane(pieces);
        for (const int32_t threadCount : {1, 3}) {
          const ScopedThreadCount threads(threadCount);
          EXPECT_THAT(Bars(pieces).bestSplit(), isExpected) << count << ' ' << steps << ' ' << shortest;
        }
      }
    }
  }
}

TEST(SplitSearch, NarrowsToKeysThatStillHoldThePlaneThatTiesTheCostToBeat) {
  // Boxes off the grid, of every shape, with pieces that reach both faces; the cost to beat is the
  // cheapest plane's own, which leaves the narrowing no slack.
  Random random;
  for (int i = 0; i < 1000; ++i) {
    const float low = random.between(-100.0f, 100.0f), high = low + random.between(0.01f, 50.0f);
    const SplitCost model(low, high, random.between(0.001f, 9.0f), random.between(0.001f, 9.0f));
    const int count = random.between(12, 400);
    Floats starts(count + 4), ends(count + 4), planars(4);
    for (int k = 0; k < count; ++k) {
      const float a = random.between(low, high), b = random.between(low, high);
      starts[k] = k == 0 ? low : std::min(a, b);
      // nextafter keeps the end above the start even when both draws agree, as the keys below
      // declare no planars.
      ends[k] = k == 1 ? high : std::max(std::max(a, b), std::nextafter(starts[k], HUGE_VALF));
    }
    // Sorting starts and ends apart breaks up the pairs, but a cost needs just the starts below a
    // plane and the ends above it. The sort stops at count, or the four spare zeros would mix with
    // the keys.
    std::sort(starts.begin(), starts.begin() + count);
    std::sort(ends.begin(), ends.begin() + count);
    const AxisKeys all = {.starts = {starts.data(), static_cast<size_t>(count)},
                          .ends = {ends.data(), static_cast<size_t>(count)},
                          .planars = {planars.data(), 0},
                          .nRight = count,
                          .count = count,
                          .lo = low,
                          .hi = ends[count - 1],
                          .lastPlane = ends[count - 1]};
    const SplitCandidate cheapest = m6_localLeftRightSearch_NS(all, model);
    AxisKeys narrowed = all;
    // Copying AxisKeys copies pointers to the keys, not the keys, so the narrowed set gets arrays
    // of its own.
    Floats narrowedStarts = starts, narrowedEnds = ends;
    narrowed.starts = {narrowedStarts.data(), static_cast<size_t>(count)};
    narrowed.ends = {narrowedEnds.data(), static_cast<size_t>(count)};
    narrow(narrowed, model, cheapest.cost);
    const SplitCandidate found = m6_localLeftRightSearch_NS(narrowed, model);
    EXPECT_EQ(found.split, cheapest.split) << i;
    EXPECT_EQ(found.cost, cheapest.cost) << i;
    // The counts must match although keys may be gone, so narrow has to account for the pieces
    // whose keys it drops.
    EXPECT_EQ(std::pair(found.nLeft, found.nRight), std::pair(cheapest.nLeft, cheapest.nRight)) << i;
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

  // The two zeros compare equal, so the check above cannot see their order; the sign bit can.
  float zeros[] = {0.0f, -0.0f}, scratch[2];
  m6_ownRadixSortAccend_32f_k3(zeros, scratch, 2);
  EXPECT_TRUE(std::signbit(zeros[0]) && !std::signbit(zeros[1]));
}

TEST(RadixSort, PlacesEveryBitPatternWhereItsKeyBelongs) {
  // Signed zeros, NaNs of both signs, denormals, infinities and many equal keys, which share digits.
  const uint32_t kSpecial[] = {0x00000000, 0x80000000, 0x7fc00000, 0xffc00000, 0x7f800001,
                               0xff800001, 0x00000001, 0x80000001, 0x7f800000, 0xff800000,
                               0x3f800000, 0xbf800000, 0x003ff800, 0x803ff800};
  // Maps the bits to an unsigned key that ascends with the float. Negative numbers are inverted,
  // so that larger magnitudes come first: -0 gives 0x7fffffff, just below the 0x80000000 of +0,
  // and a NaN with its sign set comes before minus infinity.
  const auto keyOf = [](uint32_t bits) { return bits & 0x80000000 ? ~bits : bits | 0x80000000; };
  Random random;
  for (const uint32_t count : {2u, 14u, 321u, 4099u}) {
    std::vector<uint32_t> bits(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t any = random.value<uint32_t>();
      // Keys that differ in one digit only, so that each pass must keep the order of the one before.
      bits[i] = i < std::size(kSpecial) ? kSpecial[i] : i % 3 == 0 ? any : (any & 0xffe00000) | (i % 7) << 11;
    }
    const GuardedArray<float> data(count), scratch(count);
    // The patterns are copied and compared as integers, because a NaN is not equal to itself.
    std::memcpy(data.data(), bits.data(), count * sizeof(float));
    m6_ownRadixSortAccend_32f_k3(data.data(), scratch.data(), count);
    std::ranges::sort(bits, {}, keyOf);
    std::vector<uint32_t> sorted(count);
    std::memcpy(sorted.data(), data.data(), count * sizeof(float));
    EXPECT_EQ(sorted, bits) << count;
  }
}

}  // namespace
}  // namespace zel::test
