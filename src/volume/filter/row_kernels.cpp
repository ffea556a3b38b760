#include "volume/filter/row_kernels.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "common/abi.h"
#include "common/simd_short.h"

namespace zel::filter {
namespace {

/// A kernel width that is known at compile time. Any other is an int32_t.
template <int32_t Value>
using Fixed = std::integral_constant<int32_t, Value>;

/// The running sums of eight consecutive outputs.
///
/// Eight samples loaded at x are the pairs that outputs x, x + 2, x + 4 and x + 6 need, and those at
/// x + 1 serve the outputs between. Keeping the two apart until the end saves every shuffle.
class EightSums {
 public:
  static constexpr int32_t kWidth = Short8::kLanes;

  void addPair(const int16_t* samples, const TapPairBlock& block) {
    const Short8 taps = Short8::load(&block);
    add(multiplyAddPairs(Short8::load(samples), taps), multiplyAddPairs(Short8::load(samples + 1), taps));
  }

  /// The odd outputs take their sample second, as a pair that began with it would end past the window.
  void addLastTap(const int16_t* samples, const TapPairBlock& block) {
    const Short8 tapAndZero = Short8::load(&block), zeroAndTap = (Int4(tapAndZero.v) << 16).v;
    const Short8 eight = Short8::load(samples);
    add(multiplyAddPairs(eight, tapAndZero), multiplyAddPairs(eight, zeroAndTap));
  }

  void store(int32_t* sums) const {
    interleaveLow(even_, odd_).store(sums);
    interleaveHigh(even_, odd_).store(sums + kLanes);
  }

  void storeAdded(int32_t* sums, const int32_t* addends) const {
    (interleaveLow(even_, odd_) + Int4::load(addends)).store(sums);
    (interleaveHigh(even_, odd_) + Int4::load(addends + kLanes)).store(sums + kLanes);
  }

 private:
  void add(Int4 even, Int4 odd) {
    even += even_;
    odd += odd_;
    // Left free to regroup the additions, the compiler forms all products first and spills them.
    asm("" : "+x"(even.v), "+x"(odd.v));
    even_ = even;
    odd_ = odd;
  }

  Int4 even_ = 0, odd_ = 0;
};

/// Two runs of sums side by side, which share each load of taps.
template <class Half>
class Doubled {
 public:
  static constexpr int32_t kWidth = 2 * Half::kWidth;

  void addPair(const int16_t* samples, const TapPairBlock& block) {
    left_.addPair(samples, block);
    right_.addPair(samples + Half::kWidth, block);
  }
  void addLastTap(const int16_t* samples, const TapPairBlock& block) {
    left_.addLastTap(samples, block);
    right_.addLastTap(samples + Half::kWidth, block);
  }
  void store(int32_t* sums) const {
    left_.store(sums);
    right_.store(sums + Half::kWidth);
  }
  void storeAdded(int32_t* sums, const int32_t* addends) const {
    left_.storeAdded(sums, addends);
    right_.storeAdded(sums + Half::kWidth, addends + Half::kWidth);
  }

 private:
  Half left_, right_;
};

/// For rows too short for a vector.
class OneSum {
 public:
  static constexpr int32_t kWidth = 1;

  void addPair(const int16_t* samples, const TapPairBlock& block) {
    sum_ += samples[0] * block.pairs[0].a + samples[1] * block.pairs[0].b;
  }
  void addLastTap(const int16_t* samples, const TapPairBlock& block) {
    sum_ += samples[0] * block.pairs[0].a;
  }
  void store(int32_t* sum) const { *sum = static_cast<int32_t>(sum_); }
  void storeAdded(int32_t* sum, const int32_t* addend) const { *sum = static_cast<int32_t>(sum_ + *addend); }

 private:
  uint32_t sum_ = 0;
};

/// Window planes and the prepared rows that meet them.
template <size_t Depth, class Width>
struct Convolution {
  std::array<Rows<const int16_t>, Depth> planes;
  const TapPairBlock* blocks;
  Width kernelWidth;
  int32_t kernelHeight;

  template <class Sums>
  Sums at(int32_t x) const {
    Sums sums;
    const TapPairBlock* block = blocks;
    for (const Rows<const int16_t>& rows : planes) {
      for (int32_t r = 0; r < kernelHeight; ++r) {
        const int16_t* samples = rows[r] + x;
        for (int32_t pair = 0; pair < kernelWidth / 2; ++pair, samples += 2) sums.addPair(samples, *block++);
        if (kernelWidth % 2 != 0) sums.addLastTap(samples, *block++);
      }
    }
    return sums;
  }
};

/// Takes as many whole steps of `Sums` as fit from `x` to `width`, and returns where they end.
template <class Sums, class Convolution>
int32_t sumSteps(const Convolution& convolution, int32_t* sums, int32_t x, int32_t width, bool accumulate) {
  for (; width - x >= Sums::kWidth; x += Sums::kWidth) {
    const auto step = convolution.template at<Sums>(x);
    if (accumulate) {
      step.storeAdded(sums + x, sums + x);
    } else {
      step.store(sums + x);
    }
  }
  return x;
}

template <class Convolution>
[[gnu::flatten]] void sumRow(const Convolution convolution, int32_t* sums, int32_t width, bool accumulate) {
  // The longest step keeps its sums in half of the vector registers.
  using LongestStep = std::conditional_t<kIs32Bit, Doubled<EightSums>, Doubled<Doubled<EightSums>>>;
  if (width < EightSums::kWidth) {
    sumSteps<OneSum>(convolution, sums, 0, width, accumulate);
    return;
  }

  // The last step overlaps the one before it, so it must add to what was there at the start.
  const int32_t last = width - EightSums::kWidth;
  int32_t lastAddends[EightSums::kWidth]{};
  if (accumulate) std::copy_n(sums + last, EightSums::kWidth, lastAddends);

  int32_t x = sumSteps<LongestStep>(convolution, sums, 0, width, accumulate);
  x = sumSteps<Doubled<EightSums>>(convolution, sums, x, width, accumulate);
  x = sumSteps<EightSums>(convolution, sums, x, width, accumulate);
  if (x < width) convolution.template at<EightSums>(last).storeAdded(sums + last, lastAddends);
}

template <int32_t Extent>
void sumCube(const Window& window, int32_t* sums, const TapPairBlock* blocks, int32_t width) {
  std::array<Rows<const int16_t>, Extent> planes;
  for (int32_t p = 0; p < Extent; ++p) planes[p] = window[p];
  sumRow(Convolution<Extent, Fixed<Extent>>{planes, blocks, {}, Extent}, sums, width, false);
}

}  // namespace

void m6_ownpr_Filter3x3x3_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks,
                              int32_t width) {
  sumCube<3>(window, sums, blocks, width);
}

void m6_ownpr_Filter5x5x5_16s(const Window& window, int32_t* sums, const TapPairBlock* blocks,
                              int32_t width) {
  sumCube<5>(window, sums, blocks, width);
}

void m6_ownpr_Filter_16s(Rows<const int16_t> rows, int32_t* sums, const TapPairBlock* blocks, int32_t width,
                         ImageSize kernelSize, bool accumulate) {
  const auto sumPlane = [&]<class Width>(Width kernelWidth) {
    sumRow(Convolution<1, Width>{{rows}, blocks, kernelWidth, kernelSize.height}, sums, width, accumulate);
  };
  switch (kernelSize.width) {
    case 3:
      return sumPlane(Fixed<3>{});
    case 5:
      return sumPlane(Fixed<5>{});
    default:
      return sumPlane(kernelSize.width);
  }
}

}  // namespace zel::filter
