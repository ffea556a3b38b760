/*
 * Sums a convolution kernel row by kernel row where the total may need more than 32 bits. The
 * constructor settles one path for the whole kernel: prepared blocks with 32-bit row sums, or
 * plain 64-bit products. forEachRowSum follows that path and hands each partial sum to a callback,
 * in which sumInFloats or sumExactly adds it up. The width must not exceed kTileWidth, the size of
 * the stack buffers.
 */
#include "volume/filter/wide_sums.h"

#include <algorithm>
#include <type_traits>

#include "volume/filter/row_kernels.h"

namespace zel::filter {
namespace {

/// A product is at most 2^46, so this many cannot overflow 64 bits.
constexpr size_t kMaxRunOfTaps = 1 << 16;

bool everyRowFits32Bits(Kernel kernel) {
  for (int32_t n = 0; n < kernel.rowCount(); ++n) {
    if (!sumFits32Bits(kernel.tapsOfWindowRow(n))) return false;
  }
  return true;
}

void sumRunOfTaps(const int16_t* samples, std::span<const int32_t> taps, int64_t* sums, int32_t width) {
  std::fill_n(sums, width, 0);
  for (auto tap = taps.rbegin(); tap != taps.rend(); ++tap, ++samples) {
    const int64_t factor = *tap;
    for (int32_t x = 0; x < width; ++x) sums[x] += factor * samples[x];
  }
}

}  // namespace

// A single row that could pass 32 bits rules out the blocks for all rows, since the row kernel
// wraps modulo 2^32. The blocks are not copied and must outlive this object.
WideSummer::WideSummer(Kernel kernel, const TapPairBlock* blocks)
    : kernel_(kernel), blocks_(everyRowFits32Bits(kernel) ? blocks : nullptr) {}

/// Calls `add` with the 32-bit or 64-bit sums of each kernel row; of a very long row, in several runs.
template <class Add>
void WideSummer::forEachRowSum(const Window& window, int32_t width, const Add& add) const {
  const VolumeSize size = kernel_.size;
  for (int32_t p = 0, n = 0; p < size.depth; ++p) {
    for (int32_t r = 0; r < size.height; ++r, ++n) {
      const int16_t* const samples = window[p][r];
      if (blocks_ != nullptr) {
        int32_t sums[kTileWidth];
        // Prepared rows already run from the kernel's last to its first, so window row n takes
        // prepared row n.
        const TapPairBlock* const row = blocks_ + n * blocksPerRow(size.width);
        m6_ownpr_Filter_16s({samples, 0}, sums, row, width, {size.width, 1}, false);
        add(sums);
        continue;
      }
      const auto taps = kernel_.tapsOfWindowRow(n);
      for (size_t done = 0; done < taps.size(); done += kMaxRunOfTaps) {
        int64_t sums[kTileWidth];
        // Runs are cut from the end of the taps while the samples advance. Of 100000 taps, the
        // last 65536 meet the first samples, and the other 34464 start at samples + 65536.
        const auto rest = taps.first(taps.size() - done);
        sumRunOfTaps(samples + done, rest.last(std::min(rest.size(), kMaxRunOfTaps)), sums, width);
        add(sums);
      }
    }
  }
}

void WideSummer::sumInFloats(const Window& window, float* sums, int32_t width) const {
  std::fill_n(sums, width, 0.0f);
  forEachRowSum(window, width, [=](const auto* rowSums) {
    for (int32_t x = 0; x < width; ++x) sums[x] += static_cast<float>(rowSums[x]);
  });
}

void WideSummer::sumExactly(const Window& window, int64_t* sums, int32_t width) const {
  // A total is carries * 2^32 + sums. Each addend puts at most 32 bits into either, so neither overflows.
  constexpr int kCarryShift = 32;
  constexpr int64_t kMaxCarries = 1 << 30;
  int64_t carries[kTileWidth];
  std::fill_n(carries, width, 0);
  std::fill_n(sums, width, 0);

  forEachRowSum(window, width, [&]<class Sum>(const Sum* rowSums) {
    for (int32_t x = 0; x < width; ++x) {
      if constexpr (std::is_same_v<Sum, int32_t>) {
        sums[x] += rowSums[x];
      } else {
        // The shift below rounds down, so the low half must be added unsigned: -1 splits into
        // 4294967295 and a carry of -1.
        sums[x] += static_cast<uint32_t>(rowSums[x]);
        carries[x] += rowSums[x] >> kCarryShift;
      }
    }
  });
  if (blocks_ != nullptr) return;
  // A carry limited to 2^30 shifts to at most 2^62. The low halves, from fewer than 2^27 addends,
  // stay below 2^59, so the total cannot overflow.
  for (int32_t x = 0; x < width; ++x)
    sums[x] += std::clamp(carries[x], -kMaxCarries, kMaxCarries) << kCarryShift;
}

}  // namespace zel::filter
