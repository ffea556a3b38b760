/*
 * Compares the filter with a reference that reproduces its rounding, voxel by voxel, on guarded
 * volumes. The reference first predicts which of three calculations applies, from the taps, the
 * kernel shape and the width, then computes the quotient in that one's precision. Sources are made
 * exactly as large as the kernel needs, and the destination size is worked back from them. Random
 * cases cover shapes, widths and divisors; chosen ones sit on the limits between the calculations,
 * overflow 32 or 64 bits, or change the thread count. The remaining tests cover refused arguments
 * and the buffer size.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <optional>

#include "support/guarded.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

struct Filter {
  VolumeSize size;
  std::vector<int32_t> taps;
  int32_t divisor;
  VolumePoint anchor{};
};

int tapCount(VolumeSize size) { return size.width * size.height * size.depth; }

/// A source with exactly the margins that `filter` needs.
GuardedVolume<int16_t> sourceFor(VolumeSize dst, const Filter& filter, int16_t fill,
                                 VolumeLayout layout = {}) {
  const VolumeSize k = filter.size;
  return GuardedVolume<int16_t>({dst.width + k.width - 1, dst.height + k.height - 1, dst.depth + k.depth - 1},
                                fill, layout);
}

VolumeSize destinationOf(VolumeSize src, VolumeSize kernel) {
  return {src.width - kernel.width + 1, src.height - kernel.height + 1, src.depth - kernel.depth + 1};
}

/// `oddByte` is added to both steps, where it must not count, and to the address of the work buffer.
std::vector<int16_t> run(const GuardedVolume<int16_t>& src, const Filter& filter, VolumeLayout layout = {},
                         int32_t oddByte = 0) {
  const VolumeSize k = filter.size, size = destinationOf(src.size(), k);
  GuardedArray<const int16_t*> planes(src.size().depth, layout.guard);
  for (int z = 0; z < src.size().depth; ++z) {
    // Places the origin so that the window of the first voxel starts at source voxel 0 whatever
    // the anchor, which the reference can then ignore. With a kernel 3 wide, anchor 0 puts it at
    // voxel 2 and anchor 2 at voxel 0. The plane offset below does the same for z.
    planes[z] = &src(k.width - 1 - filter.anchor.x, k.height - 1 - filter.anchor.y, z);
  }

  int32_t bytes = 0;
  EXPECT_EQ(zelrFilterGetBufSize(size, k, 1, &bytes), StatusOk);
  const GuardedArray<uint8_t> buffer(bytes + oddByte, layout.guard);
  const GuardedArray<int32_t> taps(filter.taps, layout.guard);
  // A voxel that is not written shows up as 12345.
  const GuardedVolume<int16_t> dst(size, 12345, layout);
  EXPECT_EQ(zelrFilter_16s_C1PV(planes.data() + (k.depth - 1 - filter.anchor.z), src.step() + oddByte,
                                dst.planes(), dst.step() + oddByte, size, taps.data(), k, filter.anchor,
                                filter.divisor, buffer.data() + oddByte),
            StatusOk);
  return dst.values();
}

// Fast and Exact sum in integers, Floats rounds each row's sum to single precision. They also
// differ in how they divide, so the same taps can give voxels one apart.
enum class Path { Fast, Floats, Exact };

Path pathOf(const Filter& filter, int width) {
  const auto [w, h, d] = filter.size;
  const auto [lowest, highest] = std::minmax_element(filter.taps.begin(), filter.taps.end());
  // The initial value makes this a 64-bit sum; in 32 bits large taps could wrap back below the
  // limit.
  const int64_t sum = std::accumulate(filter.taps.begin(), filter.taps.end(), int64_t{0});
  // A sum of 98301 is included, and so are taps of -32767 and 32766. There is no lower limit for
  // the sum.
  if (sum <= 98301 && *lowest >= -32767 && *highest <= 32766 && width >= 16 && std::min({w, h, d}) >= 3) {
    return Path::Fast;
  }
  return w == h && w == d && (w == 3 || w == 5) ? Path::Floats : Path::Exact;
}

double quotientAt(const GuardedVolume<int16_t>& src, const Filter& filter, Path path, int x, int y, int z) {
  int64_t sum = 0;
  float floatSum = 0;
  // Taps are read from the last to the first while the window goes forward, as in a convolution:
  // over one row, taps {a, b, c} give c * src(x) + b * src(x + 1) + a * src(x + 2).
  auto tap = filter.taps.rbegin();
  for (int p = 0; p < filter.size.depth; ++p) {
    for (int r = 0; r < filter.size.height; ++r) {
      int64_t rowSum = 0;
      for (int q = 0; q < filter.size.width; ++q) rowSum += int64_t{*tap++} * src(x + q, y + r, z + p);
      sum += rowSum;
      // Rounded after every row, so the order of the rows can change the result.
      floatSum += static_cast<float>(rowSum);
    }
  }
  // Even the exact path divides by the divisor rounded to single precision: (1 << 24) + 1 becomes
  // 1 << 24.
  const auto divisor = static_cast<float>(filter.divisor);
  const bool powerOfTwo = filter.divisor > 0 && (filter.divisor & (filter.divisor - 1)) == 0;
  if (path == Path::Floats) return floatSum * (1 / divisor);
  if (path == Path::Fast && !powerOfTwo) return static_cast<float>(sum) * (1 / divisor);
  return static_cast<double>(sum) / divisor;
}

/// By the path that the filter takes, unless another is named.
std::vector<int16_t> reference(const GuardedVolume<int16_t>& src, const Filter& filter,
                               std::optional<Path> forced = {}) {
  GuardedVolume<int16_t> dst(destinationOf(src.size(), filter.size));
  const Path path = forced.value_or(pathOf(filter, dst.size().width));
  dst.generate([&](int x, int y, int z) {
    // Ties go to the even neighbour in the default rounding mode, 2.5 to 2 and 3.5 to 4. Clamping
    // before the conversion keeps the value within 16 bits.
    return std::clamp(std::nearbyint(quotientAt(src, filter, path, x, y, z)), -32768.0, 32767.0);
  });
  return dst.values();
}

Filter randomFilter(Random& random, VolumeSize size, int32_t lowestTap, int32_t highestTap, int32_t divisor) {
  Filter filter{size, std::vector<int32_t>(tapCount(size)), divisor};
  for (int32_t& tap : filter.taps) tap = random.between(lowestTap, highestTap);
  // The anchor may lie up to two voxels outside the kernel on either side.
  filter.anchor = {random.between(-2, size.width + 1), random.between(-2, size.height + 1),
                   random.between(-2, size.depth + 1)};
  return filter;
}

void expectReference(Random& random, VolumeSize size, const Filter& filter) {
  const VolumeLayout layout{kBothGuards[random.between(0, 1)], random.between(0, 1),
                            random.between(0, 1) == 1};
  auto src = sourceFor(size, filter, 0, layout);
  src.generate([&](int, int, int) { return random.value<int16_t>(); });
  const int32_t oddStep = random.between(0, 1);
  ASSERT_EQ(run(src, filter, layout, oddStep), reference(src, filter))
      << "width " << size.width << ", kernel " << filter.size.width << 'x' << filter.size.height << 'x'
      << filter.size.depth << " from " << filter.taps[0] << ", divisor " << filter.divisor;
}

// The first seven have no side below 3 and can take the fast path. Off it, only the cubes of 3 and
// 5 use floats; 7 x 7 x 7 goes to the exact path.
constexpr VolumeSize kShapes[] = {{3, 3, 3}, {5, 5, 5}, {7, 7, 7}, {3, 3, 5}, {5, 4, 3}, {4, 3, 3},
                                  {7, 3, 4}, {2, 3, 3}, {5, 5, 1}, {1, 1, 1}, {1, 1, 3}};

TEST(Filter, MatchesTheReferenceAtEveryWidth) {
  Random random;
  for (const VolumeSize shape : kShapes) {
    for (int width = 1; width <= 50; ++width) {
      // The taps add up to at most 343 * 60 = 20580, so from width 16 on only the shape decides
      // the path. Odd widths get a power of two as divisor, even ones do not.
      expectReference(random, {width, 2, 2}, randomFilter(random, shape, -10, 60, width % 2 ? 1024 : 1500));
    }
  }
}

TEST(Filter, MatchesTheReferenceForTapsAndDivisorsOfEverySize) {
  constexpr struct {
    int32_t lowestTap, highestTap, divisor;
  } kCases[] = {{-1, 1, 1},
                {-1, 1, -1},
                {-3, 3, 4},
                {-3, 3, 6},
                {-9, 9, -98},
                {-500, 500, INT32_MIN},
                {0, 6000, 81000},
                {-9000, 8000, 1 << 17},
                {-32767, 30000, 300001},
                {-32767, 30000, -1},
                {0, 100000, 1234567},
                {INT32_MIN, INT32_MAX, 1 << 30},
                {-99999, 99999, 1},
                {INT32_MIN, INT32_MAX, INT32_MAX - 77}};
  Random random;
  for (const VolumeSize shape : kShapes) {
    for (const auto& [lowestTap, highestTap, divisor] : kCases) {
      // 15 and 16 lie on either side of the fast path's width limit.
      for (const int width : {15, 16, 261}) {
        expectReference(random, {width, 2, 1}, randomFilter(random, shape, lowestTap, highestTap, divisor));
      }
    }
  }
}

// The paths differ in about one voxel in a thousand, so this takes a larger volume.
TEST(Filter, ChangesItsRoundingExactlyAtTheLimitsOfTheFastPath) {
  const std::vector<int32_t> kLeadingTaps[] = {
      {32766, 32766, 32745}, {32766, 32766, 32746}, {32767, 999, -7}, {-32767, 999, -7}, {-32768, 999, -7}};
  Random random;
  for (std::vector<int32_t> taps : kLeadingTaps) {
    // The other 24 taps are 1: 32766 + 32766 + 32745 + 24 = 98301 is just within the limit for the
    // sum, and the second list is one beyond it. The last three test the limits for a single tap.
    taps.resize(27, 1);
    expectReference(random, {64, 64, 4}, {{3, 3, 3}, taps, taps[1] == 999 ? 33001 : 98301});
  }
}

// Only the second plane of the source is not 0, and there the kernel has two taps in two rows, which
// meet a voxel v of an odd row and the voxel w above it. Their sum 1001 v + w lies just beyond 2^24, so
// that it is not always a float, and w makes it the exact tie of a division. By 1046 or 1022, twice an
// odd number 4n + 3, half of those ties round in single precision away from the even neighbour. The
// other planes of the kernel bring its taps to the limits of each gate.
TEST(Filter, TakesEachPathExactlyUpToTheLimitsOfItsGate) {
  const struct {
    VolumeSize size;
    int32_t width;
    std::vector<int32_t> otherPlane;
    Path path, neighbour;  ///< The path taken, and the one beyond the limit.
  } kCases[] = {
      {{3, 3, 3}, 16, {32766, 32766, 31767}, Path::Fast, Path::Floats},
      {{3, 3, 3}, 16, {32766, 32766, 31768}, Path::Floats, Path::Fast},
      {{3, 3, 3}, 15, {32766, 32766, 31767}, Path::Floats, Path::Fast},
      {{3, 3, 3}, 16, {32766, -32767}, Path::Fast, Path::Floats},
      {{3, 3, 3}, 16, {32767}, Path::Floats, Path::Fast},
      {{3, 3, 3}, 16, {-32768}, Path::Floats, Path::Fast},
      {{5, 5, 5}, 16, {32766, 32766, 31767}, Path::Fast, Path::Floats},
      {{5, 5, 5}, 16, {32766, 32766, 31769, -1}, Path::Floats, Path::Fast},
      {{5, 5, 5}, 15, {}, Path::Floats, Path::Fast},
      {{5, 5, 5}, 16, {-32768}, Path::Floats, Path::Fast},
      {{3, 3, 4}, 16, {32766, 32766, 31767}, Path::Fast, Path::Exact},
      {{3, 3, 4}, 16, {32766, 32766, 31768}, Path::Exact, Path::Fast},
      {{3, 3, 4}, 15, {}, Path::Exact, Path::Fast},
      {{4, 3, 3}, 16, {32767}, Path::Exact, Path::Fast},
      {{5, 3, 3}, 16, {-32768}, Path::Exact, Path::Fast},
      {{3, 4, 5}, 16, {}, Path::Fast, Path::Exact},
      {{2, 3, 3}, 16, {}, Path::Exact, Path::Fast},
      {{3, 2, 3}, 16, {}, Path::Exact, Path::Fast},
      {{3, 3, 2}, 16, {}, Path::Exact, Path::Fast},
      {{3, 5, 5}, 16, {}, Path::Fast, Path::Exact},
  };
  constexpr int32_t kDivisors[] = {1024, 1046, -1022, 6, 2, 1, -1, 1 << 17, (1 << 24) + 1, INT32_MIN};
  Random random;
  for (const auto& [size, width, otherPlane, path, neighbour] : kCases) {
    Filter filter{size, std::vector<int32_t>(tapCount(size)), 1};
    // Indexes from the end like the reference, so tapAt(p, r, q) meets the voxel at (x + q, y + r,
    // z + p).
    const auto tapAt = [&](int p, int r, int q) -> int32_t& {
      return filter.taps.rbegin()[(p * size.height + r) * size.width + q];
    };
    tapAt(1, 1, 1) = 1001;
    tapAt(1, 0, 1) = 1;
    // Fills the end of the taps, which meets the first source plane. That plane is 0, so these
    // taps steer the choice of path without adding to any sum.
    std::copy(otherPlane.begin(), otherPlane.end(), &tapAt(0, 0, 0) - (otherPlane.size() - 1));
    if (random.between(0, 1)) filter.anchor = {size.width - 1, size.height - 1, size.depth - 1};
    ASSERT_EQ(pathOf(filter, width), path);

    const VolumeSize dst{width, 2048 / width, 1};
    bool told = false;  // Whether the neighbouring path would give other voxels.
    for (const int32_t divisor : kDivisors) {
      // w must fit into 16 bits, so large divisors use 1024 as the period.
      const int64_t period = std::abs(int64_t{divisor}) <= 32768 ? std::abs(divisor) : 1024;
      auto src = sourceFor(dst, filter, 0);
      src.generate([&](int, int y, int z) { return z == 1 && y % 2 ? random.between(16770, 17000) | 1 : 0; });
      src.forEach([&](int x, int y, int z) {
        // Odd rows hold v. An even row gets w from the row after it, so a last even row without
        // one stays 0.
        if (z != 1 || y % 2 != 0 || y + 1 >= src.size().height) return;
        const int64_t v = src(x, y + 1, z) * (random.between(0, 1) ? -1 : 1);
        src(x, y + 1, z) = static_cast<int16_t>(v);
        // Makes 1001 v + w half a period past a multiple of it; the second remainder brings a
        // negative one into range. For 1024 and v = 16771, w is 197 and the sum 16787968 is
        // 16394.5 * 1024.
        src(x, y, z) = static_cast<int16_t>(((period / 2 - 1001 * v) % period + period) % period);
      });
      filter.divisor = divisor;
      const auto expected = reference(src, filter);
      EXPECT_EQ(run(src, filter), expected) << size.width << 'x' << size.height << 'x' << size.depth
                                            << ", width " << width << ", divisor " << divisor;
      told = told || reference(src, filter, neighbour) != expected;
    }
    // Without one differing voxel, the comparisons above would pass on the wrong path too.
    EXPECT_TRUE(told) << size.width << 'x' << size.height << 'x' << size.depth;
  }
}

TEST(Filter, KeepsFullScaleVoxelsWhereThirtyTwoBitsWouldWrap) {
  constexpr struct {
    VolumeSize size;
    int32_t tap;
  } kMeans[] = {{{3, 3, 3}, 3000},   {{4, 4, 4}, 1024},   {{4, 4, 4}, -1024}, {{4, 4, 4}, 1025},
                {{3, 3, 3}, 100000}, {{2, 1, 1}, 100000}, {{3, 1, 1}, 30000}, {{1, 1, 1}, 65537}};
  // Also 16-bit taps whose magnitudes add up to just beyond 65536, and a kernel plane, added to the
  // sums of the other, whose sum of -32768 * 65536 is exactly INT32_MIN: over 65537, one unit more
  // would round up to -32767.
  std::vector<Filter> means = {{{3, 1, 1}, {32766, 32766, 5}, 65537},
                               {{3, 3, 3}, {-32767, 1}, -32766},
                               {{3, 1, 2}, {32766, 32766, 4, 0, 0, 0}, 65537}};
  means[1].taps.resize(27);
  for (const auto& [size, tap] : kMeans) {
    // Dividing by the sum of the taps keeps an image of one value as it is. 27 taps of 3000 on
    // voxels of -32768 sum to -2654208000, which 32 bits cannot hold.
    means.push_back({size, std::vector<int32_t>(tapCount(size), tap), tapCount(size) * tap});
  }
  for (const Filter& mean : means) {
    for (const int16_t voxel : {INT16_MIN, INT16_MAX}) {
      for (const int width : {17, 5}) {
        EXPECT_THAT(run(sourceFor({width, 1, 1}, mean, voxel), mean), Each(voxel))
            << mean.taps[0] << ", width " << width;
      }
    }
  }

  // Taps of both signs, each plane against voxels of the other sign: the sum passes INT32_MIN by one,
  // while no voxels could take it past INT32_MAX.
  const Filter mixed{{3, 1, 2}, {-32767, 0, 0, 32766, 4, 0}, 65536};
  for (const int width : {17, 5}) {
    auto src = sourceFor({width, 1, 1}, mixed, INT16_MAX);
    src.forEach([&](int x, int y, int z) {
      // Plane 0 meets the taps 4 and 32766: 32770 * -32768 = -1073807360. Plane 1 meets -32767:
      // -32767 * 32767 = -1073676289. Together they are -2147483649.
      if (z == 0) src(x, y, z) = INT16_MIN;
    });
    EXPECT_THAT(run(src, mixed), Each(INT16_MIN)) << "width " << width;
  }
}

TEST(Filter, SumsBeyondSixtyFourBits) {
  constexpr int kCount = 400'000;
  // 400000 * INT32_MAX * 32000 is about 2.7 * 10^19, and a signed 64-bit integer ends near 9.2 *
  // 10^18.
  Filter filter{{kCount, 1, 1}, std::vector<int32_t>(kCount, INT32_MAX), 2};
  const auto src = sourceFor({2, 1, 1}, filter, 32000);
  EXPECT_THAT(run(src, filter), Each(INT16_MAX));

  std::fill_n(filter.taps.begin(), kCount / 2, -INT32_MAX);
  // The two halves cancel but for this 1, which leaves 32000 / 2 = 16000.
  filter.taps[0] += 1;
  EXPECT_THAT(run(src, filter), Each(16000));

  // A row is summed in runs of taps; the first tap, in the last run, meets the last voxels of the window.
  Filter first{{70000, 1, 1}, std::vector<int32_t>(70000), 100000};
  first.taps[0] = 100000;
  auto ends = sourceFor({2, 1, 1}, first, 0);
  ends(69999, 0, 0) = 7;
  ends(70000, 0, 0) = -9;
  EXPECT_THAT(run(ends, first), ElementsAre(7, -9));

  // 16-bit taps that add up to 3 * 2^30 - 1, which 32 bits would wrap to below the fast path's limit.
  // Exactly, -2^31 divides it to -1.4999999995; in single precision it would be the tie -1.5.
  constexpr int64_t kTapSum = 3 * (int64_t{1} << 30) - 1;
  Filter gate{{10924, 3, 3}, std::vector<int32_t>(10924 * 9, 32766), INT32_MIN};
  int64_t excess = int64_t{32766} * tapCount(gate.size) - kTapSum;
  // Takes the excess of 196585 from the front: five taps become 0 and the sixth 11. All stay in
  // the 16-bit range, so only the sum can keep the filter off the fast path.
  for (int32_t& tap : gate.taps) {
    const int64_t cut = std::min<int64_t>(excess, 32766);
    tap -= static_cast<int32_t>(cut);
    excess -= cut;
  }
  EXPECT_THAT(run(sourceFor({16, 1, 1}, gate, 1), gate), Each(-1));
}

TEST(Filter, GivesTheSameVoxelsOnSeveralThreads) {
  Random random;
  for (const int threads : {3, 4, 19}) {
    // Set before `run`, because the buffer is sized for the current number of threads. 19 threads
    // are more than the 18 planes.
    const ScopedThreadCount team(threads);
    expectReference(random, {19, 16, 18}, randomFilter(random, {3, 3, 3}, -10, 60, 700));
    expectReference(random, {16, 16, 18}, randomFilter(random, {2, 1, 2}, -10, 60, 100));
  }
  // Sixteen planes are shared out, fifteen are not; the voxels are the same.
  const ScopedThreadCount team(4);
  const Filter filter = randomFilter(random, {3, 3, 3}, -10, 60, 6);
  auto src = sourceFor({16, 16, 16}, filter, 0);
  src.generate([&](int, int, int) { return random.value<int16_t>(); });
  const auto whole = run(src, filter);
  EXPECT_EQ(whole, reference(src, filter));
  GuardedVolume<int16_t> fewer({src.size().width, src.size().height, src.size().depth - 1});
  fewer.generate([&](int x, int y, int z) { return src(x, y, z); });
  EXPECT_EQ(run(fewer, filter), std::vector(whole.begin(), whole.end() - 16 * 16));
}

TEST(Filter, ChecksPointersBeforeSizes) {
  const auto call = [](int nullArgument, VolumeSize size, VolumeSize kernelSize, int32_t divisor) {
    int16_t* plane = nullptr;
    const int32_t tap = 1;
    uint8_t buffer = 0;
    const auto unless = [&](int argument, auto* pointer) {
      return argument == nullArgument ? nullptr : pointer;
    };
    return zelrFilter_16s_C1PV(unless(1, &plane), 2, unless(2, &plane), 2, size, unless(3, &tap), kernelSize,
                               {}, divisor, unless(4, &buffer));
  };
  // Sizes and divisor are wrong here too, so a null pointer must be reported first.
  for (const int argument : {1, 2, 3, 4}) EXPECT_EQ(call(argument, {}, {}, 0), StatusNullPointer);
  EXPECT_EQ(call(0, {1, 1, 1}, {1, 1, 1}, 0), StatusBadSize);
  // 1 << 30 by 16 by 16 has positive sides, but their product of 2^38 is beyond 32 bits.
  for (const VolumeSize bad : {VolumeSize{0, 1, 1}, {1, -1, 1}, {1, 1, 0}, {1 << 30, 16, 16}}) {
    EXPECT_EQ(call(0, bad, {1, 1, 1}, 1), StatusBadSize);
    EXPECT_EQ(call(0, {1, 1, 1}, bad, 1), StatusBadSize);
  }
}

TEST(FilterGetBufSize, CoversEveryThreadOrReportsWhyNot) {
  constexpr int32_t kUntouched = -1;
  constexpr struct {
    int32_t width;
    VolumeSize kernel;
    int32_t channels, threads;
    StatusCode status;
    int32_t bytes;
  } kCases[] = {{1, {3, 3, 3}, 1, 1, StatusOk, 704},
                {17, {3, 3, 3}, 1, 4, StatusOk, 4 * 768},
                {1, {3, 3, 3}, 3, 1, StatusBadChannels, kUntouched},
                {1, {3, 3, 3}, 0, 1, StatusBadChannels, kUntouched},
                {1, {3, 3, 3}, -1, 1, StatusBadChannels, kUntouched},
                {1, {3, 3, 0}, 3, 1, StatusBadSize, kUntouched},
                {1 << 30, {3, 3, 3}, 1, 1, StatusBadSize, kUntouched},
                {1 << 27, {3, 3, 3}, 1, 4, StatusBadSize, kUntouched},
                {1, {INT32_MAX, INT32_MAX, INT32_MAX}, 1, 1, StatusBadSize, kUntouched}};
  for (const auto& [width, kernel, channels, threads, status, bytes] : kCases) {
    const ScopedThreadCount team(threads);
    // A refused call must leave the output at this value.
    int32_t size = kUntouched;
    EXPECT_EQ(zelrFilterGetBufSize({width, 1, 1}, kernel, channels, &size), status);
    EXPECT_EQ(size, bytes);
  }
  EXPECT_EQ(zelrFilterGetBufSize({}, {}, 1, nullptr), StatusNullPointer);
}

}  // namespace
}  // namespace zel::test
