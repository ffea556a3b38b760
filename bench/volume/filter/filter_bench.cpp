// The volume filter, on each of its paths, against a plain convolution loop. Items are voxels.
#include <vector>

#include "common/rounding.h"
#include "support/compare.h"
#include "support/random.h"
#include "support/test_core.h"
#include "zelrt.h"

namespace zel::bench {
namespace {

// Filters 16-bit voxels into a 180 by 96 by 16 destination, with ten mixes of kernel size, tap
// magnitude and thread count. Filter draws the taps, derives the divisor, enlarges the source by
// the reach of the kernel and allocates the work buffer before the clock starts. The baseline
// applies the same taps in nested loops. Volume keeps its voxels in one block and adds the list of
// plane pointers that the library takes.
constexpr VolumeSize kSize{180, 96, 16};

class Volume {
 public:
  explicit Volume(VolumeSize size)
      : width_(size.width), voxels_(test::Random().values<int16_t>(size.width * size.height * size.depth)) {
    for (int z = 0; z < size.depth; ++z) planes_.push_back(&voxels_[z * size.width * size.height]);
  }

  int16_t* const* planes() const { return planes_.data(); }
  // In bytes, 360 for a width of 180, whereas row() advances in voxels.
  int32_t step() const { return width_ * static_cast<int32_t>(sizeof(int16_t)); }
  // Hands out a mutable pointer from a const volume, which is how convolvePlainly writes to its
  // const `dst`.
  int16_t* row(int y, int z) const { return planes_[z] + y * width_; }

 private:
  int32_t width_;
  std::vector<int16_t> voxels_;
  std::vector<int16_t*> planes_;
};

void convolvePlainly(const Volume& src, const Volume& dst, const std::vector<int32_t>& taps,
                     VolumeSize kernel, double divisor) {
  for (int z = 0; z < kSize.depth; ++z) {
    for (int y = 0; y < kSize.height; ++y) {
      for (int x = 0; x < kSize.width; ++x) {
        int64_t sum = 0;
        // Reads the taps backwards, as a convolution does: taps 1, 2, 3 over voxels a, b, c give
        // 3a + 2b + c.
        auto tap = taps.rbegin();
        for (int p = 0; p < kernel.depth; ++p) {
          for (int r = 0; r < kernel.height; ++r) {
            // The tap is widened before the product: 150,000 times 32,768 is 4,915,200,000, too
            // much for 32 bits.
            for (int q = 0; q < kernel.width; ++q) sum += int64_t{*tap++} * src.row(y + r, z + p)[x + q];
          }
        }
        // Rounds ties to even first and then clamps to the 16-bit range.
        dst.row(y, z)[x] = saturate<int16_t>(roundHalfEven(static_cast<double>(sum) / divisor));
      }
    }
  }
}

void Filter(benchmark::State& state, VolumeSize kernel, int32_t meanTap, int32_t threads = 1) {
  // Stays in force while both jobs run, but the plain loop uses a single thread whatever the
  // count.
  const test::ScopedThreadCount team(threads);
  test::Random random;
  std::vector<int32_t> taps(kernel.width * kernel.height * kernel.depth);
  // A mean of 30 draws from 15 to 45.
  for (int32_t& tap : taps) tap = random.between(meanTap / 2, meanTap / 2 * 3);
  // About the sum of the taps, so the output keeps the scale of the source: 30 times 125 taps is
  // 3750.
  const int32_t divisor = meanTap * static_cast<int32_t>(taps.size());

  // With the anchor at the far corner, destination voxel 0 reads source voxels 0 to width - 1. The
  // margin then lies wholly at the far end, and the source pointers need no offset. A width of 5
  // makes the source 184 wide.
  const VolumePoint anchor{kernel.width - 1, kernel.height - 1, kernel.depth - 1};
  const Volume src({kSize.width + anchor.x, kSize.height + anchor.y, kSize.depth + anchor.z}), dst(kSize);
  int32_t bytes = 0;
  zelrFilterGetBufSize(kSize, kernel, 1, &bytes);
  std::vector<uint8_t> buffer(bytes);
  compare(
      state, kSize.width * kSize.height * kSize.depth,
      [&] {
        zelrFilter_16s_C1PV(src.planes(), src.step(), dst.planes(), dst.step(), kSize, taps.data(), kernel,
                            anchor, divisor, buffer.data());
      },
      [&] { convolvePlainly(src, dst, taps, kernel, divisor); });
}
BENCHMARK_CAPTURE(Filter, 3x3x3, {3, 3, 3}, 30);
BENCHMARK_CAPTURE(Filter, 5x5x5, {5, 5, 5}, 30);
BENCHMARK_CAPTURE(Filter, 7x7x7, {7, 7, 7}, 30);
BENCHMARK_CAPTURE(Filter, 5x5x1, {5, 5, 1}, 30);
BENCHMARK_CAPTURE(Filter, 5x5x5_four_threads, {5, 5, 5}, 30, 4);
BENCHMARK_CAPTURE(Filter, 3x3x3_wide_sums, {3, 3, 3}, 3000);
BENCHMARK_CAPTURE(Filter, 7x7x7_wide_sums, {7, 7, 7}, 1000);
BENCHMARK_CAPTURE(Filter, 5x5x5_float_sums, {5, 5, 5}, 3000);
BENCHMARK_CAPTURE(Filter, 3x3x3_large_taps, {3, 3, 3}, 100000);
BENCHMARK_CAPTURE(Filter, 5x5x1_large_taps, {5, 5, 1}, 100000);

}  // namespace
}  // namespace zel::bench
